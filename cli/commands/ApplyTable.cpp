// apply-table: each row of a CSV table, as table prints it, written into the file its File
// column names.
#include <algorithm>
#include <optional>

#include "cli/Batch.h"
#include "cli/Command.h"
#include "cli/Csv.h"
#include "cli/Encoding.h"
#include "cli/FieldValues.h"
#include "cli/FileAccess.h"
#include "cli/TableFormat.h"
#include "record/CharMap.h"
#include "record/Notation.h"
#include "record/RecordFile.h"
#include "record/Utf8.h"

namespace tavo::cli {
namespace {

// A row for each of a million files, the header besides. The table is read a row at a time,
// so that its size costs no memory; a row is read within CsvLimits' bound of bytes.
constexpr std::size_t kMaxTableRows = 1'000'001;

class ApplyTable : public Command {
public:
    CLI::App& define(CLI::App& program) override {
        CLI::App* command = program.add_subcommand(
            "apply-table",
            "Write each row of a CSV table, as table prints it, into the file its File column names.");
        addKind(*command, kind_);
        command
            ->add_option("TABLE", table_,
                         "the table; - reads it from standard input. Relative File paths are taken from the "
                         "current folder; any of the field columns may be left out")
            ->required();
        command->add_flag("--dry-run", dryRun_,
                          "print each field that would change as `File: Name: old -> new`; write nothing");
        command->add_flag("--pad", pad_,
                          "fill a text shorter than its field with spaces; without it, every text cell must "
                          "be exactly as wide as its field, as table writes it");
        addReach(*command, reach_);
        return *command;
    }

    // Every cell and every file is checked before the first is written; a file whose row
    // changes nothing is not written.
    int run(Streams io) override;

private:
    std::string kind_, table_;
    bool dryRun_ = false;
    bool pad_ = false;
    Reach reach_;
};

// A spreadsheet that took a text column for numbers, dates or formulas gives back cells of
// another width ("0012" as "12", "1E3 " as "1000"), and pandas gives an empty cell for "#N/A";
// table never writes either. The reason such a text cell is refused, or nothing.
std::optional<std::string> bentText(const ValueField& field, std::string_view cell, bool pad) {
    if (field.opaque || field.ref.kind() != FieldKind::FixedText) return std::nullopt;
    const std::optional<std::string> bytes = fromUtf8(cell);
    if (!bytes || bytes->size() > field.ref.width()) return std::nullopt;  // Assignment names these
    const std::string width = std::to_string(field.ref.width());
    const std::string hint = " (a spreadsheet may have read the column as numbers, dates or formulas: import "
                             "text columns as Text";
    if (bytes->empty())
        return "an empty text cell; table writes every text as wide as its field, " + width +
               " characters" + hint + "; write spaces to clear a field).";
    if (bytes->size() == field.ref.width() || pad) return std::nullopt;
    return inQuotes(cell) + " has " + std::to_string(bytes->size()) + " characters; the field holds exactly " +
           width + hint + ", or give --pad to fill a shorter text with spaces).";
}

int ApplyTable::run(Streams io) {
    const RecordKind& kind = *findKind(kind_);
    const std::string tableName = documentName(table_);

    ByteReader source(table_);
    if (const std::optional<std::string> encoding = foreignEncoding(source.peek(4))) {
        report(io, "Cannot apply " + tableName + ": " + *encoding);
        return nothingWritten(io, kBadInput);
    }
    // No row of a table can hold more cells than the File column and every field.
    CsvReader table(source, {.rows = kMaxTableRows, .cells = kind.fields.size() + 1});
    Faults faults(io);
    // The table ends early: the faults of the rows before are counted, then the reason given.
    const auto stop = [&](const std::string& why) {
        if (!source.failure().empty()) return faults.stop(source.failure(), kFileFailed);
        return faults.stop("Cannot apply " + tableName + ": " + why, kBadInput);
    };
    std::string why;
    CsvRow header;
    if (!table.next(header, why)) return stop(why.empty() ? "it holds no header row." : why);
    const std::optional<Columns> columns = readHeader(kind, header, why);
    if (!columns) return stop(why);

    // The read pass, a row at a time: every cell checked and every file read, before
    // anything is written.
    std::vector<BatchFile> batch;
    SameFiles sameFiles;
    const auto bad = [&](const CsvRow& row, std::string_view column, const std::string& file,
                         const std::string& reason, int failure) {
        std::string where = tableName + ", row " + std::to_string(row.number);
        if (!column.empty()) where += ", column " + std::string(column);
        if (!file.empty()) where += " (" + inQuotes(file) + ")";
        faults.add(where + ": " + reason, failure);
    };
    const std::size_t width = columns->fields.size();
    for (CsvRow row; table.next(row, why);) {
        // A table that xargs or a script put together from several runs of table holds the
        // header again before each part.
        if (row.cells == header.cells) continue;
        if (row.cells.size() != width) {
            bad(row, {}, {},
                "it has " + std::to_string(row.cells.size()) + " cells; the header row has " +
                    std::to_string(width) + ".",
                kBadInput);
            continue;
        }
        const std::string& path = row.cells[columns->file];
        if (path.empty()) {
            bad(row, kFileColumn, {}, "the cell names no file.", kBadInput);
            continue;
        }
        if (holdsNul(path)) {
            bad(row, kFileColumn, {}, "the cell names no file: it holds a NUL character.", kBadInput);
            continue;
        }
        // Every cell of the row is checked, whether or not its file can be read. A cell that
        // is not UTF-8 tells of a table saved in another encoding, which ends the command.
        for (std::size_t c = 0; c < width; ++c)
            if (columns->fields[c] && !isUtf8(row.cells[c]))
                return stop(notUtf8("row " + std::to_string(row.number) + ", column " + columns->fields[c]->name));
        std::vector<Assignment> stores;
        for (std::size_t c = 0; c < width; ++c) {
            const ValueField* field = columns->fields[c];
            if (!field) continue;
            if (const std::optional<std::string> bent = bentText(*field, row.cells[c], pad_)) {
                bad(row, field->name, path, *bent, kBadInput);
                continue;
            }
            std::string reason;
            if (std::optional<Assignment> store = Assignment::make(field->ref, row.cells[c], reason)) {
                stores.push_back(std::move(*store));
                continue;
            }
            // The reason starts with the field's name, which the message already gives.
            std::string_view because = reason;
            if (because.starts_with(field->name + ": ")) because.remove_prefix(field->name.size() + 2);
            bad(row, field->name, path, std::string(because), kBadInput);
        }
        BatchFile& f = batch.emplace_back(path, *kind.layout);
        const std::string where = tableName + ", row " + std::to_string(row.number) + ", column " + std::string(kFileColumn);
        if (readForBatch(kind, f.path, reach_, f.read, faults, where) != kSuccess) {
            batch.pop_back();
            continue;
        }
        if (const std::size_t first = sameFiles.seenBefore(f.path, row.number)) {
            bad(row, kFileColumn, f.path, "row " + std::to_string(first) + " already names this file.",
                kBadInput);
            batch.pop_back();
            continue;
        }
        f.next = f.read;
        for (const Assignment& store : stores) store.applyTo(f.next);
    }
    if (!why.empty() || !source.failure().empty()) return stop(why);
    if (faults.status() != kSuccess) return faults.nothingWritten();

    if (dryRun_) {
        for (const BatchFile& f : batch) {
            listChanges(kind, f.read, f.next, io.out, f.path + ": ");
            io.out.maybeFlush();
        }
        return finish(io, kSuccess);
    }
    return finish(io, writeBatch(batch, io));
}

}  // namespace

std::unique_ptr<Command> applyTableCommand() { return std::make_unique<ApplyTable>(); }

}  // namespace tavo::cli

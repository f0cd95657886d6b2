#include "cli/Tables.h"

#include <filesystem>
#include <optional>

#include "cli/Batch.h"
#include "cli/Csv.h"
#include "cli/FieldValues.h"
#include "cli/FileAccess.h"
#include "cli/JsonText.h"
#include "record/CharMap.h"
#include "record/RecordFile.h"

namespace tavo::cli {
namespace {

// Far more than the rows of many thousands of files, and still a size that fits in memory.
constexpr std::size_t kMaxTableBytes = std::size_t{256} << 20;
// A row for each of a million files, the header besides.
constexpr std::size_t kMaxTableRows = 1'000'001;
// A table's faults are reported up to this many; the rest are counted.
constexpr std::size_t kFaultsShown = 100;

constexpr std::string_view kFileColumn = "File";

// One cell and the comma before it, written in place: the room is what a field can take,
// as for show.
void appendCell(std::string& row, const RecordImage& image, const ValueField& field) {
    const std::span<const std::uint8_t> bytes = valueBytes(image, field);
    const std::size_t start = row.size();
    row.resize(start + shownValueRoom(field) + 1);
    char* at = row.data() + start;
    *at++ = ',';
    if (field.opaque) {
        at = putSpelled(at, kSpellings.hex, bytes);
    } else if (field.ref.kind() == FieldKind::Byte) {
        at = putSpelled(at, kSpellings.decimal, bytes);
    } else {
        // A quoted cell as appendCsvCell writes it: each quote doubled, nothing else changed.
        *at++ = '"';
        at = putMappedEscaped(at, bytes, '"', '"', '"');
        *at++ = '"';
    }
    row.resize(static_cast<std::size_t>(at - row.data()));
}

// The header of a table: where the File column is and which field each other column holds.
struct Columns {
    std::size_t file = 0;
    std::vector<const ValueField*> fields;  // one a column; nullptr for the File column
};

std::optional<Columns> readHeader(const RecordKind& kind, const CsvRow& header, std::string& why) {
    Columns columns;
    std::optional<std::size_t> file;
    for (std::size_t c = 0; c < header.cells.size(); ++c) {
        const std::string& name = header.cells[c];
        const std::string where =
            "row " + std::to_string(header.number) + ", column " + std::to_string(c + 1);
        const auto repeated = [&](std::size_t earlier) {
            why = where + ": " + inQuotes(name) + " is already column " + std::to_string(earlier + 1) + ".";
        };
        if (name == kFileColumn) {
            if (file) return repeated(*file), std::nullopt;
            file = c;
            columns.fields.push_back(nullptr);
            continue;
        }
        const ValueField* field = findField(kind, name);
        if (!field) {
            why = where + ": a " + std::string(kind.title) + " record has no field " + inQuotes(name) + ".";
            return std::nullopt;
        }
        for (std::size_t earlier = 0; earlier < c; ++earlier)
            if (columns.fields[earlier] == field) return repeated(earlier), std::nullopt;
        columns.fields.push_back(field);
    }
    if (!file) {
        why = "the header row has no column " + inQuotes(kFileColumn) + " naming the file of each row.";
        return std::nullopt;
    }
    columns.file = *file;
    return columns;
}

// The path a File cell names: a relative one is taken from the table's own folder.
// Paths are UTF-8 throughout, so they go through std::filesystem as UTF-8 both ways (a
// plain string would be taken in the system's code page on Windows).
std::string resolve(const std::string& cell, const std::string& tablePath) {
    const auto utf8 = [](const std::string& s) { return std::filesystem::path(std::u8string(s.begin(), s.end())); };
    const std::filesystem::path path = utf8(cell);
    if (isStandardInput(tablePath) || path.is_absolute()) return cell;
    const std::filesystem::path folder = utf8(tablePath).parent_path();
    if (folder.empty()) return cell;
    const std::u8string joined = (folder / path).u8string();
    return std::string(joined.begin(), joined.end());
}

}  // namespace

int table(const RecordKind& kind, const std::vector<std::string>& files, bool all, Streams io) {
    std::string& head = io.out.buffer();
    head += kFileColumn;
    for (const ValueField& field : kind.fields) {
        if (field.opaque && !all) continue;
        head += ',';
        head += field.name;
    }
    head += "\r\n";

    int status = kSuccess;
    RecordImage image(*kind.layout);
    for (const std::string& path : files) {
        if (FileResult read = RecordFile::readRecord(path, image); !read) {
            report(io, read.message);
            status = kFileFailed;
            continue;
        }
        std::string& row = io.out.buffer();
        appendCsvCell(row, path);
        for (const ValueField& field : kind.fields)
            if (!field.opaque || all) appendCell(row, image, field);
        row += "\r\n";
        io.out.maybeFlush();
    }
    return finish(io, status);
}

int applyTable(const RecordKind& kind, const std::string& tablePath, bool dryRun, Streams io) {
    const std::string tableName = documentName(tablePath);
    const auto refuse = [&](const std::string& why, int status) {
        report(io, "Cannot apply " + tableName + ": " + why);
        report(io, "Nothing was written.");
        return status;
    };

    std::string text;
    if (const DocumentRead read = readDocument(tablePath, kMaxTableBytes, text); !read) {
        report(io, read.message);
        return read.outcome == DocumentRead::TooLarge ? kBadInput : kFileFailed;
    }
    std::string why;
    // No row of a table can hold more cells than the File column and every field.
    const CsvLimits limits{.rows = kMaxTableRows, .cells = kind.fields.size() + 1};
    std::optional<std::vector<CsvRow>> rows = parseCsv(text, limits, why);
    if (!rows) return refuse(why, kBadInput);
    if (rows->empty()) return refuse("it holds no header row.", kBadInput);
    const std::optional<Columns> columns = readHeader(kind, rows->front(), why);
    if (!columns) return refuse(why, kBadInput);

    // The read pass: every cell checked and every file read, before anything is written.
    std::vector<BatchFile> batch;
    batch.reserve(rows->size() - 1);
    SameFiles sameFiles;
    int status = kSuccess;
    std::size_t faults = 0;
    const auto bad = [&](const CsvRow& row, std::string_view column, const std::string& file,
                         const std::string& reason, int failure) {
        status = std::max(status, failure);
        if (++faults > kFaultsShown) return;
        std::string where = tableName + ", row " + std::to_string(row.number);
        if (!column.empty()) where += ", column " + std::string(column);
        if (!file.empty()) where += " (" + inQuotes(file) + ")";
        report(io, where + ": " + reason);
    };
    const std::size_t width = columns->fields.size();
    for (std::size_t r = 1; r < rows->size(); ++r) {
        const CsvRow& row = (*rows)[r];
        if (row.cells.size() != width) {
            bad(row, {}, {},
                "it has " + std::to_string(row.cells.size()) + " cells; the header row has " +
                    std::to_string(width) + ".",
                kBadInput);
            continue;
        }
        const std::string& fileCell = row.cells[columns->file];
        if (fileCell.empty()) {
            bad(row, kFileColumn, {}, "the cell names no file.", kBadInput);
            continue;
        }
        if (holdsNul(fileCell)) {
            bad(row, kFileColumn, {}, "the cell names no file: it holds a NUL character.", kBadInput);
            continue;
        }
        const std::string path = resolve(fileCell, tablePath);
        // Every cell of the row is checked, whether or not its file can be read.
        std::vector<Assignment> stores;
        for (std::size_t c = 0; c < width; ++c) {
            const ValueField* field = columns->fields[c];
            if (!field) continue;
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
        if (FileResult read = RecordFile::readRecord(f.path, f.read, fileOps()); !read) {
            bad(row, kFileColumn, {}, read.message, nothingAt(f.path) ? kBadInput : kFileFailed);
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
        for (const Assignment& store : stores)
            store.applyTo(f.next);
    }
    if (status != kSuccess) {
        if (faults > kFaultsShown)
            report(io, "... and " + std::to_string(faults - kFaultsShown) + " more faults of the table.");
        report(io, "Nothing was written.");
        return status;
    }

    if (dryRun) {
        for (const BatchFile& f : batch) {
            listChanges(kind, f.read, f.next, io.out, f.path + ": ");
            io.out.maybeFlush();
        }
        return finish(io, kSuccess);
    }
    return finish(io, writeBatch(batch, io));
}

}  // namespace tavo::cli

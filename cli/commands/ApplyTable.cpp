// apply-table: each row of a CSV table, as table prints it, written into the file its File
// column names.
#include <string>
#include <vector>

#include "cli/Batch.h"
#include "cli/Command.h"
#include "cli/FileAccess.h"
#include "exchange/ByteReader.h"
#include "exchange/DocumentPaths.h"
#include "exchange/TableReader.h"
#include "cli/FolderJournal.h"
#include "record/RecordFile.h"

namespace tavo::cli {
namespace {

using namespace tavo::exchange;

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
                          "be exactly as wide as its field, as table writes it. A number that a spreadsheet "
                          "shortened (0070 saved as 70) is refused all the same");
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

int ApplyTable::run(Streams io) {
    const RecordKind& kind = *findKind(kind_);
    ByteReader source(table_, io.files);
    Faults faults(io);
    TableReader table(source, kind, documentName(table_), "apply", pad_,
                      [&](const std::string& fault) { faults.add(fault, kBadInput); });

    // A batch that did not finish here is undone before anything is read.
    FolderJournal journal;
    if (!dryRun_) {
        if (const int recovered = journal.begin(reach_, io); recovered != kSuccess) return recovered;
    }
    // The read pass, a row at a time: every cell checked and every file read, before
    // anything is written.
    Batch batch;
    SameFiles sameFiles(io.files);
    while (const TableRow* row = table.next()) {
        BatchFile& f = batch.emplace_back(pathNamedInDocument(row->path), *kind.layout);
        if (BatchRead read = readForBatch(kind, NamedBy::Document, reach_, io.files, f); read.status != kSuccess) {
            table.checkAgainst(nullptr);
            faults.add(table.message({std::string(kFileColumn), {}, read.fault}), read.status);
            batch.pop_back();
            continue;
        } else if (const std::size_t first = sameFiles.seenBefore(f.path, row->number, read.identity)) {
            table.checkAgainst(nullptr);
            faults.add(table.namedBefore(first), kBadInput);
            batch.pop_back();
            continue;
        }
        // A cell that is a spreadsheet's rewrite of the file's own value is refused.
        table.checkAgainst(&f.read);
        f.next = f.read;
        applyRow(*row, f.next);
    }
    // The table ends early: the faults of the rows before are counted, then the reason given.
    if (!table.stopped().empty())
        return faults.stop(table.stopped(), source.failure().empty() ? kBadInput : kFileFailed);
    if (faults.status() != kSuccess) return faults.nothingWritten();

    if (dryRun_) {
        for (const BatchFile& f : batch) {
            listChanges(kind, f.read, f.next, io.out, shownName(f.path) + ": ");
            io.out.maybeFlush();
        }
        return finish(io, kSuccess);
    }
    return finish(io, journal.write(batch, io));
}

}  // namespace

std::unique_ptr<Command> applyTableCommand() { return std::make_unique<ApplyTable>(); }

}  // namespace tavo::cli

// patch: a patch that diff --patch wrote, laid over each file.
#include <algorithm>
#include <optional>

#include "cli/Batch.h"
#include "cli/Command.h"
#include "exchange/FieldValues.h"
#include "cli/FileAccess.h"
#include "cli/FolderJournal.h"
#include "cli/PatchDocument.h"
#include "record/Notation.h"

namespace tavo::cli {

using exchange::shownValue;

namespace {

// Parses the patch once into a list of changes, reads all the files into a batch, and works out
// each file's new record in memory by comparing its fields with the patch's old and new values.
// Writing comes last, through the folder journal, and only if no conflict stands in the way. A dry
// run takes the same path up to that point and lists the changes instead.
class Patch : public Command {
public:
    CLI::App& define(CLI::App& program) override {
        CLI::App* command = program.add_subcommand(
            "patch", "Lay a patch that diff --patch wrote over each file: a field that holds the patch's old "
                     "value gets its new one.");
        addKind(*command, kind_);
        command->add_option("PATCH", patch_, "the patch document; - reads it from standard input")->required();
        addFileList(*command, list_, command->add_option("FILE", files_, "the data files"));
        command->add_flag("--force", force_,
                          "write the new value also into a field that holds neither of the patch's values");
        command->add_flag("--dry-run", dryRun_,
                          "print each field that would change as `Name: old -> new`; write nothing");
        addReach(*command, reach_);
        return *command;
    }

    // A field that holds the patch's old value gets its new one, one that holds the new one
    // already stays, one that holds anything else is a conflict. Conflicts are listed and
    // nothing is written, unless --force writes the new value over them.
    int run(Streams io) override;

private:
    std::string kind_, patch_;
    std::vector<std::string> files_;
    FileList list_;
    bool force_ = false;
    bool dryRun_ = false;
    Reach reach_;
};

int Patch::run(Streams io) {
    const RecordKind& kind = *findKind(kind_);
    // Standard input can be read through only once, so the patch and the file list cannot both
    // come from it.
    if (isStandardInput(patch_) && isStandardInput(list_.from)) {
        report(io, "patch cannot read both the patch and --files-from from standard input.");
        return kBadInput;
    }
    int status = kSuccess;
    const std::optional<std::string> text = readWhole(patch_, kPatchBounds.maxBytes, io, status);
    if (!text) return status;
    std::string why;
    std::optional<std::vector<Change>> changes;
    // Either step may fail, the parsing or the reading of the changes from the document. Both
    // leave changes empty and give their reason in why, so one check below serves for both.
    if (JsonDocument document; parseJson(*text, kPatchBounds, document, why))
        changes = readPatch(kind, document, why);
    if (!changes) {
        report(io, "Cannot apply the patch " + documentName(patch_) + ": " + why);
        return nothingWritten(io, kBadInput);
    }

    std::vector<std::string> files;
    std::size_t typed = 0;
    if (const int listed = list_.collect(files_, files, io, &typed); listed != kSuccess)
        return nothingWritten(io, listed);
    // A batch that did not finish here is undone before anything is read.
    FolderJournal journal;
    // Recovery rewrites files, which a dry run must not do, so a dry run reads them as an
    // unfinished batch left them.
    if (!dryRun_) {
        if (const int recovered = journal.begin(reach_, io); recovered != kSuccess) return recovered;
    }
    Batch batch;
    Faults faults(io);
    if (readBatch(kind, files, typed, reach_, io.files, batch, faults) != kSuccess) return faults.nothingWritten();

    // Conflicts are counted apart from read faults, because --force may pass over a conflict but
    // not over a file that could not be read.
    Faults conflicts(io);
    for (BatchFile& f : batch) {
        for (const Change& change : *changes) {
            const FieldRef& ref = change.field->ref;
            const auto now = f.read.fieldBytes(ref);
            // The new value is tested first, so laying the same patch twice changes nothing the
            // second time. For a change from 10 to 12, a field at 12 stays, one at 10 becomes 12,
            // and one at 11 is a conflict that becomes 12 only with --force.
            if (std::ranges::equal(now, change.to)) continue;
            if (!std::ranges::equal(now, change.from)) {
                conflicts.add(inQuotes(f.path) + ": " + change.field->name + " is " +
                                  shownValue(f.read, *change.field) + "; the patch changes it from " +
                                  change.fromShown + " to " + change.toShown + ".",
                              kConflicts);
                // The conflict is listed even with --force, so the user sees which values are
                // overwritten.
                if (!force_) continue;
            }
            f.next.writeFieldBytes(ref, change.to);
        }
    }
    conflicts.sayHowManyMore();
    const bool refused = conflicts.status() != kSuccess && !force_;
    // With conflicts and no --force, the listing holds just the fields that matched the old value,
    // and the status is still kConflicts.
    if (dryRun_) {
        listBatchChanges(kind, batch, io.out);
        return finish(io, refused ? kConflicts : kSuccess);
    }
    // One conflict in one file holds back the whole batch, including files that the patch fits.
    if (refused)
        return finish(io, nothingWritten(io, kConflicts, "; --force writes the patch's values over the conflicts"));
    return finish(io, journal.write(batch, io));
}

}  // namespace

std::unique_ptr<Command> patchCommand() { return std::make_unique<Patch>(); }

}  // namespace tavo::cli

// set: values stored into fields of every file, NAME=VALUE... -- FILE...
#include <algorithm>
#include <optional>

#include "cli/Batch.h"
#include "cli/Command.h"
#include "exchange/FieldValues.h"
#include "cli/FileAccess.h"
#include "cli/FolderJournal.h"

namespace tavo::cli {

using exchange::Assignment;

namespace {

class Set : public Command {
public:
    CLI::App& define(CLI::App& program) override {
        CLI::App* set = program.add_subcommand(
            "set", "Store values into fields of every file: tavo-record set KIND NAME=VALUE... -- FILE...");
        addKind(*set, kind_);
        set->add_option("NAME=VALUE", assignments_,
                        "a text for a text field (filled with spaces to its width; a longer one is refused), a number "
                        "0 to 255 for a byte field, exactly the width as hexadecimal for an opaque field")
            ->required();
        set->add_option("FILE", filesInHelp_, "the data files to change, after --");
        addFileList(*set, list_);
        set->add_flag("--dry-run", dryRun_,
                      "print each field that would change as `Name: old -> new`; write nothing");
        addReach(*set, reach_);
        return *set;
    }

    // The files come after "--". The parser would merge them with the assignments, so they
    // are taken off before it sees the words.
    void takeWords(std::vector<char*>& words) override {
        const auto mark = std::find_if(words.begin() + 2, words.end(),
                                       [](const char* word) { return std::string(word) == "--"; });
        if (mark == words.end()) return;
        separated_ = true;
        files_.assign(mark + 1, words.end());
        words.erase(mark, words.end());
    }

    // Nothing is written unless every assignment is sound and every file could be read;
    // with --dry-run, the changes are listed instead.
    int run(Streams io) override {
        if ((!separated_ && !list_.given()) || !filesInHelp_.empty()) {
            report(io, "set takes its files after -- (and --files-from before it): "
                       "tavo-record set KIND NAME=VALUE... -- FILE...");
            return kBadInput;
        }
        if (files_.empty() && !list_.given()) {
            report(io, "set needs at least one file after --, or --files-from.");
            return kBadInput;
        }
        const RecordKind& kind = *findKind(kind_);
        std::vector<Assignment> stores;
        for (const std::string& argument : assignments_) {
            std::string why;
            if (std::optional<Assignment> store = Assignment::parse(kind, argument, why)) {
                stores.push_back(std::move(*store));
            } else {
                report(io, why);
            }
        }
        if (stores.size() != assignments_.size()) return nothingWritten(io, kBadInput);

        std::vector<std::string> files;
        std::size_t typed = 0;
        if (const int listed = list_.collect(files_, files, io, &typed); listed != kSuccess)
            return nothingWritten(io, listed);
        // A batch that did not finish here is undone before anything is read.
        FolderJournal journal;
        if (!dryRun_) {
            if (const int recovered = journal.begin(reach_, io); recovered != kSuccess) return recovered;
        }
        std::vector<BatchFile> batch;
        Faults faults(io);
        if (readBatch(kind, files, typed, reach_, io.files, batch, faults) != kSuccess) return faults.nothingWritten();
        for (BatchFile& f : batch)
            for (const Assignment& store : stores) store.applyTo(f.next);
        if (dryRun_) {
            listBatchChanges(kind, batch, io.out);
            return finish(io, kSuccess);
        }
        return finish(io, journal.write(batch, io));
    }

private:
    std::string kind_;
    std::vector<std::string> assignments_;
    std::vector<std::string> filesInHelp_;  // listed in the help; the files come from behind "--"
    std::vector<std::string> files_;
    FileList list_;
    bool separated_ = false;
    Reach reach_;
    bool dryRun_ = false;
};

}  // namespace

std::unique_ptr<Command> setCommand() { return std::make_unique<Set>(); }

}  // namespace tavo::cli

// recover: undoes a batch of writes that did not finish in the current folder, and nothing
// else. Every writing command does the same first; this does it alone and says what it did.
#include "cli/Command.h"
#include "cli/FileAccess.h"
#include "cli/FolderJournal.h"

namespace tavo::cli {
namespace {

class Recover : public Command {
public:
    CLI::App& define(CLI::App& program) override {
        CLI::App* command = program.add_subcommand(
            "recover",
            "Undo a batch of writes that did not finish in the current folder (the program was stopped or the "
            "power failed): each file it changed gets its old record back, unless another program has written "
            "it since. Every writing command does this first. Exit status 0 when nothing was left to undo or it "
            "is undone, 3 when a file could not be put back.");
        // What a batch run with these options wrote, recovery puts back only with them too.
        addReach(*command, reach_);
        return *command;
    }

    int run(Streams io) override {
        FolderJournal journal;
        return finish(io, journal.recoverOnly(reach_, io));
    }

private:
    Reach reach_;
};

}  // namespace

std::unique_ptr<Command> recoverCommand() { return std::make_unique<Recover>(); }

}  // namespace tavo::cli

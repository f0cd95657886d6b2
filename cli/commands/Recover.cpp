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
        command->add_flag("--outside", outside_,
                          "also put back files outside the current folder, as a batch run with --outside wrote them");
        return *command;
    }

    int run(Streams io) override {
        FolderJournal journal;
        return finish(io, journal.recoverOnly(Reach{outside_, true}, io));
    }

private:
    bool outside_ = false;
};

}  // namespace

std::unique_ptr<Command> recoverCommand() { return std::make_unique<Recover>(); }

}  // namespace tavo::cli

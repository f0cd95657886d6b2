// A command of tavo-record: the words it takes and what it does with them. Each command is
// one file in cli/commands/, its options beside its run; makeCommands lists them.
#pragma once

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "cli/Reach.h"
#include "cli/Report.h"
#include "record/RecordKinds.h"

namespace tavo::cli {

class Command {
public:
    virtual ~Command() = default;

    // Adds the command, its arguments and its options to the program's parser.
    virtual CLI::App& define(CLI::App& program) = 0;
    // Takes off the words that the parser must not see, when the command line names this
    // command (set's files after --).
    virtual void takeWords(std::vector<char*>& /*words*/) {}
    // Runs the command once the parser has filled its options; the program's exit status.
    virtual int run(Streams io) = 0;
};

// The commands, in the order the help lists them.
std::vector<std::unique_ptr<Command>> makeCommands();

std::unique_ptr<Command> showCommand();
std::unique_ptr<Command> tableCommand();
std::unique_ptr<Command> setCommand();
std::unique_ptr<Command> applyTableCommand();
std::unique_ptr<Command> diffCommand();
std::unique_ptr<Command> patchCommand();
std::unique_ptr<Command> exportCommand();
std::unique_ptr<Command> importCommand();
std::unique_ptr<Command> recoverCommand();

// The KIND argument, which every command but recover takes first; `kind` holds the name as findKind
// takes it once the words are parsed.
void addKind(CLI::App& command, std::string& kind);

// The options of a writing command that widen its reach: --outside and --any-kind.
void addReach(CLI::App& command, Reach& reach);

// The files of a command that takes many: its FILE arguments, then the names of a list that
// --files-from reads, so that no command line need hold them all (find -print0 and the like).
struct FileList {
    std::string from;  // --files-from: the list, "-" for standard input; empty when not given
    bool nul = false;  // -0, --null: the names end with a NUL byte, not a line end

    bool given() const { return !from.empty(); }
    // The FILE arguments (their patterns expanded on Windows), then the names of the list,
    // into `files`; `typed`, when given, receives how many of them are FILE arguments.
    // kSuccess; or, with the message given, kFileFailed for a list that cannot be read and
    // kBadInput for one that holds an empty or overlong name or too many.
    int collect(const std::vector<std::string>& arguments, std::vector<std::string>& files, Streams io,
                std::size_t* typed = nullptr) const;
};

// Adds --files-from and -0 to the command. `arguments`, its FILE option, may then be left out
// when --files-from is given (and is required otherwise); set, whose files come after --,
// passes none.
void addFileList(CLI::App& command, FileList& list, CLI::Option* arguments = nullptr);

}  // namespace tavo::cli

// tavo-record: shows, changes, compares, exports and imports the record at the start of
// MONS, PROJ and PRGR data files, by field name, from the command line; as tables and
// patches, and for many files in one call.
#include <unistd.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/Command.h"
#include "cli/Platform.h"
#include "record/Notation.h"

namespace {

using namespace tavo;
using namespace tavo::cli;

constexpr const char* kProgram = "tavo-record";

constexpr const char* kFieldNames =
    "Fields are named as in the record layouts; a member of a spawn entry is SpawnK.Member, "
    "for example Spawn3.FirstNum. Opaque fields are named Raw followed by their offset.";

// Every command's parser, in the order the help lists them.
std::vector<const CLI::App*> commands(const CLI::App& app) {
    return app.get_subcommands([](const CLI::App*) { return true; });
}

std::string commandList(const CLI::App& app) {
    std::string list;
    for (const CLI::App* command : commands(app)) {
        if (!list.empty()) list += ", ";
        list += command->get_name();
    }
    return list;
}

const CLI::App* findCommand(const CLI::App& app, const std::string& name) {
    for (const CLI::App* command : commands(app))
        if (command->get_name() == name) return command;
    return nullptr;
}

// A word that starts with "-" and is no option of the program or the command: a file name
// that the parser would take for an unknown option, or drop with a misleading message.
std::optional<std::string> dashedFileName(const CLI::App& app, const CLI::App& command,
                                          const std::vector<char*>& args) {
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string word = args[i];
        if (word == "--") break;
        if (word.size() < 2 || word[0] != '-') continue;
        const std::string name = word.substr(0, word.find('='));
        if (command.get_option_no_throw(name) || app.get_option_no_throw(name)) continue;
        return word;
    }
    return std::nullopt;
}

// What is wrong with the words before the parser sees them, said so that a user can act on
// it: no command, an unknown one, or a file name that looks like an option.
std::optional<std::string> usageFault(const CLI::App& app, const std::vector<char*>& args) {
    const std::string commandWords = "; commands: " + commandList(app);
    if (args.size() < 2) return "a command is required" + commandWords + " (see tavo-record --help)";
    const std::string first = args[1];
    if (first.starts_with("-")) {
        if (app.get_option_no_throw(first.substr(0, first.find('=')))) return std::nullopt;
        return "unknown option " + inQuotes(first) + commandWords;
    }
    const CLI::App* command = findCommand(app, first);
    if (!command) return "unknown command " + inQuotes(first) + commandWords;
    if (const auto word = dashedFileName(app, *command, args))
        return "unknown option " + inQuotes(*word) + "; to name a file that begins with -, write -- before it or " +
               escapedText("./" + *word);
    return std::nullopt;
}

int run(int argc, char** argv, FileOps& files) {
    std::vector<char*> args(argv, argv + argc);
    CLI::App app("Shows and changes the record at the start of MONS, PROJ and PRGR data files.", kProgram);
    app.footer(std::string(kFieldNames) +
               "\nExit status: 0 success, 1 the records differ (diff), a patch conflicts (patch) or mods "
               "conflict (layers, merge), "
               "2 bad usage or input, "
               "3 a file could not be read or written.");
    app.require_subcommand(1);
    // Only -- and - begin an option, on Windows too: there the parser would also take /NAME
    // for one, and so a path that begins with / (/units/x.MONS). Every command is defined
    // below and takes this from the program's parser.
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", std::string(kProgram) + " " + TAVO_VERSION,
                         "print the version and exit");

    const std::vector<std::unique_ptr<Command>> commands = makeCommands();
    std::vector<std::pair<CLI::App*, Command*>> parsers;
    for (const std::unique_ptr<Command>& command : commands) parsers.emplace_back(&command->define(app), command.get());
    // "help [COMMAND]" is answered as --help below; defined here, it is listed with the other
    // commands in the help and in the usage messages.
    app.add_subcommand("help", "Print the usage of the program, or of COMMAND.")
        ->add_option("COMMAND", "the command whose usage to print");
    for (const auto& [parser, command] : parsers)
        if (args.size() > 1 && parser->get_name() == args[1]) command->takeWords(args);

    Output out(STDOUT_FILENO);
    const Streams io{out, std::cerr, files};

    // "help" and "help COMMAND" are --help; a word in the command's place that names no
    // command is answered with the commands there are.
    std::string helpFlag = "--help";
    if (args.size() > 1 && std::string(args[1]) == "help") {
        args.erase(args.begin() + 1);
        args.insert(args.begin() + (args.size() > 1 ? 2 : 1), helpFlag.data());
    }
    if (const auto fault = usageFault(app, args)) {
        report(io, *fault);
        return kBadInput;
    }

    try {
        app.parse(static_cast<int>(args.size()), args.data());
    } catch (const CLI::ParseError& e) {
        // --help and --version print and succeed; anything else is a usage error that points
        // to the help of the command it was in.
        if (e.get_exit_code() == 0) return app.exit(e) == 0 ? kSuccess : kBadInput;
        const std::string command = args[1][0] == '-' ? "" : std::string(args[1]) + " ";
        report(io, std::string(e.what()) + " (see tavo-record " + command + "--help)");
        return kBadInput;
    }
    for (const auto& [parser, command] : parsers)
        if (*parser) return command->run(io);
    return kBadInput;
}

}  // namespace

#ifdef TAVO_RECORD_TEST_HOOK
// A test build of the program goes through file operations with faults (tests/cli).
namespace tavo::cli {
FileOps& testFileOps();
}
#endif

namespace {

// A batch keeps the handle of each file from its read pass to its write pass while the system
// lets the program hold that many files open: the soft limit is raised to the hard one, and a
// margin is left for everything else that the program opens. Not on Windows: there a handle
// held open keeps another program from saving the file by renaming a new one over it.
void spareHandles([[maybe_unused]] FileOps& files) {
#ifndef _WIN32
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    if (limit.rlim_cur != limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    constexpr rlim_t kMargin = 64;
    constexpr rlim_t kMost = rlim_t{1} << 20;
    const rlim_t allowed = limit.rlim_cur == RLIM_INFINITY ? kMost : std::min(limit.rlim_cur, kMost);
    files.handlesToSpare = allowed > kMargin ? static_cast<std::size_t>(allowed - kMargin) : 0;
#endif
}

}  // namespace

// Every command opens its files through the one FileOps chosen here.
int tavoRecordMain(int argc, char** argv) {
#ifdef TAVO_RECORD_TEST_HOOK
    FileOps& files = tavo::cli::testFileOps();
#else
    FileOps& files = tavo::systemFileOps();
#endif
    spareHandles(files);
    return run(argc, argv, files);
}

#ifndef _WIN32
int main(int argc, char** argv) { return tavoRecordMain(argc, argv); }
#endif

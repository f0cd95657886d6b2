// tavo-record: shows, changes, compares, exports and imports the record at the start of
// MONS, PROJ and PRGR data files, by field name, from the command line; as tables and
// patches, and for many files in one call.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/Lines.h"
#include "cli/Patches.h"
#include "cli/Platform.h"
#include "cli/RecordKinds.h"
#include "cli/Tables.h"

namespace {

using namespace tavo::cli;

constexpr const char* kProgram = "tavo-record";

constexpr const char* kFieldNames =
    "Fields are named as in the record layouts; a member of a spawn entry is SpawnK.Member, "
    "for example Spawn3.FirstNum. Opaque fields are named Raw followed by their offset.";

// Adds the KIND argument, which every command takes first.
void addKind(CLI::App& command, std::string& kind) {
    command.add_option("KIND", kind, "the kind of record: mons, proj or prgr")
        ->required()
        ->transform(CLI::IsMember(kindNames(), CLI::ignore_case));
}

// Every command, in the order the help lists them.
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
        return "unknown option \"" + first + "\"" + commandWords;
    }
    const CLI::App* command = findCommand(app, first);
    if (!command) return "unknown command \"" + first + "\"" + commandWords;
    if (const auto word = dashedFileName(app, *command, args))
        return "unknown option \"" + *word +
               "\"; to name a file that begins with -, write -- before it or ./" + *word;
    return std::nullopt;
}

int run(int argc, char** argv) {
    // set takes its files after "--". The parser would merge both lists, so the files are
    // taken off before it sees the arguments.
    std::vector<char*> args(argv, argv + argc);
    std::vector<std::string> setFiles;
    bool setSeparated = false;
    if (args.size() > 1 && std::string(args[1]) == "set") {
        const auto mark =
            std::find_if(args.begin() + 2, args.end(), [](const char* a) { return std::string(a) == "--"; });
        if (mark != args.end()) {
            setSeparated = true;
            setFiles.assign(mark + 1, args.end());
            args.erase(mark, args.end());
        }
    }

    CLI::App app("Shows and changes the record at the start of MONS, PROJ and PRGR data files.", kProgram);
    app.footer(std::string(kFieldNames) +
               "\nExit status: 0 success, 1 the records differ (diff) or a patch conflicts (patch), "
               "2 bad usage or input, "
               "3 a file could not be read or written.");
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string(kProgram) + " " + TAVO_VERSION,
                         "print the version and exit");

    std::string showKind;
    std::vector<std::string> showFiles;
    bool showAll = false;
    bool showJson = false;
    CLI::App* show = app.add_subcommand("show", "Print the fields of each file, one `Name = value` a line.");
    addKind(*show, showKind);
    show->add_option("FILE", showFiles, "the data files")->required();
    show->add_flag("--all", showAll, "also print the opaque fields, as hexadecimal");
    show->add_flag("--json", showJson, "print one JSON document a file (JSON Lines for several)");

    std::string tableKind;
    std::vector<std::string> tableFiles;
    bool tableAll = false;
    CLI::App* tableCmd = app.add_subcommand(
        "table", "Print the fields of every file as one CSV table: a header row, then a row per file.");
    addKind(*tableCmd, tableKind);
    tableCmd->add_option("FILE", tableFiles, "the data files")->required();
    tableCmd->add_flag("--all", tableAll, "also give the opaque fields, as hexadecimal");

    std::string setKind;
    std::vector<std::string> setAssignments;
    std::vector<std::string> setFileHelp;  // listed in the help; filled from behind "--"
    bool setDryRun = false;
    CLI::App* set = app.add_subcommand(
        "set", "Store values into fields of every file: tavo-record set KIND NAME=VALUE... -- FILE...");
    addKind(*set, setKind);
    set->add_option("NAME=VALUE", setAssignments,
                    "a text for a text field (filled with spaces or cut to its width), a number "
                    "0 to 255 for a byte field, exactly the width as hexadecimal for an opaque field")
        ->required();
    set->add_option("FILE", setFileHelp, "the data files to change, after --");
    set->add_flag("--dry-run", setDryRun,
                  "print each field that would change as `Name: old -> new`; write nothing");

    std::string applyKind, applyTable;
    bool applyDryRun = false;
    CLI::App* applyCmd = app.add_subcommand(
        "apply-table",
        "Write each row of a CSV table, as table prints it, into the file its File column names.");
    addKind(*applyCmd, applyKind);
    applyCmd
        ->add_option("TABLE", applyTable,
                     "the table; - reads it from standard input. Relative File paths are taken from the "
                     "table's folder; any of the field columns may be left out")
        ->required();
    applyCmd->add_flag("--dry-run", applyDryRun,
                       "print each field that would change as `File: Name: old -> new`; write nothing");

    std::string diffKind, diffA, diffB;
    bool diffPatch = false;
    CLI::App* diff = app.add_subcommand("diff", "Print the fields whose bytes differ, `Name: a -> b`.");
    addKind(*diff, diffKind);
    diff->add_option("A", diffA, "the first data file")->required();
    diff->add_option("B", diffB, "the second data file")->required();
    diff->add_flag("--patch", diffPatch, "print the differences as a patch document for the patch command");

    std::string patchKind, patchDocument;
    std::vector<std::string> patchFiles;
    bool patchForce = false;
    bool patchDryRun = false;
    CLI::App* patchCmd = app.add_subcommand(
        "patch", "Lay a patch that diff --patch wrote over each file: a field that holds the patch's old "
                 "value gets its new one.");
    addKind(*patchCmd, patchKind);
    patchCmd->add_option("PATCH", patchDocument, "the patch document; - reads it from standard input")
        ->required();
    patchCmd->add_option("FILE", patchFiles, "the data files")->required();
    patchCmd->add_flag("--force", patchForce,
                       "write the new value also into a field that holds neither of the patch's values");
    patchCmd->add_flag("--dry-run", patchDryRun,
                       "print each field that would change as `Name: old -> new`; write nothing");

    std::string exportKind, exportFile;
    CLI::App* exportCmd = app.add_subcommand("export", "Print every field of the record as one JSON object.");
    addKind(*exportCmd, exportKind);
    exportCmd->add_option("FILE", exportFile, "the data file")->required();

    std::string importKind, importJson, importFile;
    bool importCreate = false;
    bool importLines = false;
    CLI::App* importCmd = app.add_subcommand(
        "import", "Write the record that a JSON document describes over the start of FILE; with --lines, "
                  "the record of each line into the file that the line names.");
    addKind(*importCmd, importKind);
    importCmd->add_option("JSON", importJson,
                          "a document as export writes it, or with --lines a stream as show --all --json "
                          "writes it; - (or, with --lines, nothing) reads it from standard input");
    importCmd->add_option("FILE", importFile, "the data file; the bytes behind its record are kept");
    importCmd->add_flag("--create", importCreate,
                        "create FILE, exactly the record's size, if it does not exist");
    importCmd->add_flag("--lines", importLines,
                        "read JSON Lines, one {\"file\": ..., \"fields\": ...} a line");

    Output out(STDOUT_FILENO);
    const Streams io{out, std::cerr};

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

    if (*show)
        return tavo::cli::show(*findKind(showKind), expandFilePatterns(showFiles), showAll, showJson, io);
    if (*set) {
        if (!setSeparated || !setFileHelp.empty()) {
            report(io, "set takes its files after --: tavo-record set KIND NAME=VALUE... -- FILE...");
            return kBadInput;
        }
        if (setFiles.empty()) {
            report(io, "set needs at least one file after --.");
            return kBadInput;
        }
        return tavo::cli::set(*findKind(setKind), setAssignments, expandFilePatterns(setFiles), setDryRun,
                              io);
    }
    if (*tableCmd) return table(*findKind(tableKind), expandFilePatterns(tableFiles), tableAll, io);
    if (*applyCmd) return tavo::cli::applyTable(*findKind(applyKind), applyTable, applyDryRun, io);
    if (*diff) return tavo::cli::diff(*findKind(diffKind), diffA, diffB, diffPatch, io);
    if (*patchCmd)
        return patch(*findKind(patchKind), patchDocument, expandFilePatterns(patchFiles), patchForce,
                     patchDryRun, io);
    if (*exportCmd) return exportRecord(*findKind(exportKind), exportFile, io);
    if (*importCmd) {
        if (importLines) {
            if (!importFile.empty() || importCreate) {
                report(
                    io,
                    "import --lines takes one stream and no FILE or --create: the lines name their files.");
                return kBadInput;
            }
            return tavo::cli::importLines(*findKind(importKind), importJson.empty() ? "-" : importJson, io);
        }
        if (importJson.empty() || importFile.empty()) {
            report(io, "import needs a JSON document and a FILE (see tavo-record import --help)");
            return kBadInput;
        }
        return importRecord(*findKind(importKind), importJson, importFile, importCreate, io);
    }
    return kBadInput;
}

}  // namespace

#ifdef TAVO_RECORD_TEST_HOOK
// A test build of the program puts file operations with faults in place first (tests/cli).
namespace tavo::cli {
void installTestFileOps();
}
#endif

int tavoRecordMain(int argc, char** argv) {
#ifdef TAVO_RECORD_TEST_HOOK
    tavo::cli::installTestFileOps();
#endif
    return run(argc, argv);
}

#ifndef _WIN32
int main(int argc, char** argv) { return tavoRecordMain(argc, argv); }
#endif

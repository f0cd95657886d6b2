/*
 * Builds the list of commands and the options that several of them share. The add functions bind
 * options to variables of the caller, which the parser fills later, so those variables must
 * outlive the parsing. FileList::collect runs after that and joins the FILE arguments with the
 * names read from the list.
 */
#include "cli/Command.h"

#include "cli/FileAccess.h"
#include "cli/Platform.h"

namespace tavo::cli {

namespace {

// No path that a system takes is nearly as long: Windows takes 32,767 UTF-16 units, each at
// most three bytes of UTF-8.
constexpr std::size_t kMaxNameBytes = std::size_t{128} << 10;
// A name for each of a million files, as a table has a row for each.
constexpr std::size_t kMaxNames = 1'000'000;

}  // namespace

std::vector<std::unique_ptr<Command>> makeCommands() {
    std::vector<std::unique_ptr<Command>> commands;
    for (auto make : {showCommand, tableCommand, setCommand, applyTableCommand, diffCommand, patchCommand,
                      exportCommand, importCommand, recoverCommand})
        commands.push_back(make());
    return commands;
}

// The transform replaces the typed word with the listed spelling, so MONS arrives in `kind` as
// mons.
void addKind(CLI::App& command, std::string& kind) {
    command.add_option("KIND", kind, "the kind of record: mons, proj or prgr")
        ->required()
        ->transform(CLI::IsMember(kindNames(), CLI::ignore_case));
}

void addReach(CLI::App& command, Reach& reach) {
    command.add_flag("--outside", reach.outside,
                     "also write files outside the current folder that a table, a stream, a list or a plain "
                     "relative FILE names: absolute paths, paths with .. that climb out, and links that lead out");
    command.add_flag("--any-kind", reach.otherKinds,
                     "also write files whose name, as finally opened, does not end in the kind's extension");
}

void addFileList(CLI::App& command, FileList& list, CLI::Option* arguments) {
    CLI::Option* from = command.add_option("--files-from", list.from,
                                           "also the files named in LIST, after any FILE: one a line (LF or "
                                           "CR LF); - reads LIST from standard input");
    from->type_name("LIST");
    command.add_flag("-0,--null", list.nul, "the names in LIST end with a NUL byte each (find -print0)")
        ->needs(from);
    if (!arguments) return;
    // The check has to wait until all words are parsed, as either option may come last. An App
    // holds one final callback, so a command that sets its own afterwards would replace this
    // check.
    command.final_callback([arguments, from] {
        if (arguments->count() == 0 && from->count() == 0) throw CLI::RequiredError("FILE or --files-from");
    });
}

// `files` is replaced, not added to. `typed` is counted after patterns are expanded, so one
// pattern that matches three files counts as 3. After a fault `files` still holds the names before
// it, so callers must go by the status.
int FileList::collect(const std::vector<std::string>& arguments, std::vector<std::string>& files, Streams io,
                      std::size_t* typed) const {
    files = expandFilePatterns(arguments);
    if (typed) *typed = files.size();
    if (!given()) return kSuccess;
    ByteReader source(from, io.files);
    const std::string list = "--files-from " + documentName(from) + ": ";
    const std::string entry = nul ? "name " : "line ";
    std::string name;
    for (std::size_t number = 1;; ++number) {
        const ByteReader::Line read = source.line(name, kMaxNameBytes, nul ? '\0' : '\n');
        // A failed read is tested before the end of the list, so that a list cut short by an error
        // is not taken as whole.
        if (!source.failure().empty()) {
            report(io, source.failure());
            return kFileFailed;
        }
        if (read == ByteReader::Line::End) return kSuccess;
        const std::string where = list + entry + std::to_string(number);
        std::string fault;
        // Done before the test for an empty name, so a line of CR LF alone counts as empty. With
        // -0 a final CR is part of the name and stays.
        if (!nul && name.ends_with('\r')) name.pop_back();
        if (read == ByteReader::Line::TooLong)
            fault = where + " is longer than " + std::to_string(kMaxNameBytes) + " bytes, more than a path.";
        else if (name.empty())
            fault = where + " is empty, and names no file.";
        else if (holdsNul(name))
            fault = where + " holds a NUL byte, which no file name holds.";
        else if (number > kMaxNames)
            fault = list + "it names more than " + std::to_string(kMaxNames) + " files.";
        // The first bad entry ends the reading. A list of exactly 1,000,000 names passes, because
        // its end is met before the count is tested again.
        if (!fault.empty()) {
            report(io, fault);
            return kBadInput;
        }
        files.push_back(std::move(name));
    }
}

}  // namespace tavo::cli

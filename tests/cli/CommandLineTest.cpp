// The command line around the commands, as a user meets it in a shell: the version, help,
// a misspelt command, a file name that looks like an option, standard input as "-", and
// every message naming the program.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/ToolRun.h"

namespace tavo::testing {
namespace {

namespace fs = std::filesystem;

// The commands named by a message that ends "; commands: a, b, c".
std::vector<std::string> listedCommands(const std::string& message) {
    // A message without the marker gives an empty list, so a caller's search for a name fails
    // rather than reads stray text.
    std::vector<std::string> names;
    const std::size_t at = message.find("; commands: ");
    if (at == std::string::npos) return names;
    // 12 is the length of "; commands: ", so `rest` starts at the first name.
    std::string rest = message.substr(at + 12);
    // Cuts the list at the end of the line or at a remark in brackets, whichever comes first.
    // `npos` is the largest `size_t`, so `min` passes over the one that is absent; one of the two
    // must be present, as `erase(npos)` throws.
    rest.erase(std::min(rest.find('\n'), rest.find(" (")));
    std::size_t start = 0;
    // From "show, set": the comma at 4 gives "show", `start` moves to 6, and the last search finds
    // no comma, so "set" is added and the loop ends. An empty list gives one empty name, not none.
    while (start <= rest.size()) {
        const std::size_t comma = rest.find(", ", start);
        names.push_back(rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 2;
    }
    return names;
}

TEST(CliCommandLineTest, VersionIsOneLineWithTheProjectVersion) {
    const ToolResult r = runTool({"--version"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Compared whole, so an extra line or a missing newline fails too.
    EXPECT_EQ(r.out, std::string("tavo-record ") + TAVO_VERSION + "\n");
    EXPECT_EQ(r.err, "");
}

TEST(CliCommandLineTest, HelpWordPrintsTheUsageOfTheProgramOrOfACommand) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> rows = {
        {{"help"}, "Usage: tavo-record [OPTIONS] SUBCOMMAND"},
        {{"help", "show"}, "Usage: tavo-record show [OPTIONS] KIND [FILE...]"},
        {{"help", "import"}, "Usage: tavo-record import [OPTIONS] KIND [JSON] [FILE]"},
    };
    for (const auto& [args, usage] : rows) {
        SCOPED_TRACE(args.back());
        const ToolResult r = runTool(args);
        EXPECT_EQ(r.status, 0) << r.err;
        // Searched for anywhere in the output, so the help may print other text before its usage
        // line.
        EXPECT_NE(r.out.find(usage), std::string::npos) << r.out;
    }
}

// The list comes from the program's own commands: each one it names has a help of its own,
// and the five that every version has are among them.
TEST(CliCommandLineTest, UnknownCommandNamesItselfAndEveryCommand) {
    // "Show" is here because command names are matched by case. The last row runs the program with
    // no arguments at all.
    const std::vector<std::pair<std::vector<std::string>, std::string>> rows = {
        {{"shw", "mons", "A.MONS"}, "tavo-record: unknown command \"shw\"; commands: "},
        {{"help", "shw"}, "tavo-record: unknown command \"shw\"; commands: "},
        {{"Show", "mons", "A.MONS"}, "tavo-record: unknown command \"Show\"; commands: "},
        {{"--bogus"}, "tavo-record: unknown option \"--bogus\"; commands: "},
        {{}, "tavo-record: a command is required; commands: "},
    };
    for (const auto& [args, start] : rows) {
        // Labelled by the expected message because `args` is empty in the last row, where
        // `args.back()` would be undefined.
        SCOPED_TRACE(start);
        const ToolResult r = runTool(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        // An assertion that ends the test: each `start` ends with the marker that `listedCommands`
        // looks for, so the parsing below relies on it.
        ASSERT_TRUE(r.err.starts_with(start)) << r.err;
        EXPECT_EQ(linesOf(r.err).size(), 1u) << r.err;
        const std::vector<std::string> listed = listedCommands(r.err);
        for (const char* always : {"show", "set", "diff", "export", "import"})
            EXPECT_NE(std::find(listed.begin(), listed.end(), always), listed.end()) << always << " in " << r.err;
        // Runs each listed name with its own --help, so a name that the program prints but does
        // not accept as a command fails here. Names beyond the five above are allowed.
        for (const std::string& name : listed) {
            const ToolResult help = runTool({name, "--help"});
            EXPECT_EQ(help.status, 0) << "\"" << name << "\" is listed but is no command: " << help.err;
        }
    }
}

TEST(CliCommandLineTest, FileNameWithALeadingDashGetsAHintThatWorks) {
    TempFolder dir;
    const Bytes record = randomBytes(576, 7);
    dir.file("-dash.MONS", record);
    // The file has to be named relative to its folder, since a full path would not begin with a
    // dash. Declared after `dir`, so it is destroyed before the folder object is.
    const RunIn here(dir.path().string());

    const std::vector<std::vector<std::string>> refused = {
        {"show", "mons", "-dash.MONS"},
        {"show", "--all", "mons", "-dash.MONS"},
        {"export", "mons", "-dash.MONS"},
        {"diff", "mons", "-dash.MONS", "-dash.MONS"},
        {"import", "mons", "-dash.MONS", "-dash.MONS"},
    };
    for (const auto& args : refused) {
        SCOPED_TRACE(args.front());
        const ToolResult r = runTool(args);
        EXPECT_EQ(r.status, 2);
        // The whole of stderr is compared, so the diff and import rows, which give the name twice,
        // must still get a single message.
        EXPECT_EQ(r.err, "tavo-record: unknown option \"-dash.MONS\"; to name a file that begins with -, "
                         "write -- before it or ./-dash.MONS\n");
    }
    // Both ways that the hint offers reach the file.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"show", "mons", "--", "-dash.MONS"},
                                                 std::vector<std::string>{"show", "mons", "./-dash.MONS"},
                                                 std::vector<std::string>{"set", "mons", "Health=9", "--",
                                                                          "-dash.MONS"}}) {
        SCOPED_TRACE(args.back());
        const ToolResult r = runTool(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
    // Depends on the set run that comes last in the loop above: it shows that the value reached
    // the file. The newline keeps a value such as 90 from matching.
    EXPECT_NE(runTool({"show", "mons", "./-dash.MONS"}).out.find("Health = 9\n"), std::string::npos);
}

TEST(CliCommandLineTest, ImportReadsTheDocumentFromStandardInputForADash) {
    TempFolder dir;
    for (const auto& [kind, size] : {std::pair{"mons", 576}, std::pair{"proj", 256}, std::pair{"prgr", 576}}) {
        SCOPED_TRACE(kind);
        const Bytes source = randomBytes(static_cast<std::size_t>(size), 20);
        const std::string doc = (dir.path() / "doc.json").string();
        // The export's output goes to doc.json, the same path as `doc`, which the import below
        // gets as its standard input.
        ASSERT_EQ(runTool({"export", kind, dir.file("source", source)}, dir.file("doc.json", {})).status, 0);

        // The target is 40 bytes longer than the record, 616 for mons, to show what the import
        // does with bytes behind it.
        Bytes target = randomBytes(static_cast<std::size_t>(size) + 40, 21);
        const std::string path = dir.file(std::string("target.") + kind, target);
        const ToolResult r = runTool({"import", kind, "-", path}, "", doc);
        EXPECT_EQ(r.status, 0) << r.err;
        // The file was written from `target` already, so `target` can now become the expected
        // result: the source record at the front, the last 40 bytes as they were.
        std::copy(source.begin(), source.end(), target.begin());
        EXPECT_EQ(contents(path), target);
    }
}

TEST(CliCommandLineTest, BadDocumentOnStandardInputIsNamedSoAndWritesNothing) {
    TempFolder dir;
    const Bytes record = randomBytes(256, 30);
    const std::string path = dir.file("a.proj", record);
    // The empty document fails before any record kind is mentioned; the second is valid JSON but
    // not a whole record, and its message names the kind. Only the start of each message is fixed.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"", "tavo-record: Cannot import standard input: "},
        {"{\"SpriteSet\": 1}", "tavo-record: Cannot import standard input as a PROJ record: "},
    };
    for (const auto& [document, start] : rows) {
        SCOPED_TRACE(document);
        const ToolResult r = runTool({"import", "proj", "-", path}, "", dir.file("doc.json", bytesOf(document)));
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.starts_with(start)) << r.err;
        // Both rows use the same file, and it must still hold its first bytes after each refusal.
        EXPECT_EQ(contents(path), record);
    }
}

// Whatever the parser itself refuses is said on one line that names the program and the
// help to read.
TEST(CliCommandLineTest, UsageErrorsNameTheProgramAndTheHelpToRead) {
    // Each row leaves out the next argument its command needs, and the help named in the message
    // is that command's own, not the program's.
    const std::vector<std::pair<std::vector<std::string>, std::string>> rows = {
        {{"show"}, "tavo-record: KIND is required (see tavo-record show --help)\n"},
        {{"show", "mons"}, "tavo-record: FILE or --files-from is required (see tavo-record show --help)\n"},
        {{"diff", "proj", "A"}, "tavo-record: B is required (see tavo-record diff --help)\n"},
    };
    for (const auto& [args, message] : rows) {
        SCOPED_TRACE(message);
        const ToolResult r = runTool(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, message);
    }
    // For a KIND that does not exist only the status, the program's name and the single line are
    // fixed; the rest of the wording is free to change.
    const ToolResult wrongKind = runTool({"show", "unit", "A.MONS"});
    EXPECT_EQ(wrongKind.status, 2);
    EXPECT_TRUE(wrongKind.err.starts_with("tavo-record: ")) << wrongKind.err;
    EXPECT_EQ(linesOf(wrongKind.err).size(), 1u) << wrongKind.err;
}

}  // namespace
}  // namespace tavo::testing

// --files-from: show, table, set and patch take the names of their files from a list, after
// any FILE arguments: one a line (LF or CR LF), or each ended by a NUL byte with -0 (as find
// -print0 writes them), from a file or, for "-", standard input. A list that names no file
// on a line, or that cannot be read, is refused before any file is touched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/ToolRun.h"

namespace tavo::testing {
namespace {

constexpr std::size_t kHealth = 360;  // the offset of a MONS record's Health byte

class CliFilesFromTest : public ::testing::Test {
protected:
    std::string file(const std::string& name, const Bytes& content) const {
        return agedFile(dir_.file(name, content));
    }
    std::string list(const std::string& text) const { return dir_.file("names.list", bytesOf(text)); }

    // The names as they stand in a list, each followed by `end`.
    static std::string joined(const std::vector<std::string>& names, const std::string& end) {
        std::string text;
        for (const std::string& name : names) text += name + end;
        return text;
    }

    TempFolder dir_;
    // The program runs in the folder of the files, so that the list names them by their names.
    const RunIn here_{dir_.path().string()};
};

// Two hundred names in each form of list, among them names that a shell or the option parser
// would take otherwise (a space, a leading dash, an accent): each command works on the same
// files, in the same order, as with every name on its command line.
TEST_F(CliFilesFromTest, ShowTableAndSetTakeTheNamesOfAList) {
    std::vector<std::string> names = {"-dash.mons", "with space.mons", "caf\xc3\xa9.mons"};
    for (unsigned i = 0; names.size() < 200; ++i) {
        const std::string number = std::to_string(i);
        names.push_back("u" + number + ".mons");
    }
    for (std::size_t i = 0; i < names.size(); ++i)
        file(names[i], randomBytes(576, 200 + static_cast<unsigned>(i)));
    // The first name is a FILE argument; the list holds the others, which come after it.
    const std::vector<std::string> listed(names.begin() + 1, names.end());
    // What a command prints with every name on its command line.
    const auto byArguments = [&](const std::string& command) {
        std::vector<std::string> args = {command, "mons", "--"};
        args.insert(args.end(), names.begin(), names.end());
        const ToolResult r = runTool(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    };
    const std::string shown = byArguments("show");
    ASSERT_NE(shown.find("==> u196.mons <=="), std::string::npos);

    struct Form {
        const char* what;
        std::string list;
        std::vector<std::string> options;
        bool onInput = false;
    };
    const std::string nul(1, '\0');
    const std::string lines = joined(listed, "\n");
    const std::vector<Form> forms = {
        {"LF", lines, {"--files-from", "names.list"}},
        {"LF, the last name without it", lines.substr(0, lines.size() - 1), {"--files-from=names.list"}},
        {"CR LF", joined(listed, "\r\n"), {"--files-from", "names.list"}},
        {"NUL", joined(listed, nul), {"-0", "--files-from", "names.list"}},
        {"NUL, the long option", joined(listed, nul), {"--files-from", "names.list", "--null"}},
        {"LF on standard input", lines, {"--files-from", "-"}, true},
        {"NUL on standard input", joined(listed, nul), {"--files-from", "-", "-0"}, true},
    };
    // Writes the list's file; what standard input reads, for the forms that read it from there.
    const auto given = [&](const Form& form) {
        const std::string path = list(form.list);
        return form.onInput ? path : std::string();
    };
    // show in every form, table in one: the list is read in one place for both.
    const auto listing = [&](const std::string& command, const Form& form) {
        std::vector<std::string> args = {command, "mons"};
        args.insert(args.end(), form.options.begin(), form.options.end());
        args.insert(args.end(), {"--", names.front()});
        const ToolResult r = runTool(args, "", given(form));
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.what);
        EXPECT_TRUE(listing("show", form) == shown) << "show prints otherwise";
    }
    EXPECT_TRUE(listing("table", forms.front()) == byArguments("table")) << "table prints otherwise";
    // set takes --files-from before its --, and with it needs no -- at all: every other form
    // leaves the first file out, which keeps the Health of the form before.
    std::uint8_t health = 10;
    for (const Form& form : forms) {
        SCOPED_TRACE(form.what);
        const std::string input = given(form);
        const bool dashes = ++health % 2 == 1;
        std::vector<std::string> args = {"set", "mons", "Health=" + std::to_string(health)};
        args.insert(args.end(), form.options.begin(), form.options.end());
        if (dashes) args.insert(args.end(), {"--", names.front()});
        const ToolResult r = runTool(args, "", input);
        EXPECT_EQ(r.status, 0) << r.err;
        for (std::size_t i = 1; i < names.size(); ++i)
            ASSERT_EQ(contents(dir_.pathTo(names[i]))[kHealth], health) << names[i];
        EXPECT_EQ(contents(dir_.pathTo(names.front()))[kHealth], dashes ? health : health - 1);
    }
}

TEST_F(CliFilesFromTest, PatchTakesItsFilesFromStandardInputAndItsPatchFromAFile) {
    const Bytes old = patched(randomBytes(576, 300), kHealth, {100});
    const std::string a = file("a.mons", old), b = file("b.mons", old);
    const std::string wanted = file("wanted.mons", patched(old, kHealth, {120}));
    const ToolResult diff = runTool({"diff", "--patch", "mons", a, wanted});
    ASSERT_EQ(diff.status, 1) << diff.err;
    const std::string patch = dir_.file("health.json", bytesOf(diff.out));
    const std::string names = list("a.mons\nb.mons\n");

    const ToolResult both = runTool({"patch", "mons", "-", "--files-from", "-"}, "", patch);
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.err.find("both the patch and --files-from from standard input"), std::string::npos)
        << both.err;
    EXPECT_EQ(contents(a), old);

    const ToolResult r = runTool({"patch", "mons", patch, "--files-from", "-"}, "", names);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(contents(a), contents(wanted));
    EXPECT_EQ(contents(b), contents(wanted));
}

// Each refusal names the list and the line or name at fault, and nothing is written.
TEST_F(CliFilesFromTest, AListThatNamesNoFileOnALineIsRefused) {
    const std::string a = file("a.mons", randomBytes(576, 310));
    const std::string b = file("b.mons", randomBytes(576, 311));
    const Snapshot beforeA = snapshot(a), beforeB = snapshot(b);
    struct Refusal {
        const char* what;
        std::string list;
        std::vector<std::string> options;
        int status;
        std::string said;
    };
    const std::string from = "--files-from \"names.list\": ";
    const std::string longName(200000, 'x');
    const std::vector<Refusal> refusals = {
        {"an empty line", "a.mons\n\nb.mons\n", {"--files-from", "names.list"}, 2,
         from + "line 2 is empty, and names no file."},
        {"an empty last line", "a.mons\r\nb.mons\r\n\r\n", {"--files-from", "names.list"}, 2,
         from + "line 3 is empty, and names no file."},
        {"an empty name", std::string("a.mons\0\0b.mons\0", 15), {"-0", "--files-from", "names.list"}, 2,
         from + "name 2 is empty, and names no file."},
        {"a NUL in a line", std::string("b.mons\na.mons\0x\n", 16), {"--files-from", "names.list"}, 2,
         from + "line 2 holds a NUL byte, which no file name holds."},
        {"a name beyond any path", "a.mons\n" + longName + "\n", {"--files-from", "names.list"}, 2,
         from + "line 2 is longer than 131072 bytes"},
        {"a list that is not there", "", {"--files-from", "missing.list"}, 3,
         "Cannot read \"missing.list\": "},
        {"-0 without a list", "", {"-0", "--", "a.mons"}, 2, "--null requires --files-from"},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.what);
        list(c.list);
        for (const std::string command : {"show", "set"}) {
            std::vector<std::string> args = {command, "mons"};
            if (command == "set") args.push_back("Health=1");
            args.insert(args.end(), c.options.begin(), c.options.end());
            const ToolResult r = runTool(args);
            EXPECT_EQ(r.status, c.status) << command;
            EXPECT_NE(r.err.find("tavo-record: " + c.said), std::string::npos) << command << ": " << r.err;
            EXPECT_EQ(r.out, "") << command;
            EXPECT_EQ(snapshot(a), beforeA);
            EXPECT_EQ(snapshot(b), beforeB);
        }
    }
}

}  // namespace
}  // namespace tavo::testing

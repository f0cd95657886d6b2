// File name patterns on Windows, where the shell leaves them to the program: show and set
// expand `*` and `?` themselves, in any part of the path, without regard to letter case.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/ToolRun.h"

namespace tavo::testing {
namespace {

// The files a show printed, in its order, from its headings.
std::vector<std::string> shownFiles(const std::string& out) {
    std::vector<std::string> files;
    for (const std::string& line : linesOf(out))
        if (line.starts_with("==> ") && line.ends_with(" <=="))
            files.push_back(line.substr(4, line.size() - 8));
    return files;
}

class CliFilePatternTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(dir_.path() / "sub1");
        std::filesystem::create_directory(dir_.path() / "sub2");
        for (const char* name : {"a.MONS", "b.mons", "[x].MONS", "\xc3\x84.MONS", "\xc3\xb6lf.MONS", "c.PROJ",
                                 "sub1\\d.MONS", "sub2\\e.MONS", "sub2\\f.txt"})
            dir_.file(name, randomBytes(576, ++seed_));
    }
    std::string in(const std::string& name) const { return dir_.pathTo(name); }

    TempFolder dir_;
    unsigned seed_ = 0;
};

// A pattern shows exactly what naming its files, sorted, would show.
TEST_F(CliFilePatternTest, ShowExpandsPatternsSortedAndWithoutRegardToCase) {
    struct Case {
        std::vector<std::string> args;   // names in the folder
        std::vector<std::string> shown;  // the files they stand for, in order
    };
    const std::vector<Case> cases = {
        {{"*.MONS"}, {"[x].MONS", "a.MONS", "b.mons", "\xc3\x84.MONS", "\xc3\xb6lf.MONS"}},
        {{"?.mons"}, {"a.MONS", "b.mons", "\xc3\x84.MONS"}},
        {{"\xc3\x96*"}, {"\xc3\xb6lf.MONS"}},  // Ö matches ö
        {{"sub?\\*.MONS"}, {"sub1\\d.MONS", "sub2\\e.MONS"}},
        {{"sub*/e.*"}, {"sub2/e.MONS"}},  // the separators as written
        {{"b.mons", "[x].MONS", "a*"}, {"b.mons", "[x].MONS", "a.MONS"}},  // brackets are no pattern
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        std::vector<std::string> args = {"show", "mons"};
        std::vector<std::string> named = {"show", "mons"};
        for (const std::string& a : c.args)
            args.push_back(in(a));
        for (const std::string& s : c.shown)
            named.push_back(in(s));
        const ToolResult r = runTool(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, runTool(named).out);
        if (c.shown.size() > 1) {
            EXPECT_EQ(shownFiles(r.out), std::vector<std::string>(named.begin() + 2, named.end()));
        }
    }
}

// A pattern that matches nothing stays as it is, so that the message names it, and the
// other files are still shown.
TEST_F(CliFilePatternTest, APatternThatMatchesNothingIsNamed) {
    const std::string pattern = in("none*.MONS");
    const ToolResult r = runTool({"show", "mons", pattern, in("a.MONS"), in("b.mons")});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("Cannot read \"" + pattern), std::string::npos) << r.err;
    EXPECT_EQ(shownFiles(r.out), (std::vector<std::string>{in("a.MONS"), in("b.mons")}));
}

// A pattern's files come in the order Explorer lists them: numbers by their value, letter
// case aside, names beyond ASCII after the ASCII ones; so does table's.
TEST(CliFilePatternOrder, FilesComeAsFileManagersListThem) {
    const std::vector<std::string> listed = {"Einheit 2.MONS", "einheit 3.MONS", "Einheit 10.MONS", "Zwerg.MONS",
                                             "\xc3\x84pfel.MONS", "\xc3\xbc" "ber.MONS"};
    TempFolder dir;
    for (std::size_t i = listed.size(); i-- > 0;) dir.file(listed[i], randomBytes(576, static_cast<unsigned>(i)));
    std::vector<std::string> expected;
    for (const std::string& name : listed) expected.push_back(dir.pathTo(name));
    const ToolResult shown = runTool({"show", "mons", dir.pathTo("*.MONS")});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shownFiles(shown.out), expected);
    const ToolResult table = runTool({"table", "mons", dir.pathTo("*.MONS")});
    ASSERT_EQ(table.status, 0) << table.err;
    std::vector<std::string> rows;
    for (const std::string& row : linesOf(table.out)) rows.push_back(row.substr(0, row.find(',')));
    rows.erase(rows.begin());  // the header
    for (std::string& name : expected)
        for (char& c : name)
            if (c == '\\') c = '/';  // as table names every file
    EXPECT_EQ(rows, expected);
}

// set writes every file that its patterns name, and no other.
TEST_F(CliFilePatternTest, SetWritesEveryFileThePatternsName) {
    const std::vector<std::string> others = {"[x].MONS", "\xc3\xb6lf.MONS", "c.PROJ", "sub2\\f.txt"};
    std::vector<Bytes> before;
    for (const std::string& name : others)
        before.push_back(contents(in(name)));
    const ToolResult r = runTool({"set", "mons", "Health=7", "--", in("sub?\\*.MONS"), in("?.MONS")});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"a.MONS", "b.mons", "\xc3\x84.MONS", "sub1\\d.MONS", "sub2\\e.MONS"}) {
        const ToolResult shown = runTool({"show", "mons", in(name)});
        EXPECT_NE(shown.out.find("\nHealth = 7\n"), std::string::npos) << name;
    }
    for (std::size_t i = 0; i < others.size(); ++i)
        EXPECT_EQ(contents(in(others[i])), before[i]) << others[i];
}

}  // namespace
}  // namespace tavo::testing

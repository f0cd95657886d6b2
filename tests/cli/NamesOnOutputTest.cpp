// File names reach standard output only escaped, as every message escapes them: a name that
// holds the bytes of a terminal's control sequences (ESC, BEL, C1's CSI as a character or as a
// lone byte) cannot drive the terminal that shows show's headers or a dry run's lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/ToolRun.h"

namespace tavo::testing {
namespace {

// The names, each with how standard output must show it.
struct Name {
    std::string file;
    std::string shown;
};
// Windows takes neither C0 controls nor bytes outside UTF-8 in a name; C1 it takes.
const std::vector<Name> kNames = {
#ifndef _WIN32
    {"a\x1b]0;owned\x07.MONS", "a\\u001B]0;owned\\u0007.MONS"},
    {"c\x9b" "2J.MONS", "c\\x9B2J.MONS"},
#endif
    {"b\xc2\x9b" "31m.MONS", "b\\u009B31m.MONS"},
    {"d\xc2\x85.MONS", "d\\u0085.MONS"},
};

// Of names escaped and values of letters, standard output holds printable ASCII and line
// ends only: no byte of a control sequence (C0, DEL, C1 as UTF-8 or as a lone byte).
void expectNoControls(const std::string& out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << "byte " << int(c) << " at " << i << " of:\n" << out;
    }
}

TEST(CliNamesOnOutputTest, HeadersAndDryRunLinesShowNamesEscaped) {
    TempFolder dir;
    const RunIn inDir(dir.path().string());
    // Records of letters only, so that no value shown holds a control byte of its own.
    const Bytes letters(576, 'A');
    std::vector<std::string> files;
    for (const Name& name : kNames) files.push_back(dir.file(name.file, letters).substr(dir.path().string().size() + 1));
    ASSERT_EQ(files[0], kNames[0].file);

    std::vector<std::string> show = {"show", "mons"}, set = {"set", "--dry-run", "mons", "Health=1", "--"};
    show.insert(show.end(), files.begin(), files.end());
    set.insert(set.end(), files.begin(), files.end());
    writeFile(dir.pathTo("p.json"), bytesOf(R"({"kind": "mons", "changes": {"Health": {"from": 65, "to": 2}}})"));
    std::vector<std::string> patch = {"patch", "--dry-run", "mons", "p.json"};
    patch.insert(patch.end(), files.begin(), files.end());
    const std::vector<std::vector<std::string>> withHeaders = {show, set, patch};
    for (const std::vector<std::string>& args : withHeaders) {
        SCOPED_TRACE(args[0]);
        const ToolResult r = runTool(args);
        EXPECT_EQ(r.status, 0) << r.err;
        expectNoControls(r.out);
        for (const Name& name : kNames)
            EXPECT_NE(r.out.find("==> " + name.shown + " <==\n"), std::string::npos) << r.out;
    }

    std::string table = "File,Health\n";
    for (const std::string& file : files) table += "\"" + file + "\",3\n";
    writeFile(dir.pathTo("t.csv"), bytesOf(table));
    const ToolResult dry = runTool({"apply-table", "--dry-run", "mons", "t.csv"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    expectNoControls(dry.out);
    for (const Name& name : kNames)
        EXPECT_NE(dry.out.find(name.shown + ": Health: 65 -> 3\n"), std::string::npos) << dry.out;
}

}  // namespace
}  // namespace tavo::testing

// table and apply-table, run as a user runs them: the CSV of known records, a table that
// comes back unchanged writes nothing, a changed cell changes exactly its field, a table as
// spreadsheets save it is understood, and a bad cell is named and writes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "tests/cli/ToolRun.h"

namespace tavo::testing {
namespace {

namespace fs = std::filesystem;

// U+2400 (NUL), U+240D (CR), U+240A (LF) and U+2421 (DEL) pictures, and é, in UTF-8.
const std::string kNul = "\xe2\x90\x80";
const std::string kCr = "\xe2\x90\x8d";
const std::string kLf = "\xe2\x90\x8a";
const std::string kDel = "\xe2\x90\xa1";
const std::string kEAcute = "\xc3\xa9";

// A row again from its cells.
std::string joined(const std::vector<std::string>& cells) {
    std::string row = cells.front();
    for (std::size_t i = 1; i < cells.size(); ++i)
        row += "," + cells[i];
    return row;
}

// How table names the file at `path`: with / between its folders on every system, Windows too.
std::string tabled(std::string path) {
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '\\', '/');
#endif
    return path;
}

class CliTableTest : public ::testing::Test {
protected:
    // A file whose modification time lies in the past, so that any write would show.
    std::string file(const std::string& name, const Bytes& content) const {
        return agedFile(dir_.file(name, content));
    }
    std::string path(const std::string& name) const { return (dir_.path() / name).string(); }
    std::string text(const std::string& name, const std::string& content) const {
        return dir_.file(name, bytesOf(content));
    }

    TempFolder dir_;
    // The program runs in the folder of the files, as a user runs it in the game's folder, so
    // that the File cells name them relative to it.
    const RunIn here_{dir_.path().string()};
};

// Opaque fields as 0x and their hexadecimal, which no spreadsheet reads as a number.
TEST_F(CliTableTest, TableQuotesTextsAndWritesNumbersBareAndOpaqueFieldsAfter0x) {
    Bytes proj(256, 0);
    proj = patched(proj, 0, randomBytes(64, 1));
    proj = patched(proj, 68, bytesOf(" ab "));
    proj = patched(proj, 80, bytesOf("a,b\""));
    proj = patched(proj, 84, {0x00, 0x0d, 0x0a, 0x7f});
    proj = patched(proj, 92, {'T', 0xe9, 'S', 'T'});
    proj = patched(proj, 106, {0, 255, 3, 4});
    proj = patched(proj, 188, {9});
    const std::string plain = file("plain.proj", proj);
    const std::string comma = file("x,y z.proj", proj);
    const std::string cells = "\" ab \",\"a,b\"\"\",\"" + kNul + kCr + kLf + kDel + "\",\"T" + kEAcute +
                              "ST\",0,255,3,4,\"" + kNul + kNul + kNul + kNul + "\",0,0,0,0,0,9\r\n";

    const ToolResult shown = runTool({"table", "proj", plain, comma});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out,
              "File,Sprite,DetEff,Effect,Type,Chance1,Chance2,Wait1,Wait2,Fail,DamType,DamType2,Damage,"
              "Damage2,Shape,Radius\r\n" +
                  tabled(plain) + "," + cells + "\"" + tabled(comma) + "\"," + cells);

    const ToolResult all = runTool({"table", "--all", "proj", plain});
    ASSERT_EQ(all.status, 0) << all.err;
    const auto zeros = [](std::size_t digits) { return "0x" + std::string(digits, '0'); };
    EXPECT_EQ(all.out,
              "File,Raw000,Raw064,Sprite,Raw072,DetEff,Effect,Raw088,Type,Raw096,Chance1,Chance2,Wait1,Wait2,"
              "Raw110,Fail,Raw164,DamType,DamType2,Damage,Damage2,Shape,Raw180,Radius,Raw189\r\n" +
                  tabled(plain) + ",0x" + hexOf(proj, 0, 64) + "," + zeros(8) + ",\" ab \"," + zeros(16) +
                  ",\"a,b\"\"\",\"" + kNul + kCr + kLf + kDel + "\"," + zeros(8) + ",\"T" + kEAcute + "ST\"," +
                  zeros(20) + ",0,255,3,4," + zeros(100) + ",\"" + kNul + kNul + kNul + kNul + "\"," + zeros(22) +
                  ",0,0,0,0,0," + zeros(16) + ",9," + zeros(134) + "\r\n");
}

TEST_F(CliTableTest, TableGoesOnAfterAFileThatCannotBeRead) {
    const std::string good = file("good.mons", randomBytes(576, 2));
    const std::string shortFile = file("short.mons", randomBytes(100, 3));
    const ToolResult r = runTool({"table", "mons", shortFile, good});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("\"" + shortFile + "\""), std::string::npos) << r.err;
    const std::vector<std::string> rows = linesOf(r.out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[1].starts_with(tabled(good) + ",")) << rows[1];
}

TEST_F(CliTableTest, AnUnchangedTableWritesNothing) {
    unsigned seed = 10;
    for (const Kind& kind : kKinds) {
        std::vector<std::string> files;
        for (int i = 0; i < 5; ++i)
            files.push_back(
                file(kind.name + std::to_string(i) + "." + kind.name, randomBytes(kind.size + 40 * i, ++seed)));
        std::vector<Snapshot> before;
        for (const std::string& f : files)
            before.push_back(snapshot(f));
        for (const bool all : {false, true}) {
            SCOPED_TRACE(kind.name + (all ? " --all" : ""));
            std::vector<std::string> args = {"table", kind.name};
            if (all) args.push_back("--all");
            args.insert(args.end(), files.begin(), files.end());
            const ToolResult shown = runTool(args);
            ASSERT_EQ(shown.status, 0) << shown.err;
            const ToolResult applied = runTool({"apply-table", kind.name, text("t.csv", shown.out)});
            EXPECT_EQ(applied.status, 0) << applied.err;
            EXPECT_EQ(applied.out, "");
            for (std::size_t i = 0; i < files.size(); ++i)
                EXPECT_EQ(snapshot(files[i]), before[i]) << files[i];
        }
    }
}

// One changed cell, and the bytes it must put into the record.
struct CellCase {
    std::string kind;
    std::size_t size;
    std::string column;
    std::string cell;
    std::size_t offset;
    Bytes bytes;
};

TEST_F(CliTableTest, OneChangedCellChangesExactlyThatFieldOfThatFile) {
    const std::vector<CellCase> cases = {
        {"mons", 576, "Health", "7", 360, {7}},
        {"mons", 576, "Name", "\"W,Z \"", 380, bytesOf("W,Z ")},
        {"proj", 256, "Sprite", "\"" + kNul + "XY \"", 68, {0, 'X', 'Y', ' '}},
        {"prgr", 576, "Spawn3.FirstNum", "200", 96 + 64 + 9, {200}},
        {"prgr", 576, "Spawn3.Raw22", "0x00112233445566778899", 96 + 64 + 22,
         {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99}},
        // Bare hexadecimal, as tables before 0x were written, where no spreadsheet reads a number.
        {"prgr", 576, "Spawn3.Raw22", "aabbccddeeff00112233", 96 + 64 + 22,
         {0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff, 0x00, 0x11, 0x22, 0x33}},
    };
    unsigned seed = 30;
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.kind + " " + c.column);
        const std::vector<std::string> files = {file("a." + c.kind, randomBytes(c.size + 9, ++seed)),
                                                file("b." + c.kind, randomBytes(c.size, ++seed)),
                                                file("c." + c.kind, randomBytes(c.size + 1, ++seed))};
        const std::vector<Snapshot> before = {snapshot(files[0]), snapshot(files[1]), snapshot(files[2])};
        const ToolResult shown = runTool({"table", "--all", c.kind, files[0], files[1], files[2]});
        ASSERT_EQ(shown.status, 0) << shown.err;

        // The row of b with the cell of the column replaced, the rest as table wrote it.
        std::vector<std::string> rows = linesOf(shown.out);
        const std::vector<std::string> header = cellsOfRow(rows[0]);
        std::vector<std::string> row = cellsOfRow(rows[2]);
        const auto column = std::find(header.begin(), header.end(), c.column) - header.begin();
        ASSERT_LT(static_cast<std::size_t>(column), header.size());
        row[static_cast<std::size_t>(column)] = c.cell;
        rows[2] = joined(row);
        std::string table;
        for (const std::string& line : rows)
            table += line + "\n";

        const ToolResult applied = runTool({"apply-table", c.kind, text("t.csv", table)});
        ASSERT_EQ(applied.status, 0) << applied.err;
        EXPECT_EQ(snapshot(files[0]), before[0]);
        EXPECT_EQ(snapshot(files[2]), before[2]);
        EXPECT_EQ(contents(files[1]), patched(before[1].bytes, c.offset, c.bytes));
    }
}

TEST_F(CliTableTest, ATableAsSpreadsheetsSaveItIsApplied) {
    // A byte-order mark, columns reordered and left out, bare and quoted cells, paths taken
    // from the current folder, and an empty line at the end; with either line end.
    fs::create_directory(path("sub"));
    for (const std::string eol : {"\r\n", "\n"}) {
        SCOPED_TRACE(eol == "\n" ? "LF" : "CRLF");
        const Bytes a = randomBytes(576, 40);
        const Bytes b = randomBytes(600, 41);
        const std::string fa = file("a.mons", a);
        const std::string fb = file("sub/b.mons", b);
        const std::string table = text("units.csv", "\xEF\xBB\xBFHealth,Name,File" + eol + "120,ABCD,a.mons" +
                                                        eol + "\"7\",\"W,\"\"Z\",\"sub/b.mons\"" + eol + eol);
        const ToolResult r = runTool({"apply-table", "mons", table});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(contents(fa), patched(patched(a, 360, {120}), 380, bytesOf("ABCD")));
        EXPECT_EQ(contents(fb), patched(patched(b, 360, {7}), 380, bytesOf("W,\"Z")));
    }
}

// What a table from anywhere may hold: a refused cell comes back escaped and cut short, never
// as the raw control bytes or the whole of a huge cell; a table whose last row ends in a CR
// alone, as old spreadsheets wrote it, is read like any other.
TEST_F(CliTableTest, AHostileCellIsShownEscapedAndALoneCrEndsTheLastRow) {
    const Bytes a = randomBytes(576, 43);
    const std::string fa = file("a.mons", a);
    const std::string escaped =
        text("escaped.csv", "File,Health\na.mons,\"1\x1b[31m\r\n" + std::string(500, '9') + "\"\n");
    const ToolResult bad = runTool({"apply-table", "mons", escaped});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("\"1\\u001B[31m\\r\\n999"), std::string::npos) << bad.err;
    EXPECT_EQ(bad.err.find('\x1b'), std::string::npos);
    EXPECT_EQ(bad.err.find(std::string(100, '9')), std::string::npos) << "the whole cell was repeated";
    EXPECT_EQ(contents(fa), a);

    const std::string lone = text("lone.csv", "File,Health\r\na.mons,5\r");
    const ToolResult r = runTool({"apply-table", "mons", lone});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(contents(fa), patched(a, 360, {5}));
}

TEST_F(CliTableTest, StandardInputTakesPathsFromTheCurrentFolder) {
    const Bytes a = randomBytes(256, 42);
    const std::string fa = file("a.proj", a);
    const std::string input = text("input.csv", "File,Radius\n" + fa + ",5\n");
    const ToolResult r = runTool({"apply-table", "proj", "-"}, "", input);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(contents(fa), patched(a, 188, {5}));
}

TEST_F(CliTableTest, DryRunListsEachChangeWithItsFileAndWritesNothing) {
    const Bytes a = patched(patched(randomBytes(576, 43), 360, {100}), 380, bytesOf("ABCD"));
    const std::string fa = file("a.mons", a);
    const Snapshot before = snapshot(fa);
    const std::string table = text("t.csv", "File,Health,Name\r\na.mons,120,ABCD\r\n");
    const ToolResult r = runTool({"apply-table", "--dry-run", "mons", table});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "a.mons: Health: 100 -> 120\n");
    EXPECT_EQ(snapshot(fa), before);
}

// A table with one fault, and what the message must name.
struct BadTable {
    std::string what;
    std::string table;  // rows after the header "File,Health,Name"
    std::vector<std::string> named;
    int status = 2;  // 3 where a file cannot be read
};

TEST_F(CliTableTest, ABadCellIsNamedAndNothingIsWritten) {
    const std::string a = file("a.mons", randomBytes(576, 50));
    const std::string b = file("b.mons", randomBytes(576, 51));
    const std::string good = "a.mons,1,AAAA\n";
    const std::vector<BadTable> cases = {
        {"a number too large",
         good + "b.mons,256,BBBB\n",
         {"row 3", "column Health", "\"b.mons\"", "\"256\"", "0 to 255"}},
        {"an empty number", good + "b.mons,,BBBB\n", {"row 3", "column Health", "\"b.mons\"", "\"\""}},
        {"a character outside the map", good + "b.mons,2,\xe2\x98\x83\n", {"row 3", "column Name", "\"b.mons\""}},
        {"a file that does not exist", good + "c.mons,2,CCCC\n", {"row 3", "column File", "\"c.mons\""}, 3},
        {"a bad cell of a file that does not exist", good + "c.mons,300,CCCC\n", {"column Health", "column File"},
         3},
        {"the same file twice", good + "./a.mons,2,DDDD\n", {"row 3", "column File", "row 2"}},
        {"a row without a file", good + ",2,DDDD\n", {"row 3", "column File"}},
        {"a row of too few cells", good + "b.mons,2\n", {"row 3", "2 cells", "3"}},
        {"an unclosed quote", good + "b.mons,2,\"BB\n", {"row 3", "never closes"}},
        // The system would take the name only up to the NUL, which names a.mons.
        {"a file name that holds a NUL", good + std::string("a.mons\0x,2,EEEE\n", 17),
         {"row 3", "column File", "NUL"}},
        {"a row of more cells than any table has", good + "b.mons" + std::string(100, ',') + "\n",
         {"row 3", "more than"}},
    };
    const std::vector<BadTable> headers = {
        {"an unknown column", "File,Helth\na.mons,1\n", {"row 1", "column 2", "\"Helth\""}},
        {"a repeated column", "File,Health,Health\na.mons,1,2\n", {"row 1", "column 3", "column 2"}},
        {"no File column", "Health\n1\n", {"File"}},
    };
    const Snapshot beforeA = snapshot(a), beforeB = snapshot(b);
    for (const bool header : {false, true}) {
        for (const BadTable& c : header ? headers : cases) {
            SCOPED_TRACE(c.what);
            const std::string table = text("t.csv", (header ? "" : "File,Health,Name\n") + c.table);
            const ToolResult r = runTool({"apply-table", "mons", table});
            EXPECT_EQ(r.status, c.status);
            EXPECT_NE(r.err.find("\"" + table + "\""), std::string::npos) << r.err;
            for (const std::string& part : c.named)
                EXPECT_NE(r.err.find(part), std::string::npos) << part << " in " << r.err;
            EXPECT_NE(r.err.find("Nothing was written."), std::string::npos) << r.err;
            EXPECT_EQ(snapshot(a), beforeA);
            EXPECT_EQ(snapshot(b), beforeB);
        }
    }
}

// A spreadsheet runs a cell that begins with =, +, - or @ as a formula, quoted or not, so
// table writes such a name as ./NAME, which apply-table takes for the same file.
TEST_F(CliTableTest, ANameThatASpreadsheetWouldRunIsWrittenAsAPathThatNamesTheSameFile) {
#ifdef _WIN32
    const std::string formula = "=HYPERLINK(1,2).mons";  // Windows names hold no double quote
#else
    const std::string formula = "=HYPERLINK(\"http:x\",\"y\").mons";
#endif
    for (const std::string& name : {formula, std::string("+1.mons"), std::string("-x.mons"),
                                    std::string("@sum.mons")}) {
        SCOPED_TRACE(name);
        const Bytes record = randomBytes(576, 60);
        file(name, record);
        const ToolResult shown = runTool({"table", "mons", "--", name});
        ASSERT_EQ(shown.status, 0) << shown.err;
        std::string row = linesOf(shown.out).at(1);
        if (row.ends_with('\r')) row.pop_back();
        EXPECT_LE(row.find("./" + name.substr(0, 1)), 1u) << row;
        const std::string edited = text("t.csv", shown.out.substr(0, shown.out.find("\r\n") + 2) +
                                                     std::regex_replace(row, std::regex(",[0-9]+$"), ",9") + "\r\n");
        const ToolResult r = runTool({"apply-table", "mons", edited});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(contents(path(name)), patched(record, 479, {9})) << "the Cost of the same file";
    }
}

}  // namespace
}  // namespace tavo::testing

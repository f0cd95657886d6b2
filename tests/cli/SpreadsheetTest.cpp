// Tables and documents as the programs that modders use have saved them (made by
// tests/cli/spreadsheets/make-fixtures with LibreOffice Calc, pandas and iconv;
// SpreadsheetRoundTripTest.cpp has those programs save tables during the test): what a
// spreadsheet bent is refused with a message that says why and writes nothing, and what it
// kept as it was comes back without a changed byte.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/ToolRun.h"

namespace tavo::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(TAVO_SPREADSHEET_FIXTURES);

std::string textOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The fixtures' units in a folder of their own, where the tables name them as units/NAME.
class CliSpreadsheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(kFixtures / "units", dir_.path() / "units");
        for (const auto& entry : fs::directory_iterator(dir_.path() / "units"))
            before_.emplace_back(entry.path().string(), contents(entry.path().string()));
    }
    std::string fixture(const std::string& name) const {
        const fs::path copy = dir_.path() / name;
        fs::copy_file(kFixtures / name, copy);
        return copy.string();
    }
    void expectUnitsUnchanged() const {
        for (const auto& [path, bytes] : before_) EXPECT_EQ(contents(path), bytes) << path;
    }

    TempFolder dir_;
    const RunIn here_{dir_.path().string()};
    std::vector<std::pair<std::string, Bytes>> before_;
};

TEST_F(CliSpreadsheetTest, ATableThatASpreadsheetBentIsRefusedAndWritesNothing) {
    struct Case {
        const char* table;
        std::vector<std::string> named;  // what the messages must say
        std::vector<std::string> unsaid;  // and must not
    };
    const Case cases[] = {
        // Calc's standard import made numbers, dates, percentages and formulas of the texts:
        // each is named as the rewrite it is, and --pad, which would write 12 as "12  ", is not
        // offered for any.
        {"calc-standard.csv",
         {"column SpriteSet (\"units/knight.MONS\"): \"12\" is the field's \"0012\" read as a number",
          "column PCode (\"units/knight.MONS\"): \"1.00E+03\" is the field's \"1E3 \" read as a number",
          "column SCode (\"units/knight.MONS\"): \"12\" is the field's \"  12\" read as a number",
          "column Splat (\"units/knight.MONS\"): \"01/02/", "\"1/2 \" read as a date or time",
          "column Hit (\"units/knight.MONS\"): \"50.00%\" is the field's \"50% \" read as a number",
          "column Death (\"units/knight.MONS\"): \"TRUE\" is the field's \"true\" read as a truth value",
          "column Name (\"units/knight.MONS\"): \"2\" is what a spreadsheet made of the field's \"=1+1\" by "
          "running it as a formula",
          "column Flavor (\"units/knight.MONS\"): \"7\" is the field's \"007 \" read as a number",
          "column Flavor (\"units/orc.MONS\"): \"1\" is the field's \"+1  \" read as a number",
          "import the columns as Text"},
         {"--pad", " characters"}},
        // Saved in Windows-1252: é is one byte that UTF-8 has not, and ␀ became ?.
        {"calc-windows-1252.csv", {"is not UTF-8", "save it as UTF-8"}, {}},
        // pandas took #N/A for a missing value and 007 for a number.
        {"pandas.csv",
         {"column Spelling (\"units/knight.MONS\"): an empty cell is the field's \"#N/A\" read as a missing value",
          "column Flavor (\"units/knight.MONS\"): \"7\" is the field's \"007 \" read as a number"},
         {"--pad"}},
        // UTF-16, as Notepad's "Unicode" and PowerShell 5.1 save text.
        {"table-utf16.csv", {"is UTF-16", "save it as UTF-8"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const ToolResult r = runTool({"apply-table", "mons", fixture(c.table)});
        EXPECT_EQ(r.status, 2) << r.err;
        for (const std::string& part : c.named) EXPECT_NE(r.err.find(part), std::string::npos) << part << " in " << r.err;
        for (const std::string& part : c.unsaid) EXPECT_EQ(r.err.find(part), std::string::npos) << part << " in " << r.err;
        EXPECT_NE(r.err.find("Nothing was written."), std::string::npos) << r.err;
        expectUnitsUnchanged();
    }
}

TEST_F(CliSpreadsheetTest, ATableImportedAsTextComesBackWithoutAChangedByte) {
    for (const char* table : {"calc-text.csv", "table.csv"}) {
        SCOPED_TRACE(table);
        const ToolResult dry = runTool({"apply-table", "--dry-run", "mons", fixture(table)});
        EXPECT_EQ(dry.status, 0) << dry.err;
        EXPECT_EQ(dry.out, "") << "no change to list";
        const ToolResult r = runTool({"apply-table", "mons", table});
        EXPECT_EQ(r.status, 0) << r.err;
        expectUnitsUnchanged();
    }
}

TEST_F(CliSpreadsheetTest, PadFillsAShorterTextWithSpacesWhenTheUserAsksForIt) {
    const std::string table = dir_.file("short.csv", bytesOf("File,SpriteSet\nunits/orc.MONS,\"OR\"\n"));
    const ToolResult refused = runTool({"apply-table", "mons", table});
    EXPECT_EQ(refused.status, 2) << refused.err;
    expectUnitsUnchanged();
    const ToolResult padded = runTool({"apply-table", "--pad", "mons", table});
    EXPECT_EQ(padded.status, 0) << padded.err;
    const Bytes orc = contents(dir_.pathTo("units/orc.MONS"));
    EXPECT_EQ(std::string(orc.begin() + 68, orc.begin() + 72), "OR  ");
}

// --pad fills a short text that a user typed; a number that a spreadsheet shortened is
// refused with it too, and the refusal does not offer it. A one-character cell is "1 character".
TEST_F(CliSpreadsheetTest, PadIsNotOfferedForANumberASpreadsheetShortened) {
    // knight.MONS holds "0012" in SpriteSet, orc.MONS "ORC ".
    const std::string table = dir_.file("bent.csv", bytesOf("File,SpriteSet\nunits/knight.MONS,12\n"));
    for (const bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "--pad" : "without --pad");
        const ToolResult r = pad ? runTool({"apply-table", "--pad", "mons", table}) : runTool({"apply-table", "mons", table});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find("\"12\" is the field's \"0012\" read as a number"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("--pad"), std::string::npos) << r.err;
        expectUnitsUnchanged();
    }
    const ToolResult one = runTool({"apply-table", "mons", dir_.file("one.csv", bytesOf("File,SpriteSet\nunits/orc.MONS,O\n"))});
    EXPECT_EQ(one.status, 2) << one.err;
    EXPECT_NE(one.err.find("\"O\" has 1 character; the field holds exactly 4"), std::string::npos) << one.err;
    EXPECT_NE(one.err.find("give --pad"), std::string::npos) << one.err;
    // A number typed over a number is an edit.
    const ToolResult edit = runTool({"apply-table", "mons", dir_.file("edit.csv", bytesOf("File,Health\nunits/orc.MONS,70\n"))});
    EXPECT_EQ(edit.status, 0) << edit.err;
    EXPECT_EQ(contents(dir_.pathTo("units/orc.MONS")).at(360), 70);
}

// A table that a program saved with another separator, with pandas' index, or with rows that
// end CR CR LF is refused with what happened and what to do.
TEST_F(CliSpreadsheetTest, ATableSavedInAnotherShapeIsNamedAsSuch) {
    const std::string table = textOf(contents(fixture("table.csv")));
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string out = table;
        for (std::size_t at = 0; (at = out.find(from, at)) != std::string::npos; at += to.size())
            out.replace(at, from.size(), to);
        return out;
    };
    std::string indexed;  // pandas' to_csv with its default index=True
    int row = -1;
    for (const std::string& line : linesOf(table)) indexed += (row < 0 ? "" : std::to_string(row)) + "," + line + "\n", ++row;
    struct Case {
        const char* name;
        std::string text;
        std::string said;
    };
    const Case cases[] = {
        {"quoted cells and semicolons", "\"File\";\"SpriteSet\"\r\n\"units/orc.MONS\";\"ORC \"\r\n",
         "row 1, cell 1: text after the closing double quote; the cells are separated by semicolons, not commas: "
         "save the table as CSV with the comma as field delimiter"},
        {"bare semicolons", "File;SpriteSet\r\nunits/orc.MONS;ORC \r\n",
         "row 1, column 1: \"File;SpriteSet\" is the whole header: the cells are separated by semicolons"},
        {"tabs", "File\tSpriteSet\r\nunits/orc.MONS\tORC \r\n",
         "row 1, column 1: \"File\\tSpriteSet\" is the whole header: the cells are separated by tabs"},
        {"pandas' index", indexed,
         "row 1, column 1: a column without a name, as pandas' to_csv writes its index: write the table with "
         "to_csv(..., index=False), or delete the column."},
        {"pandas' index read back", "Unnamed: 0," + indexed.substr(1),
         "row 1, column 1: \"Unnamed: 0\", as pandas' to_csv writes its index"},
        {"CR CR LF", replaced("\r\n", "\r\r\n"),
         "\"Cost\\r\" ends with a carriage return: each row ends with CR CR LF, a CR too many"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolResult r = runTool({"apply-table", "mons", dir_.file("shaped.csv", bytesOf(c.text))});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        expectUnitsUnchanged();
    }
}

TEST_F(CliSpreadsheetTest, AUtf16DocumentIsRefusedWithItsEncodingNamed) {
    const ToolResult r = runTool({"import", "mons", fixture("knight-utf16.json"), "units/orc.MONS"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("is UTF-16"), std::string::npos) << r.err;
    expectUnitsUnchanged();
    const ToolResult utf8 = runTool({"import", "mons", fixture("knight.json"), "units/orc.MONS"});
    EXPECT_EQ(utf8.status, 0) << utf8.err;
}

TEST_F(CliSpreadsheetTest, TableBomWritesTheMarkThatExcelNeedsAndReadsBackUnchanged) {
    const ToolResult r = runTool({"table", "--bom", "mons", "units/ghost.MONS", "units/orc.MONS"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("\xEF\xBB\xBF" "File,SpriteSet,")) << r.out.substr(0, 20);
    const ToolResult applied = runTool({"apply-table", "mons", dir_.file("bom.csv", bytesOf(r.out))});
    EXPECT_EQ(applied.status, 0) << applied.err;
    expectUnitsUnchanged();
}

}  // namespace
}  // namespace tavo::testing

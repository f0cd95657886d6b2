// The CSV reader over the forms that tables take when people and spreadsheets write them,
// and the faults it must refuse with the row at fault.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/Csv.h"
#include "cli/FileAccess.h"

namespace tavo::cli {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Every row of a text as the reader gives them one by one; nothing when it refuses the text.
std::optional<std::vector<CsvRow>> readCsv(std::string_view text, CsvLimits limits, std::string& why) {
    ByteReader source(ByteReader::InMemory{text});
    CsvReader reader(source, limits);
    std::vector<CsvRow> rows;
    for (CsvRow row; reader.next(row, why);) rows.push_back(row);
    if (!why.empty()) return std::nullopt;
    return rows;
}

struct ReadCase {
    const char* name;
    std::string text;
    Rows cells;
    std::vector<std::size_t> numbers;  // the row number of each row kept
};

TEST(CsvReaderTest, ReadsTheFormsThatTablesTake) {
    const ReadCase cases[] = {
        {"bare cells, CR LF", "File,Health\r\na.MONS,12\r\n", {{"File", "Health"}, {"a.MONS", "12"}}, {1, 2}},
        {"LF alone", "File,Health\na.MONS,12\n", {{"File", "Health"}, {"a.MONS", "12"}}, {1, 2}},
        {"no line end after the last row", "File,Health\na.MONS,12", {{"File", "Health"}, {"a.MONS", "12"}},
         {1, 2}},
        {"a CR alone ends the last row", "File\r\na\r", {{"File"}, {"a"}}, {1, 2}},
        {"a byte-order mark", "\xEF\xBB\xBF" "File\na\n", {{"File"}, {"a"}}, {1, 2}},
        {"quoted cells", "\"File\",\"Name\"\n\"a\",\"ORC1\"\n", {{"File", "Name"}, {"a", "ORC1"}}, {1, 2}},
        {"a doubled quote", "\"say \"\"hi\"\"\"\n", {{"say \"hi\""}}, {1}},
        {"a comma and line ends inside quotes", "\"a,b\",\"c\r\nd\"\n", {{"a,b", "c\r\nd"}}, {1}},
        {"spaces are kept", " a , b \n", {{" a ", " b "}}, {1}},
        {"a final comma is an empty cell", "a,\n", {{"a", ""}}, {1}},
        {"a comma at the very end", "a,", {{"a", ""}}, {1}},
        {"empty rows are left out but counted", "h\n\n,\n\"\"\nx\n\n\n", {{"h"}, {"x"}}, {1, 5}},
        {"a quoted empty cell beside others", "\"\",b\n", {{"", "b"}}, {1}},
        {"nothing at all", "", {}, {}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        const std::optional<std::vector<CsvRow>> rows = readCsv(c.text, {.rows = 10, .cells = 3}, why);
        ASSERT_TRUE(rows) << why;
        Rows cells;
        std::vector<std::size_t> numbers;
        for (const CsvRow& row : *rows) {
            cells.push_back(row.cells);
            numbers.push_back(row.number);
        }
        EXPECT_EQ(cells, c.cells);
        EXPECT_EQ(numbers, c.numbers);
    }
}

TEST(CsvReaderTest, RefusesMalformedTextAndTextBeyondItsLimitsNamingTheRow) {
    const std::pair<std::string, std::string> cases[] = {
        {"a\n\"open\n", "row 2 opens a quoted cell that never closes."},
        {"a\nb\"c\n", "row 2, cell 1: a double quote inside a cell that does not start with one."},
        {"\"a\"b\n", "row 1, cell 1: text after the closing double quote."},
        {"a,b,c,d\n", "row 1 has more than 3 cells, more than any table of this kind."},
        {"1\n2\n3\n", "it has more than 2 rows."},
        {"1\n2\n3", "it has more than 2 rows."},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        std::string why;
        EXPECT_FALSE(readCsv(text, {.rows = 2, .cells = 3}, why));
        EXPECT_EQ(why, expected);
    }
}

TEST(CsvWriterTest, QuotesACellOnlyWhereItsTextWouldNotSurvive) {
    const std::pair<std::string, std::string> cases[] = {
        {"a.MONS", "a.MONS"},       {"a,b", "\"a,b\""},         {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"line\nend", "\"line\nend\""}, {"cr\r", "\"cr\r\""}, {" lead", "\" lead\""},
        {"trail ", "\"trail \""},   {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        std::string out;
        appendCsvCell(out, text);
        EXPECT_EQ(out, expected) << text;
        // What the writer wrote, the reader reads back as it was.
        std::string why;
        const auto rows = readCsv(out + ",x\n", {.rows = 1, .cells = 2}, why);
        ASSERT_TRUE(rows) << why;
        EXPECT_EQ(rows->front().cells.front(), text);
    }
}

}  // namespace
}  // namespace tavo::cli

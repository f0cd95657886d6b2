// The CSV reader over the forms that tables take when people and spreadsheets write them,
// and the faults it must refuse with the row at fault.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/Csv.h"
#include "cli/FileAccess.h"
#include "exchange/FieldValues.h"
#include "exchange/TableFormat.h"
#include "record/CharMap.h"
#include "record/RecordKinds.h"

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

// The quicker conversion of cells gives what the character map's own does, character by
// character and for texts it refuses.
TEST(CsvCellTextTest, MappedFromUtf8IsTheCharacterMapsConversion) {
    std::vector<std::string> texts = {"", "ORC1", "a b~", "caf\xC3\xA9 ", "\xE2\x90\x80x", "\x01", "\x7F",
                                      "ok\x1Fno", "\xC3", "\xC3(", "\xC4\x80", "\xDF\xBF", "\xC0\x80",
                                      "a\xC2\xA0\xC2", "\xE2\x82", "\xF0\x9F\x98\x80", "\xFF"};
    for (int b = 0; b < 256; ++b) {
        std::string text = toUtf8(std::string(1, static_cast<char>(b)));
        text.insert(text.begin(), 'A');
        text.push_back('z');
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(exchange::mappedFromUtf8(text), fromUtf8(text));
    }
}

// A row is checked into the room of the row before: nothing of that row stays behind.
TEST(CsvCellTextTest, ACheckedRowKeepsNothingOfTheRowBefore) {
    const RecordKind& kind = *findKind("mons");
    const CsvRow header{1, {"File", "Name", "Health"}};
    std::string why;
    const std::optional<exchange::Columns> columns = exchange::readHeader(kind, header, why);
    ASSERT_TRUE(columns) << why;
    const CsvRow bad{2, {"bad.MONS", "AB", "300"}};
    const CsvRow good{3, {"good.MONS", "ORC1", "12"}};
    const CsvRow noFile{4, {"", "ORC1", "12"}};
    exchange::TableRow reused;
    for (const CsvRow* row : {&bad, &good, &noFile, &good, &header, &bad}) {
        SCOPED_TRACE(row->number);
        exchange::checkRow(*columns, header, *row, false, reused);
        const exchange::TableRow fresh = exchange::checkRow(*columns, header, *row, false);
        EXPECT_EQ(reused.outcome, fresh.outcome);
        EXPECT_EQ(reused.path, fresh.path);
        ASSERT_EQ(reused.faults.size(), fresh.faults.size());
        for (std::size_t i = 0; i < fresh.faults.size(); ++i) {
            EXPECT_EQ(reused.faults[i].column, fresh.faults[i].column);
            EXPECT_EQ(reused.faults[i].reason, fresh.faults[i].reason);
        }
        ASSERT_EQ(reused.stores.size(), fresh.stores.size());
        RecordImage a(*kind.layout), b(*kind.layout);
        for (const auto& store : reused.stores) store.applyTo(a);
        for (const auto& store : fresh.stores) store.applyTo(b);
        EXPECT_TRUE(a == b);
    }
    exchange::checkRow(*columns, header, good, false, reused);
    EXPECT_TRUE(reused.faults.empty());
    ASSERT_EQ(reused.stores.size(), 2u);
    EXPECT_EQ(reused.stores[1].name(), "Health");
    exchange::checkRow(*columns, header, bad, false, reused);
    ASSERT_EQ(reused.faults.size(), 2u) << "a text narrower than its field, a number out of range";
    EXPECT_EQ(reused.faults[1].column, "Health");
    EXPECT_TRUE(reused.stores.empty());
}

}  // namespace
}  // namespace tavo::cli

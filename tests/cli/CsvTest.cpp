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
#include "record/RecordImage.h"
#include "record/Utf8.h"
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

// The same outcome, file and faults (each with its column, file and reason) in both checks
// of a row.
void expectSameCheck(const exchange::TableRow& got, const exchange::TableRow& want) {
    EXPECT_EQ(got.outcome, want.outcome);
    EXPECT_EQ(got.path, want.path);
    EXPECT_EQ(got.notUtf8, want.notUtf8);
    ASSERT_EQ(got.faults.size(), want.faults.size());
    for (std::size_t i = 0; i < want.faults.size(); ++i) {
        EXPECT_EQ(got.faults[i].column, want.faults[i].column);
        EXPECT_EQ(got.faults[i].file, want.faults[i].file);
        EXPECT_EQ(got.faults[i].reason, want.faults[i].reason);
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
        expectSameCheck(reused, fresh);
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

// The conversion into a field's room gives what the character map's own does for every
// character below U+3000 (those the map holds and those it does not), and refuses a text that
// stands for more bytes than the room.
TEST(CsvCellTextTest, MapFromUtf8IsTheCharacterMapsConversionWithinItsRoom) {
    for (char32_t cp = 0; cp < 0x3000; ++cp) {
        std::string text = "A";
        appendUtf8(text, cp);
        text += "z";
        SCOPED_TRACE(static_cast<unsigned>(cp));
        const std::optional<std::string> expected = fromUtf8(text);
        char room[8] = {};
        const std::optional<std::size_t> count = exchange::mapFromUtf8(text, room, sizeof room);
        ASSERT_EQ(count.has_value(), expected.has_value());
        if (!expected) continue;
        EXPECT_EQ(std::string(room, *count), *expected);
        EXPECT_FALSE(exchange::mapFromUtf8(text, room, expected->size() - 1)) << "one byte short of its room";
        EXPECT_EQ(exchange::mapFromUtf8(text, room, expected->size()), expected->size());
    }
}

// Every row, number and fault as strings, read from the same text (at once, or a few bytes
// at a time as a pipe gives them).
struct ReadOutcome {
    std::vector<std::vector<std::string>> cells;
    std::vector<std::size_t> numbers;
    std::string why;
};
ReadOutcome readBothWays(std::string_view text, std::size_t piece, CsvLimits limits, bool views) {
    ByteReader source(ByteReader::InMemory{text, piece});
    CsvReader reader(source, limits);
    ReadOutcome out;
    if (views) {
        for (exchange::CsvCells row; reader.next(row, out.why);) {
            out.cells.emplace_back(row.cells.begin(), row.cells.end());
            out.numbers.push_back(row.number);
        }
    } else {
        for (CsvRow row; reader.next(row, out.why);) {
            out.cells.push_back(row.cells);
            out.numbers.push_back(row.number);
        }
    }
    return out;
}

// A row read as views is the row read as strings, whatever its form: the views are taken in
// one pass where the row lies whole in the buffer, and read cell by cell where it does not.
TEST(CsvReaderTest, TheRowsAsViewsAreTheRowsAsStrings) {
    std::vector<std::string> texts = {
        "File,Health\r\na.MONS,12\r\n", "File,Health\na.MONS,12", "File\r\na\r", "\xEF\xBB\xBF" "File\na\n",
        "\"File\",\"Name\"\n\"a\",\"ORC1\"\n", "\"say \"\"hi\"\"\"\n", "\"a\"\"\",\"\"\"b\",\"\"\"\"\n",
        "\"a,b\",\"c\r\nd\"\n", " a , b \n", "a,\n", "a,", "h\n\n,\n\"\"\nx\n\n\n", "\"\",b\n", "",
        "a\n\"open\n", "a\nb\"c\n", "\"a\"b\n", "\"a\"\r,b\n", "a,b,c,d\n", "1\n2\n3\n", "a\rb,c\r\n",
        "\"x\"\"\n", "\"\"\"\n",
    };
    // Rows beyond the buffer, so that one of them lies across its end.
    std::string many = "File,Name,Health\r\n";
    for (int i = 0; many.size() < 3 * ByteReader::kBufferSize; ++i) {
        many.append("f").append(std::to_string(i)).append(".MONS,\"O\"\"C").append(std::to_string(i % 10));
        many.append("\",").append(std::to_string(i % 256)).append("\r\n");
    }
    texts.push_back(many);
    for (const std::string& text : texts) {
        for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{5}}) {
            SCOPED_TRACE(text.substr(0, 40) + " in pieces of " + std::to_string(piece));
            const CsvLimits limits{.rows = 100'000, .cells = 3, .rowBytes = 64};
            const ReadOutcome strings = readBothWays(text, piece, limits, false);
            const ReadOutcome views = readBothWays(text, piece, limits, true);
            EXPECT_EQ(views.cells, strings.cells);
            EXPECT_EQ(views.numbers, strings.numbers);
            EXPECT_EQ(views.why, strings.why);
        }
    }
}

// A row checked as views, turned into bytes at once where every cell is sound, gives the
// record, the faults and the outcome that the check of each cell as an assignment gives.
TEST(CsvCellTextTest, ARowCheckedAsViewsIsTheRowCheckedCellByCell) {
    const RecordKind& kind = *findKind("mons");
    const CsvRow header{1, {"File", "SpriteSet", "Shallow", "Raw072"}};
    std::string why;
    const std::optional<exchange::Columns> columns = exchange::readHeader(kind, header, why);
    ASSERT_TRUE(columns) << why;
    const std::string hex(2 * findField(kind, "Raw072")->ref.width(), 'a');
    const std::string upper(hex.size(), 'F');
    const std::vector<std::vector<std::string>> rows = {
        {"a.MONS", "ORC1", "12", hex},
        {"a.MONS", "\xE2\x90\x80\xE2\x80\xA0\xC3\xA9~", "255", upper},
        {"a.MONS", "OR", "0", hex},
        {"a.MONS", "", "7", hex},
        {"a.MONS", "ORC12", "7", hex},
        {"a.MONS", "O\x01" "C1", "7", hex},
        {"a.MONS", "O\xE4\xB8\x80" "C1", "7", hex},
        {"a.MONS", "ORC1", "256", hex},
        {"a.MONS", "ORC1", "007", hex},
        {"a.MONS", "ORC1", "0000000012", hex},
        {"a.MONS", "ORC1", "", hex},
        {"a.MONS", "ORC1", "1a", hex},
        {"a.MONS", "ORC1", "12", hex.substr(1)},
        {"a.MONS", "ORC1", "12", std::string(1, 'g').append(hex, 1)},
        {"", "ORC1", "12", hex},
        {std::string("a\0b", 3), "ORC1", "12", hex},
        {"a.MONS", "O\xFF" "C1", "12", hex},
        {"a.MONS", "ORC1", "12"},
        {"File", "SpriteSet", "Shallow", "Raw072"},
    };
    RecordImage before(*kind.layout);
    std::vector<std::uint8_t> bytes(kind.layout->size);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    before.replaceBytes(bytes);
    exchange::TableRow reused;
    for (const bool pad : {false, true}) {
        for (std::size_t r = 0; r < rows.size(); ++r) {
            SCOPED_TRACE("row " + std::to_string(r) + (pad ? " with --pad" : ""));
            const CsvRow row{r + 2, rows[r]};
            exchange::CsvCells cells;
            cells.number = row.number;
            cells.cells.assign(row.cells.begin(), row.cells.end());
            exchange::checkRow(*columns, header, cells, pad, reused);
            const exchange::TableRow byCell = exchange::checkRow(*columns, header, row, pad);
            expectSameCheck(reused, byCell);
            RecordImage a = before, b = before;
            exchange::applyRow(*columns, reused, a);
            exchange::applyRow(*columns, byCell, b);
            EXPECT_TRUE(a == b);
        }
    }
    // A sound row is taken at once: its values, not assignments, and the bytes beside the
    // columns as they were.
    const CsvRow good{2, rows[0]};
    exchange::CsvCells cells;
    cells.cells.assign(good.cells.begin(), good.cells.end());
    exchange::checkRow(*columns, header, cells, false, reused);
    EXPECT_TRUE(reused.inValues);
    RecordImage after = before;
    exchange::applyRow(*columns, reused, after);
    EXPECT_EQ(after.readText(findField(kind, "SpriteSet")->ref), "ORC1");
    EXPECT_EQ(after.readByte(findField(kind, "Shallow")->ref), 12);
    EXPECT_EQ(differingFields(before, after), "SpriteSet, Raw072, Shallow");
}

}  // namespace
}  // namespace tavo::cli

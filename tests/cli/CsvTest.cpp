// The CSV reader over the forms that tables take when people and spreadsheets write them,
// and the faults it must refuse with the row at fault; the check of a table's row into the
// record's bytes, and the table reader that apply-table and the table window share.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "exchange/Csv.h"
#include "cli/FileAccess.h"
#include "exchange/FieldValues.h"
#include "exchange/TableFormat.h"
#include "exchange/TableReader.h"
#include "record/CharMap.h"
#include "record/RecordImage.h"
#include "record/Utf8.h"
#include "record/RecordKinds.h"

namespace tavo::cli {
namespace {

using exchange::appendCsvCell;
using exchange::CsvLimits;
using exchange::CsvReader;
using exchange::CsvRow;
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
        {"doubled quotes at either end of a cell", "\"a\"\"\",\"\"\"b\",\"\"\"\"\n", {{"a\"", "\"b", "\""}}, {1}},
        {"a CR inside a bare cell stays", "a\rb,c\r\n", {{"a\rb", "c"}}, {1}},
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
        {"\"a\"\r,b\n", "row 1, cell 1: text after the closing double quote."},
        {"\"x\"\"\n", "row 1 opens a quoted cell that never closes."},
        {"\"\"\"\n", "row 1 opens a quoted cell that never closes."},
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

// The same outcome, number, file, bytes and faults (each with its column, file and reason) in
// both checks of a row.
void expectSameCheck(const exchange::TableRow& got, const exchange::TableRow& want) {
    EXPECT_EQ(got.outcome, want.outcome);
    EXPECT_EQ(got.number, want.number);
    EXPECT_EQ(got.path, want.path);
    EXPECT_EQ(got.values, want.values);
    EXPECT_EQ(got.mask, want.mask);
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
    const CsvRow notUtf8{5, {"a.MONS", "\xE9t\xE9 ", "12"}};
    exchange::TableRow reused;
    for (const CsvRow* row : {&bad, &good, &noFile, &good, &header, &notUtf8, &good, &bad}) {
        SCOPED_TRACE(row->number);
        exchange::checkRow(*columns, header, *row, false, reused);
        exchange::TableRow fresh;
        exchange::checkRow(*columns, header, *row, false, fresh);
        expectSameCheck(reused, fresh);
    }
    const FieldRef health = findField(kind, "Health")->ref;
    exchange::checkRow(*columns, header, good, false, reused);
    EXPECT_TRUE(reused.faults.empty());
    EXPECT_EQ(reused.values.at(health.offset()), 12);
    EXPECT_EQ(std::count(reused.mask.begin(), reused.mask.end(), 0xFF), 4 + 1) << "Name and Health";
    exchange::checkRow(*columns, header, bad, false, reused);
    ASSERT_EQ(reused.faults.size(), 2u) << "a text narrower than its field, a number out of range";
    EXPECT_EQ(reused.faults[1].column, "Health");
    EXPECT_EQ(std::count(reused.mask.begin(), reused.mask.end(), 0), static_cast<long>(kind.layout->size));
}

// A checked row stores what set's assignment of each good cell stores, byte for byte, and
// nothing of a cell at fault; its mask is exactly the bytes of its good cells' fields.
TEST(CsvCellTextTest, ACheckedRowStoresWhatSetStoresForEachGoodCellAndNothingForABadOne) {
    const RecordKind& kind = *findKind("mons");
    const CsvRow header{1, {"File", "SpriteSet", "Shallow", "Raw072"}};
    std::string why;
    const std::optional<exchange::Columns> columns = exchange::readHeader(kind, header, why);
    ASSERT_TRUE(columns) << why;
    const std::string hex(2 * findField(kind, "Raw072")->ref.width(), 'a');
    const std::string upper(hex.size(), 'F');
    using Outcome = exchange::TableRow::Outcome;
    struct Case {
        std::vector<std::string> cells;
        std::vector<std::string> faults, padded;  // the columns at fault without --pad and with it
        Outcome outcome = Outcome::Cells;
    };
    const std::vector<std::string> none, sprite{"SpriteSet"}, shallow{"Shallow"}, raw{"Raw072"};
    const Case cases[] = {
        {{"a.MONS", "ORC1", "12", hex}, none, none},
        {{"a.MONS", "\xE2\x90\x80\xE2\x80\xA0\xC3\xA9~", "255", upper}, none, none},
        {{"a.MONS", "OR", "0", hex}, sprite, none},
        {{"a.MONS", "", "7", hex}, sprite, sprite},
        {{"a.MONS", "ORC12", "7", hex}, sprite, sprite},
        {{"a.MONS", "O\x01" "C1", "7", hex}, sprite, sprite},
        {{"a.MONS", "O\xE4\xB8\x80" "C1", "7", hex}, sprite, sprite},
        {{"a.MONS", "ORC1", "256", hex}, shallow, shallow},
        {{"a.MONS", "ORC1", "007", hex}, none, none},
        {{"a.MONS", "ORC1", "0000000012", hex}, none, none},
        {{"a.MONS", "ORC1", "", hex}, shallow, shallow},
        {{"a.MONS", "ORC1", "1a", hex}, shallow, shallow},
        {{"a.MONS", "ORC1", "12", hex.substr(1)}, raw, raw},
        {{"a.MONS", "ORC1", "12", std::string(1, 'g').append(hex, 1)}, raw, raw},
        {{"a.MONS", "ORC1", "12", hex + "aa"}, raw, raw},
        {{"a.MONS", "OR", "300", "xy"}, {"SpriteSet", "Shallow", "Raw072"}, {"Shallow", "Raw072"}},
        {{"", "ORC1", "12", hex}, {"File"}, {"File"}, Outcome::NoFile},
        {{std::string("a\0b", 3), "ORC1", "12", hex}, {"File"}, {"File"}, Outcome::NoFile},
        {{"a.MONS", "ORC1", "12"}, {""}, {""}, Outcome::NoFile},
        {{"a.MONS", "O\xFF" "C1", "12", hex}, none, none, Outcome::NotUtf8},
        {{"File", "SpriteSet", "Shallow", "Raw072"}, none, none, Outcome::HeaderAgain},
    };
    RecordImage before(*kind.layout);
    std::vector<std::uint8_t> bytes(kind.layout->size);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    before.replaceBytes(bytes);
    exchange::TableRow checked;
    for (const bool pad : {false, true}) {
        for (std::size_t r = 0; r < std::size(cases); ++r) {
            const Case& c = cases[r];
            SCOPED_TRACE("row " + std::to_string(r) + (pad ? " with --pad" : ""));
            exchange::checkRow(*columns, header, {r + 2, c.cells}, pad, checked);
            EXPECT_EQ(checked.outcome, c.outcome);
            std::vector<std::string> faulted;
            for (const exchange::RowFault& fault : checked.faults) faulted.push_back(fault.column);
            const std::vector<std::string>& expected = pad ? c.padded : c.faults;
            EXPECT_EQ(faulted, expected);
            // What set stores of each good cell, and the bytes it covers.
            RecordImage stored = before;
            std::vector<std::uint8_t> mask(kind.layout->size, 0);
            if (c.outcome == Outcome::Cells) {
                for (std::size_t col = 1; col < c.cells.size(); ++col) {
                    const ValueField& field = *findField(kind, header.cells[col]);
                    if (std::ranges::find(expected, field.name) != expected.end()) continue;
                    std::string refused;
                    const std::optional<exchange::Assignment> store =
                        exchange::Assignment::make(field.ref, c.cells[col], refused);
                    ASSERT_TRUE(store) << field.name << ": " << refused;
                    store->applyTo(stored);
                    std::fill_n(mask.begin() + field.ref.offset(), field.ref.width(), 0xFF);
                }
            }
            RecordImage applied = before;
            exchange::applyRow(checked, applied);
            EXPECT_EQ(exchange::toHex(applied.bytes()), exchange::toHex(stored.bytes()));
            EXPECT_EQ(checked.mask, mask);
        }
    }
}

// A cell checked against the record it is for: a spreadsheet's rewrite of the field's own
// text is refused with the rewrite named, and the fault takes the place of checkRow's; an
// edit, and a cell that keeps its field, is taken as checkRow took it.
TEST(CsvCellTextTest, ASpreadsheetsRewriteOfTheFieldsOwnTextIsRefusedAndAnEditIsTaken) {
    const RecordKind& kind = *findKind("mons");
    struct Case {
        const char* field;
        std::string old;   // the field's bytes in the record
        std::string cell;
        bool pad;
        const char* refused;  // part of the reason, or nullptr for a cell that is taken
    };
    const std::string nuls("\0\0\0\0", 4);
    const Case cases[] = {
        // Number-like texts normalised: exponent, leading zeros, sign, blanks, rounding.
        {"SpriteSet", "1E3 ", "1000", false, "\"1000\" is the field's \"1E3 \" read as a number"},
        {"SpriteSet", "1E3 ", "1.00E+03", false, "\"1.00E+03\" is the field's \"1E3 \" read as a number"},
        {"SpriteSet", "0070", "70", false, "\"70\" is the field's \"0070\" read as a number"},
        {"SpriteSet", "0070", "70", true, "\"70\" is the field's \"0070\" read as a number"},
        {"SpriteSet", "+5  ", "5", false, "read as a number"},
        {"SpriteSet", "  12", "12", false, "read as a number"},
        {"SpriteSet", "1.50", "1.5", false, "read as a number"},
        {"SpriteSet", "50% ", "50.00%", false, "read as a number"},
        {"SpriteSet", "1e99", "1E+99", false, "read as a number"},
        {"Health", "\x32", "50.0", false, "\"50.0\" is the field's \"50\" read as a number"},
        // Truth values, formulas, dates and times, pandas' missing values.
        {"Death", "true", "TRUE", false, "\"TRUE\" is the field's \"true\" read as a truth value"},
        {"Death", "TRUE", "True", false, "read as a truth value"},
        {"Name", "=1E3", "1000", false, "\"1000\" is what a spreadsheet made of the field's \"=1E3\" by running it"},
        {"Name", "=1+1", "2", false, "by running it as a formula"},
        {"Name", "@A  ", "#NAME?", false, "by running it as a formula"},
        {"Name", "-A  ", "#NAME?", false, "by running it as a formula"},
        {"Splat", "1/2 ", "01/02/27", false, "\"01/02/27\" is the field's \"1/2 \" read as a date or time"},
        {"Splat", "1-2 ", "2-Jan", false, "read as a date or time"},
        {"Splat", "1:30", "01:30:00 AM", false, "read as a date or time"},
        {"Spelling", "#N/A", "", false, "an empty cell is the field's \"#N/A\" read as a missing value"},
        // A code page that lacks a character.
        {"SpriteSet", nuls, "????", false, "saved in a code page that lacks some of its characters"},
        {"SpriteSet", "A\x01" "B\x7f", "A?B?", false, "save the table as UTF-8"},
        {"SpriteSet", "Caf\xe9", "Caf?", false, "save the table as UTF-8"},
        // Hexadecimal that a spreadsheet read as a number.
        {"Raw064", "\x72\x50\x82\xe2", "72508200", false, "\"72508200\" reads as a number"},
        {"Raw064", std::string("\x00\x00\x12\x34", 4), "1234", false, "write 0x before the hexadecimal, as table does (the field holds 0x00001234)"},
        {"Raw064", "\x01\x02\x03\x04", "12345678", false, "reads as a number"},
        // Edits, and cells that keep their field.
        {"Health", "\x32", "70", false, nullptr},
        {"Health", "\x32", "050", false, nullptr},
        {"SpriteSet", "0070", "0071", false, nullptr},
        {"SpriteSet", "ABCD", "70", true, nullptr},
        {"SpriteSet", "1/2 ", "1/3 ", false, nullptr},
        {"SpriteSet", "1:30", "2:45", false, nullptr},
        {"SpriteSet", "-5  ", "-6", true, nullptr},
        {"SpriteSet", "=1E3", "ABCD", false, nullptr},
        {"SpriteSet", "ABCD", "????", false, nullptr},
        {"SpriteSet", "true", "TRUE", false, "truth value"},
        {"SpriteSet", "TRUE", "TRUE", false, nullptr},
        {"Raw064", "\x72\x50\x82\xe2", "725082e2", false, nullptr},
        {"Raw064", "\x72\x50\x82\xe2", "0x725082E2", false, nullptr},
        {"Raw064", "\x72\x50\x82\xe2", "0x72508200", false, nullptr},
        {"Raw064", "\x72\x50\x82\xe2", "aabbccdd", false, nullptr},
    };
    exchange::TableRow checked;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + ": " + c.cell + (c.pad ? " with --pad" : ""));
        const CsvRow header{1, {"File", c.field}};
        const CsvRow row{2, {"a.MONS", c.cell}};
        std::string why;
        const std::optional<exchange::Columns> columns = exchange::readHeader(kind, header, why);
        ASSERT_TRUE(columns) << why;
        RecordImage old(*kind.layout);
        const FieldRef ref = findField(kind, c.field)->ref;
        old.writeFieldBytes(ref, std::vector<std::uint8_t>(c.old.begin(), c.old.end()));
        exchange::checkRow(*columns, header, row, c.pad, checked);
        exchange::TableRow taken = checked;
        exchange::checkRewrites(*columns, row, old, checked);
        if (!c.refused) {
            expectSameCheck(checked, taken);
            EXPECT_TRUE(checked.faults.empty()) << checked.faults.front().reason;
            continue;
        }
        ASSERT_EQ(checked.faults.size(), 1u);
        EXPECT_EQ(checked.faults[0].column, c.field);
        EXPECT_NE(checked.faults[0].reason.find(c.refused), std::string::npos) << checked.faults[0].reason;
        EXPECT_EQ(checked.faults[0].reason.find("--pad"), std::string::npos) << checked.faults[0].reason;
        EXPECT_EQ(std::count(checked.mask.begin(), checked.mask.end(), 0), static_cast<long>(kind.layout->size));
    }
}

// A number field's cell of plain digits is told from a rewrite without the long way round:
// for such cells, checkRewrites comes to what spreadsheetRewrite says of those that change
// the field or that checkRow refused (too large), which is that none is a rewrite; for every
// digit string up to four digits, zeros before a value, and a number far beyond a byte,
// against values across the byte's range.
TEST(CsvCellTextTest, APlainNumberIsToldAsTheLongWayTellsIt) {
    const RecordKind& kind = *findKind("mons");
    const ValueField& field = *findField(kind, "Health");
    ASSERT_EQ(field.ref.kind(), FieldKind::Byte);
    const CsvRow header{1, {"File", "Health"}};
    std::string why;
    const std::optional<exchange::Columns> columns = exchange::readHeader(kind, header, why);
    ASSERT_TRUE(columns) << why;
    std::vector<std::string> cells;
    for (std::size_t digits = 1; digits <= 4; ++digits) {
        const std::size_t count = digits == 1 ? 10 : digits == 2 ? 100 : digits == 3 ? 1000 : 10000;
        for (std::size_t n = 0; n < count; n += digits == 4 ? 7 : 1) {
            std::string cell = std::to_string(n);
            cells.push_back(std::string(digits - cell.size(), '0') + cell);
        }
    }
    for (const char* cell : {"0000000000000000000255", "00000000000000000000256", "99999999999999999999999999999"})
        cells.emplace_back(cell);
    exchange::TableRow checked;
    for (const int value : {0, 1, 7, 9, 10, 12, 50, 99, 100, 128, 199, 200, 254, 255}) {
        RecordImage old(*kind.layout);
        old.writeByte(field.ref, static_cast<std::uint8_t>(value));
        const std::uint8_t was = static_cast<std::uint8_t>(value);
        for (const std::string& cell : cells) {
            SCOPED_TRACE(cell + " over " + std::to_string(value));
            // The cells that checkRewrites looks at: those that change the field, or that
            // checkRow refused.
            if (parseByte(cell) != was) {
                ASSERT_EQ(exchange::spreadsheetRewrite(field, std::span(&was, 1), cell), std::nullopt);
            }
            const CsvRow row{2, {"a.MONS", cell}};
            exchange::checkRow(*columns, header, row, false, checked);
            const exchange::TableRow taken = checked;
            exchange::checkRewrites(*columns, row, old, checked);
            expectSameCheck(checked, taken);
        }
    }
}

// What a table reader gives and tells of a text: the rows that name a file, in order, and
// each fault of a row as its sentence; or where the table ends early, why.
struct TableRead {
    std::vector<std::size_t> rows;
    std::vector<std::string> told;
    std::string stopped;
};
TableRead readTable(ByteReader& source, std::vector<std::string>* namedBefore = nullptr) {
    TableRead out;
    exchange::TableReader reader(source, *findKind("mons"), "\"t.csv\"", "apply", false,
                                 [&](const std::string& fault) { out.told.push_back(fault); });
    while (const exchange::TableRow* row = reader.next()) {
        out.rows.push_back(row->number);
        if (namedBefore) namedBefore->push_back(reader.namedBefore(out.rows.front()));
    }
    EXPECT_EQ(reader.next(), nullptr) << "a reader that stopped gives more";
    out.stopped = reader.stopped();
    return out;
}

// A repeated header row is skipped, a row that names no file is told and skipped, a row with
// faults is told and given; the table goes on to its end.
TEST(TableReaderTest, GivesEachRowThatNamesAFileAndTellsEveryFault) {
    const std::string text =
        "File,Name,Health\r\n"
        "a.MONS,ABCD,1\r\n"
        "File,Name,Health\r\n"
        ",ABCD,2\r\n"
        "b.MONS,AB,300\r\n"
        "\r\n"
        "c.MONS,ABCD,3\r\n";
    ByteReader source(ByteReader::InMemory{text});
    std::vector<std::string> namedBefore;
    const TableRead read = readTable(source, &namedBefore);
    EXPECT_EQ(read.rows, (std::vector<std::size_t>{2, 5, 7}));
    EXPECT_EQ(read.told, (std::vector<std::string>{
                             "\"t.csv\", row 4, column File: the cell names no file.",
                             "\"t.csv\", row 5, column Name (\"b.MONS\"): \"AB\" has 2 characters; the field holds "
                             "exactly 4 (a spreadsheet may have read the column as numbers, dates or formulas: "
                             "import the columns as Text (LibreOffice Calc, Excel: the column type Text; pandas: "
                             "read_csv with dtype=str, keep_default_na=False), or give --pad to fill a shorter "
                             "text with spaces).",
                             "\"t.csv\", row 5, column Health (\"b.MONS\"): \"300\" is not a whole number from 0 "
                             "to 255.",
                         }));
    EXPECT_EQ(read.stopped, "");
    ASSERT_EQ(namedBefore.size(), 3u);
    EXPECT_EQ(namedBefore[2], "\"t.csv\", row 7, column File (\"c.MONS\"): row 2 already names this file.");
}

// A row's faults are told once the caller has checked it against its record, in the order
// of its cells, a rewrite in place of checkRow's fault; a row left unchecked is told as
// checkRow found it.
TEST(TableReaderTest, TellsARowsFaultsOnceCheckedAgainstItsRecord) {
    const std::string text =
        "File,Name,SpriteSet,Health\r\n"
        "a.MONS,70,1000,12\r\n"
        "b.MONS,70,ABCD,12\r\n"
        "c.MONS,AB,ABCD,300\r\n";
    const RecordKind& kind = *findKind("mons");
    RecordImage old(*kind.layout);
    old.writeText(findField(kind, "Name")->ref, "0070");
    old.writeText(findField(kind, "SpriteSet")->ref, "1E3 ");
    ByteReader source(ByteReader::InMemory{text});
    std::vector<std::string> told;
    exchange::TableReader reader(source, kind, "\"t.csv\"", "apply", false,
                                 [&](const std::string& fault) { told.push_back(fault); });
    const exchange::TableRow* row = reader.next();
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(told.empty()) << "told before the record is known";
    EXPECT_FALSE(reader.checkAgainst(&old));
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(told[0].starts_with("\"t.csv\", row 2, column Name (\"a.MONS\"): \"70\" is the field's \"0070\""))
        << told[0];
    EXPECT_TRUE(told[1].starts_with("\"t.csv\", row 2, column SpriteSet (\"a.MONS\"): \"1000\" is the field's"))
        << told[1];
    ASSERT_NE(reader.next(), nullptr);
    EXPECT_FALSE(reader.checkAgainst(nullptr));
    ASSERT_EQ(told.size(), 3u);
    EXPECT_NE(told[2].find("\"70\" has 2 characters; the field holds exactly 4"), std::string::npos) << told[2];
    ASSERT_NE(reader.next(), nullptr);
    EXPECT_EQ(reader.next(), nullptr);
    ASSERT_EQ(told.size(), 5u) << "the row left unchecked is told as checkRow found it";
    EXPECT_NE(told[4].find("column Health"), std::string::npos) << told[4];
}

// The table ends early: what was told before stays told, and the reason ends the reading.
TEST(TableReaderTest, EndsEarlyWithTheReasonAfterTheFaultsBefore) {
    struct Case {
        std::string text;
        std::size_t rows, told;
        std::string stopped;  // its start
    };
    const std::string header = "File,Name,Health\r\n";
    const Case cases[] = {
        {"", 0, 0, "Cannot apply \"t.csv\": it holds no header row."},
        {"\r\n\r\n", 0, 0, "Cannot apply \"t.csv\": it holds no header row."},
        {std::string("\xFF\xFE" "F\0i\0", 6), 0, 0, "Cannot apply \"t.csv\": it is UTF-16"},
        {"File,Nothing\r\na.MONS,1\r\n", 0, 0,
         "Cannot apply \"t.csv\": row 1, column 2: a MONS record has no field \"Nothing\"."},
        {"Health\r\n", 0, 0, "Cannot apply \"t.csv\": the header row has no column \"File\""},
        {header + "a.MONS,ABCD,300\r\nb.MONS,\"AB\r\n", 1, 1,
         "Cannot apply \"t.csv\": row 3 opens a quoted cell that never closes."},
        {header + "a.MONS,AB,1\r\nb.MONS,\xE9t\xE9 ,2\r\nc.MONS,ABCD,3\r\n", 1, 1,
         "Cannot apply \"t.csv\": it is not UTF-8: row 3, column Name holds bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ByteReader source(ByteReader::InMemory{c.text});
        const TableRead read = readTable(source);
        EXPECT_EQ(read.rows.size(), c.rows);
        EXPECT_EQ(read.told.size(), c.told);
        EXPECT_TRUE(read.stopped.starts_with(c.stopped)) << read.stopped;
    }
    // A source that fails says so itself.
    ByteReader missing("no such folder/t.csv", systemFileOps());
    ASSERT_FALSE(missing.failure().empty());
    EXPECT_EQ(readTable(missing).stopped, missing.failure());
}

}  // namespace
}  // namespace tavo::cli

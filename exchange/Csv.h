// Tables as CSV (RFC 4180): cells separated by commas, rows ended by CR LF, a cell in double
// quotes when it must be, a double quote inside one written twice. Reading also takes what
// spreadsheets write when they save CSV: a byte-order mark, rows ended by LF alone, and
// empty rows at the end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavo::exchange {

// One cell; in quotes when `quote` asks for it or the text would not survive without them
// (a comma, a quote, a line end, or a space at either end).
void appendCsvCell(std::string& out, std::string_view text, bool quote = false);

// The end of a sentence for a table whose cells are separated by `separator` (a semicolon or
// a tab, as spreadsheets save CSV in many languages) where commas should stand.
std::string otherSeparator(char separator);

struct CsvRow {
    std::size_t number = 0;  // counted from 1, the header row included, as a spreadsheet shows it
    std::vector<std::string> cells;
};

// How much of a table is read at most, so that a hostile text cannot make the rows take
// many times its own size in memory.
struct CsvLimits {
    std::size_t rows = 0;                         // rows kept, blank ones not counted
    std::size_t cells = 0;                        // cells in one row
    std::size_t rowBytes = std::size_t{1} << 20;  // bytes of one row as written, its line end included
};

class ByteReader;

// Reads a table a row at a time from a source, so that it holds no more than the row in
// hand. Rows whose cells are all empty are left out (their numbers are still counted).
class CsvReader {
public:
    CsvReader(ByteReader& source, CsvLimits limits) : source_(source), limits_(limits) {}

    // The next row: true with it in `row`; false at the end of the table, or with the row
    // at fault and the reason in `why` for malformed text or text beyond the limits. Once
    // false, false for good. A source that fails ends the table there (see ByteReader).
    bool next(CsvRow& row, std::string& why);

private:
    void start();
    // Counts a row that is not blank against the limit of rows: true, with `why` set and
    // the reading ended, past it.
    bool tooMany(std::string& why);
    bool readRow(CsvRow& row, std::string& why);
    bool takeWhole(std::string& cell);  // the cell in one piece, where it lies at hand whole
    // The cell piece by piece, however the source gives it.
    bool readCell(std::string& cell, const CsvRow& row, std::size_t index, std::string& why);
    bool tooLong(const CsvRow& row, std::string& why) const;
    void take(std::size_t n);  // from the source, counted in the row's bytes

    ByteReader& source_;
    CsvLimits limits_;
    std::size_t number_ = 1;  // of the next row
    std::size_t kept_ = 0;
    std::size_t rowBytes_ = 0;  // taken of the row in hand
    bool started_ = false;
    bool ended_ = false;
};

}  // namespace tavo::exchange

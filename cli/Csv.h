// Tables as CSV (RFC 4180): cells separated by commas, rows ended by CR LF, a cell in double
// quotes when it must be, a double quote inside one written twice. Reading also takes what
// spreadsheets write when they save CSV: a byte-order mark, rows ended by LF alone, and
// empty rows at the end.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavo::cli {

// One cell; in quotes when `quote` asks for it or the text would not survive without them
// (a comma, a quote, a line end, or a space at either end).
void appendCsvCell(std::string& out, std::string_view text, bool quote = false);

struct CsvRow {
    std::size_t number = 0;  // counted from 1, the header row included, as a spreadsheet shows it
    std::vector<std::string> cells;
};

// How much of a table is read at most, so that a hostile text cannot make the rows take
// many times its own size in memory.
struct CsvLimits {
    std::size_t rows = 0;   // rows kept, blank ones not counted
    std::size_t cells = 0;  // cells in one row
};

// The rows of a table, rows whose cells are all empty left out; nothing for malformed text
// or text beyond the limits, with the row at fault and the reason in `why`.
std::optional<std::vector<CsvRow>> parseCsv(std::string_view text, CsvLimits limits, std::string& why);

}  // namespace tavo::cli

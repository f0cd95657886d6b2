// The records of many files as one CSV table, for a spreadsheet: a header row `File` and the
// names of the fields, then a row per file with its path as given, texts in the text
// notation (record/CharMap.h) and always quoted, numbers in decimal, opaque fields as 0x and hexadecimal
// (which no spreadsheet reads as a number, as it reads 725082e2 as 725082 x 10^2). Written
// by tavo-record's table and the table window's Export, read back with the same checks by
// apply-table and the window's Import (TableReader.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/Csv.h"
#include "exchange/FieldValues.h"
#include "record/RecordImage.h"
#include "record/RecordKinds.h"

namespace tavo::exchange {

inline constexpr std::string_view kFileColumn = "File";

// The header row: the fields a window shows, or every field with `all`.
void appendTableHeader(std::string& out, const RecordKind& kind, bool all);

// The hexadecimal digits of an opaque field's cell: those after 0x (or 0X), as table writes
// them, or the whole cell, as tables before it did.
std::string_view opaqueDigits(std::string_view cell);

// The row of one file, under the header of the same `all`. A path that a spreadsheet would
// take for a formula (one that begins with =, +, - or @) is written as ./PATH.
void appendTableRow(std::string& out, const std::string& path, const RecordKind& kind,
                    const RecordImage& image, bool all);

// A table's header as it was read: where the File column is and which field each other
// column holds. Any subset of the fields may stand there, in any order.
struct Columns {
    std::size_t file = 0;
    std::vector<const ValueField*> fields;  // one a column; nullptr for the File column
    std::size_t recordSize = 0;             // of the kind's record, as a checked row holds it
    // What each column holds, as checkRow turns its cells into bytes.
    struct Place {
        std::optional<ValueKind> holds;  // nothing for the File column
        std::uint32_t offset = 0;
        std::uint32_t width = 0;
    };
    std::vector<Place> places;
    // A record's size: 0xFF on each byte that a field column sets, 0 elsewhere, as a row whose
    // every cell is good masks the record.
    std::vector<std::uint8_t> mask;
    std::vector<std::uint32_t> columnOf;  // a record's size: the column of each byte in the mask
};

// The columns of a header row; nothing, with the cell at fault in `why`, for a header that
// names a field the kind has not, names one twice, or has no File column.
std::optional<Columns> readHeader(const RecordKind& kind, const CsvRow& header, std::string& why);

// A row for each of a million files, the header besides. A table is read a row at a time, so
// that its size costs no memory; a row is read within CsvLimits' bound of bytes.
inline constexpr std::size_t kMaxTableRows = 1'000'001;
// The bounds a table of the kind is read within: no row can hold more cells than the File
// column and every field.
CsvLimits tableLimits(const RecordKind& kind);

// A cell or a row that a table may not hold. `column` is empty for the row as a whole; `file`
// is the file the row names, once its cell is known to name one.
struct RowFault {
    std::string column;
    std::string file;
    std::string reason;
};
// How a table (`table`, as documentName gives it) names a fault of the row numbered `row`:
// "TABLE, row N, column C (\"FILE\"): reason".
std::string faultMessage(std::string_view table, std::size_t row, const RowFault& fault);

// What one row of a table asks for, with every cell checked.
struct TableRow {
    enum Outcome {
        Cells,        // the row names a file: its good cells in `values`, the others in `faults`
        HeaderAgain,  // the header row once more, as a table put together from several holds it
        NoFile,       // the row as a whole is at fault (its one fault says why), no file is named
        NotUtf8,      // a cell is not UTF-8, which tells of a table saved in another encoding:
                      // `notUtf8` ends the sentence that ends the reading
    };
    Outcome outcome = Cells;
    std::size_t number = 0;  // of the row, as CsvRow counts them
    std::string path;        // the File cell, as written
    // Each a record's size: the bytes that the row's good cells stand for, at their fields'
    // places, and 0xFF in `mask` on each byte that one of them sets (0 elsewhere, in both).
    std::vector<std::uint8_t> values;
    std::vector<std::uint8_t> mask;
    std::vector<RowFault> faults;
    std::string notUtf8;
};
// Checks a row under its header into `out`: its width, its File cell, and each field cell as
// set's Assignment takes it, turned into the record's bytes once. A text cell narrower than
// its field is refused unless `pad`: a spreadsheet that took a text column for numbers gives
// such cells back, and table never writes one. `out` keeps its room from the row before: a
// table of many rows is checked without making its strings and lists anew for each.
void checkRow(const Columns& columns, const CsvRow& header, const CsvRow& row, bool pad, TableRow& out);
// Checks each field cell of a row that checkRow checked against `old`, the record that its
// file holds as read: a cell that would change its field, and whose text is what a
// spreadsheet makes of the text that table writes for the field (a number-like text
// normalised, a truth value in another case, a formula's result, a date or time read from a
// code, an empty cell for a text that pandas takes for a missing value, ? in place of a
// character that a code page lacks), is refused with a message that names the likely rewrite
// and what to do; so is a cell of an opaque field that would change it and reads as a number.
// Such a fault takes the place of the one that checkRow gave the cell, if any.
void checkRewrites(const Columns& columns, const CsvRow& row, const RecordImage& old, TableRow& out);
// Why `cell` is taken for a spreadsheet's rewrite of a field's bytes `was` (as checkRewrites
// tells it, for a cell that would change its field or that checkRow refused), or nothing.
std::optional<std::string> spreadsheetRewrite(const ValueField& field, std::span<const std::uint8_t> was,
                                              std::string_view cell);
// Stores a row's good cells, as checkRow gave them, into a record of the kind it was checked
// under: the row's values through its mask, every other byte as it was.
void applyRow(const TableRow& row, RecordImage& image);

}  // namespace tavo::exchange

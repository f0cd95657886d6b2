// The records of many files as one CSV table, for a spreadsheet: a header row `File` and the
// names of the fields, then a row per file with its path as given, texts through the
// character map and always quoted, numbers in decimal, opaque fields in hexadecimal.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Csv.h"
#include "record/RecordImage.h"
#include "record/RecordKinds.h"

namespace tavo::cli {

inline constexpr std::string_view kFileColumn = "File";

// The header row: the fields a window shows, or every field with `all`.
void appendTableHeader(std::string& out, const RecordKind& kind, bool all);

// The row of one file, under the header of the same `all`. A path that a spreadsheet would
// take for a formula (one that begins with =, +, - or @) is written as ./PATH.
void appendTableRow(std::string& out, const std::string& path, const RecordKind& kind,
                    const RecordImage& image, bool all);

// A table's header as it was read: where the File column is and which field each other
// column holds. Any subset of the fields may stand there, in any order.
struct Columns {
    std::size_t file = 0;
    std::vector<const ValueField*> fields;  // one a column; nullptr for the File column
};

// The columns of a header row; nothing, with the cell at fault in `why`, for a header that
// names a field the kind has not, names one twice, or has no File column.
std::optional<Columns> readHeader(const RecordKind& kind, const CsvRow& header, std::string& why);

}  // namespace tavo::cli

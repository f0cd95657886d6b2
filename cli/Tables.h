// The records of many files as one CSV table, for a spreadsheet, and a table written back:
// a row per file, a column per field.
#pragma once

#include <string>
#include <vector>

#include "cli/Commands.h"

namespace tavo::cli {

// A header row `File` and the names of the fields a window shows (every field with `all`),
// then one row per file: its path as given, texts through the character map and always
// quoted, numbers in decimal, opaque fields in hexadecimal. A file that cannot be read is
// reported and the others still get their rows.
int table(const RecordKind& kind, const std::vector<std::string>& files, bool all, Streams io);

// Writes each row of a table (a file, or "-" for standard input) into the file its File
// column names, relative to the table's folder. Any subset of the field columns may be
// present, in any order. Every cell and every file is checked before the first is written;
// a file whose row changes nothing is not written. With `dryRun`, lists the changes as
// `File: Name: old -> new` instead.
int applyTable(const RecordKind& kind, const std::string& tablePath, bool dryRun, Streams io);

}  // namespace tavo::cli

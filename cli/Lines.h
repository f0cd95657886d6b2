// Many records in one stream of JSON Lines, one `{"file": PATH, "fields": {...}}` a line,
// as `show --all --json` writes them.
#pragma once

#include <string>

#include "cli/Commands.h"

namespace tavo::cli {

// Writes the record of each line into the file the line names (a file, or "-" for standard
// input). Every line and every file is checked before the first is written; a file whose
// record is already the line's is not written.
int importLines(const RecordKind& kind, const std::string& streamPath, Streams io);

}  // namespace tavo::cli

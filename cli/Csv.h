// CSV as the command line writes and reads it, shared with the table window: exchange/Csv.h,
// under the names the commands use.
#pragma once

#include "cli/FileAccess.h"
#include "exchange/Csv.h"

namespace tavo::cli {

using exchange::appendCsvCell;
using exchange::CsvLimits;
using exchange::CsvReader;
using exchange::CsvRow;

}  // namespace tavo::cli

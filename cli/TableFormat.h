// The records of many files as one CSV table, shared with the table window:
// exchange/TableFormat.h, under the names the commands use.
#pragma once

#include "cli/Csv.h"
#include "exchange/TableFormat.h"

namespace tavo::cli {

using exchange::appendTableHeader;
using exchange::appendTableRow;
using exchange::Columns;
using exchange::kFileColumn;
using exchange::readHeader;

}  // namespace tavo::cli

// The encodings a table or a document is refused in, shared with the table window:
// exchange/Encoding.h, under the names the commands use.
#pragma once

#include "exchange/Encoding.h"

namespace tavo::cli {

using exchange::foreignEncoding;
using exchange::notUtf8;

}  // namespace tavo::cli

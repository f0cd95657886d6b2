// Field values as the command line writes and reads them, shared with the table window:
// exchange/FieldValues.h, under the names the commands use.
#pragma once

#include "exchange/FieldValues.h"

namespace tavo::cli {

using exchange::appendShownValue;
using exchange::Assignment;
using exchange::fromHex;
using exchange::kSpellings;
using exchange::putMappedEscaped;
using exchange::putShownValue;
using exchange::putSpelled;
using exchange::shownValue;
using exchange::shownValueRoom;
using exchange::Spellings;
using exchange::toHex;
using exchange::valueBytes;

}  // namespace tavo::cli

// Many records in one stream of JSON Lines, one `{"file": PATH, "fields": {...}}` a line,
// as `show --all --json` writes them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/JsonText.h"
#include "record/RecordImage.h"
#include "record/RecordKinds.h"

namespace tavo::cli {

// A line holds a path and one record's document, escapes included: a few kilobytes.
inline constexpr JsonBounds kLineBounds{std::size_t{64} << 10, 3};

// The path that one line names, with its record stored into `image`; nothing, with the
// reason in `why`, for a line that is not such an object or holds a value its field does
// not take.
std::optional<std::string> readLine(const RecordKind& kind, std::string_view line, RecordImage& image,
                                    std::string& why);

}  // namespace tavo::cli

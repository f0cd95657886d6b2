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
// not take. A line as show --all --json writes it goes through readPlainLine, any other
// through readLineDocument.
std::optional<std::string> readLine(const RecordKind& kind, std::string_view line, RecordImage& image,
                                    std::string& why);

// The quick reader: a line that holds exactly the bytes that show --all --json writes for
// some record and some name, read with no JSON parser. The path, with the record stored into
// `image`; nothing, with `image` unchanged, for a line written in any other way. What it
// takes, readLineDocument takes too, as the same path and record.
std::optional<std::string> readPlainLine(const RecordKind& kind, std::string_view line, RecordImage& image);

// Any line, through the JSON library and the checked document of import: the path, with
// the record stored into `image`; nothing, with the reason in `why` and `image` holding
// part of the record, for a line that is no such document.
std::optional<std::string> readLineDocument(const RecordKind& kind, std::string_view line, RecordImage& image,
                                            std::string& why);

}  // namespace tavo::cli

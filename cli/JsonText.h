// JSON written straight into an output buffer, and JSON documents read with bounds. Many
// records go out in one call, so no document tree is built per record; a document that
// comes in may be written by anyone, so its size, its depth and its keys are checked.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "record/RecordImage.h"

namespace tavo::cli {

using Json = nlohmann::ordered_json;

// A JSON string of `text`, quotes included. Characters are written as they are, except the
// quote, the backslash and the control characters, which are escaped; a byte that is not
// part of well-formed UTF-8 becomes U+FFFD.
void appendJsonString(std::string& out, std::string_view text);

// One field's value: a text as a string through the character map, a byte as a number, an
// opaque field as a string of hexadecimal digits.
void appendFieldJson(std::string& out, const RecordImage& image, const FieldRef& ref);

// The record as one compact JSON object: every field in file order under its name, each
// group as a nested object of its members; without `withOpaque` only the fields a window
// shows.
void appendRecordJson(std::string& out, const RecordImage& image, bool withOpaque);

// What a document may be: at most `maxBytes` long and `maxDepth` arrays or objects deep.
struct JsonBounds {
    std::size_t maxBytes = 0;
    int maxDepth = 0;
};

// The document that `text` holds, or nothing with the reason in `why` (a sentence without
// the document's name). Refuses a text over the bounds, malformed JSON, numbers out of
// range and a key repeated within one object.
std::optional<Json> parseJson(std::string_view text, JsonBounds bounds, std::string& why);

}  // namespace tavo::cli

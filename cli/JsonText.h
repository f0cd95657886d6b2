// JSON written straight into an output buffer, and JSON documents read with bounds. Many
// records go out in one call, so no document tree is built per record; a document that
// comes in may be written by anyone, so its size, its depth and its keys are checked.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "record/RecordKinds.h"
#include "record/RecordImage.h"

namespace tavo::cli {

using Json = nlohmann::ordered_json;

// A JSON string of `text`, quotes included. Characters are written as they are, except the
// quote, the backslash, the C0 and C1 control characters and the others that show nothing
// or move the text on a terminal (record/Notation.h's unprintable; DEL, which terminals pass
// over, stays as JSON libraries write it), which are escaped; a byte that is not part of well-formed UTF-8 becomes U+FFFD.
void appendJsonString(std::string& out, std::string_view text);

// A document as the JSON library writes it with `indent`, but with each C1 control character
// as its \u escape, as appendJsonString writes it: the library writes them as they are.
std::string dumpJson(const Json& document, int indent);

// A file's name as JSON: a string where the name is UTF-8, and otherwise, so that its bytes
// come back exactly, an object {"bytes": BASE64} of the name's bytes in standard base64.
void appendJsonPath(std::string& out, std::string_view path);

// The name that a JSON value written by appendJsonPath gives back; nothing for any other
// value (an empty string included).
std::optional<std::string> pathFromJson(const Json& value);

// One field's value: a text as a string through the character map (its C1 control
// characters, of the bytes 0x81 0x8D 0x8F 0x90 0x9D, as \u escapes), a byte as a number, an
// opaque field as a string of hexadecimal digits.
void appendFieldJson(std::string& out, const RecordImage& image, const ValueField& field);

// The record as one compact JSON object: every field in file order under its name, each
// group as a nested object of its members; without `withOpaque` only the fields a window
// shows.
void appendRecordJson(std::string& out, const RecordKind& kind, const RecordImage& image, bool withOpaque);

// The most bytes a record document may have. The largest export, PRGR's with its fifteen
// indented entries, is about 4.4 KB, and 4.6 KB with every text character written as a \u
// escape; more than three times that leaves room for any layout a person may choose.
inline constexpr std::size_t kMaxDocumentBytes = 16 * 1024;

// How deep a record document nests: the record's object, and a group's object inside it.
inline constexpr std::size_t kRecordDepth = 2;

// What a document may be: at most `maxBytes` long and `maxDepth` arrays or objects deep
// (1: a single object or array of plain values).
struct JsonBounds {
    std::size_t maxBytes = 0;
    std::size_t maxDepth = 0;
};

// A parsed document and the numbers in it that the value does not give back as they were
// written (a fraction, an exponent, -0), under their JSON pointer ("/Spawn3/FirstNum"), so
// that a message can show what the user wrote.
struct JsonDocument {
    Json value;
    std::map<std::string, std::string> writtenNumbers;
};

// Parses `text` as one JSON document within the bounds in which no object holds a key
// twice. Deeper nesting is refused while parsing, before anything walks it; nothing throws.
// On failure `why` is a sentence without the document's name that says where and what,
// with no long excerpt, and `document` is unusable.
bool parseJson(std::string_view text, JsonBounds bounds, JsonDocument& document, std::string& why);

// A value as a message shows it: a text through inQuotes; a number as it was written, cut
// short and escaped in the same way; an object or an array by its kind alone. `at` is its
// JSON pointer.
std::string valueForMessage(const JsonDocument& document, const Json::json_pointer& at, const Json& value);

}  // namespace tavo::cli

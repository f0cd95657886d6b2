// A record as a JSON object: every field in file order under its name, texts as strings
// through the character map, bytes as numbers, opaque fields as hexadecimal strings, and
// each group as a nested object of its members.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/JsonText.h"
#include "record/RecordKinds.h"
#include "record/RecordImage.h"

namespace tavo::cli {

// The record's fields; without `withOpaque` only those a window shows.
Json recordToJson(const RecordImage& image, bool withOpaque);

// Stores a value that a document gives as a string, or as a number without a sign, into a
// field under the rules of fieldFromJson; false, with `image` unchanged, where the field
// does not take it (fieldFromJson says why).
bool storeFieldString(const FieldRef& ref, std::string_view value, RecordImage& image);
bool storeFieldNumber(const FieldRef& ref, std::uint64_t value, RecordImage& image);

// Stores one field's value, written as in the record's document, into `image`; `at` is the
// value's place in the document. On failure `why` says what the field takes.
bool fieldFromJson(const FieldRef& ref, const JsonDocument& document, const Json::json_pointer& at,
                   const Json& value, RecordImage& image, std::string& why);

// Fills `image` from the object at `at` in a document; the object holds every field of the
// kind's record, each of its own kind and width, and nothing else. On failure `why` names
// the first field at fault and `image` may hold part of the document.
bool recordFromJson(const RecordKind& kind, const JsonDocument& document, RecordImage& image, std::string& why,
                    const Json::json_pointer& at = Json::json_pointer());

}  // namespace tavo::cli

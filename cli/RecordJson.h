// A record as a JSON object: every field in file order under its name, texts as strings
// through the character map, bytes as numbers, opaque fields as hexadecimal strings, and
// each group as a nested object of its members.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "cli/RecordKinds.h"
#include "record/RecordImage.h"

namespace tavo::cli {

using Json = nlohmann::ordered_json;

// The record's fields; without `withOpaque` only those a window shows.
Json recordToJson(const RecordImage& image, bool withOpaque);

// Stores one field's value, written as in the record's document, into `image`; on failure
// `why` says what the field takes.
bool fieldFromJson(const FieldRef& ref, const Json& value, RecordImage& image, std::string& why);

// Fills `image` from a document that holds every field of the kind's record, each of its
// own kind and width, and nothing else. On failure `why` names the first field at fault
// and `image` may hold part of the document.
bool recordFromJson(const RecordKind& kind, const Json& document, RecordImage& image, std::string& why);

}  // namespace tavo::cli

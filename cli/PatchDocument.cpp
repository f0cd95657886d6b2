/*
 * Turns a patch document into a checked list of field changes, and two records into the text of
 * such a document. Reading works from the outside in: the keys of the document, its kind, then the
 * entries of "changes", whose values pass through a scratch record and so come out as the bytes a
 * record holds. The first fault ends the reading with no list and a sentence in `why`. Writing
 * compares two records field by field and appends to the buffer of `out` without flushing it.
 */
#include "cli/PatchDocument.h"

#include <algorithm>

#include "exchange/FieldValues.h"
#include "cli/RecordJson.h"
#include "record/Notation.h"

namespace tavo::cli {

using exchange::shownValue;

namespace {

// The keys of an object are exactly these.
bool hasKeys(const Json& object, std::initializer_list<std::string_view> keys, const std::string& where,
             std::string& why) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (std::ranges::find(keys, it.key()) == keys.end()) {
            why = where + " has no place for the key " + inQuotes(it.key()) + ".";
            return false;
        }
    }
    // Reached only when no key is foreign, so an object with both faults is told of the foreign
    // key.
    for (const std::string_view key : keys) {
        if (!object.contains(key)) {
            why = where + " lacks \"" + std::string(key) + "\".";
            return false;
        }
    }
    return true;
}

}  // namespace

// An empty "changes" object gives an empty list, which differs from nothing: it is a valid patch
// that changes no field.
std::optional<std::vector<Change>> readPatch(const RecordKind& kind, const JsonDocument& parsed,
                                             std::string& why) {
    const Json& document = parsed.value;
    if (!document.is_object()) {
        why = "a patch is a JSON object with \"kind\" and \"changes\".";
        return std::nullopt;
    }
    if (!hasKeys(document, {"kind", "changes"}, "the patch", why)) return std::nullopt;
    const Json& kindName = document.at("kind");
    const RecordKind* patchKind =
        kindName.is_string() ? findKind(kindName.get_ref<const std::string&>()) : nullptr;
    if (!patchKind) {
        why = "\"kind\" must be \"mons\", \"proj\" or \"prgr\".";
        return std::nullopt;
    }
    // Kinds are compared by address, so `kind` must be the very object that findKind returns for
    // its name.
    if (patchKind != &kind) {
        why = "it is a patch of " + std::string(patchKind->title) + " records, not of " +
              std::string(kind.title) + " records.";
        return std::nullopt;
    }
    const Json& changes = document.at("changes");
    if (!changes.is_object()) {
        why = "\"changes\" must be an object of the fields that the patch changes.";
        return std::nullopt;
    }
    std::vector<Change> out;
    // One scratch record serves all the values; just the field stored last is read back, so what
    // earlier entries left in it does no harm.
    RecordImage scratch(*kind.layout);
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        Change change;
        change.field = findField(kind, it.key());
        if (!change.field) {
            why = "a " + std::string(kind.title) + " record has no field " +
                  inQuotes(it.key()) + ".";
            return std::nullopt;
        }
        const std::string& name = change.field->name;
        if (!it->is_object()) {
            why = name + " must be an object with \"from\" and \"to\".";
            return std::nullopt;
        }
        if (!hasKeys(*it, {"from", "to"}, name, why)) return std::nullopt;
        for (const auto& [key, bytes, shown] : {std::tuple{"from", &change.from, &change.fromShown},
                                                std::tuple{"to", &change.to, &change.toShown}}) {
            const Json::json_pointer at = Json::json_pointer("/changes") / it.key() / key;
            if (!fieldFromJson(change.field->ref, parsed, at, it->at(key), scratch, why)) {
                why = std::string(key) + " of " + why;
                return std::nullopt;
            }
            // The bytes are copied out now because the pass for "to" overwrites the same field of
            // `scratch`.
            const auto value = scratch.fieldBytes(change.field->ref);
            bytes->assign(value.begin(), value.end());
            *shown = shownValue(scratch, *change.field);
        }
        out.push_back(std::move(change));
    }
    return out;
}

int appendPatch(const RecordKind& kind, const RecordImage& from, const RecordImage& to, Output& out) {
    // One change a line, so that patches kept in version control differ line by line.
    std::string& text = out.buffer();
    text += "{\n  \"kind\": ";
    appendJsonString(text, kind.name);
    text += ",\n  \"changes\": {";
    int changes = 0;
    for (const ValueField& field : kind.fields) {
        if (std::ranges::equal(from.fieldBytes(field.ref), to.fieldBytes(field.ref))) continue;
        text += changes++ == 0 ? "\n    " : ",\n    ";
        appendJsonString(text, field.name);
        text += ": {\"from\": ";
        appendFieldJson(text, from, field);
        text += ", \"to\": ";
        appendFieldJson(text, to, field);
        text += '}';
    }
    // With no change the brace opened above closes on its own line, giving "changes": {};
    // otherwise it closes on a line of its own.
    text += changes == 0 ? "}\n}\n" : "\n  }\n}\n";
    return changes;
}

}  // namespace tavo::cli

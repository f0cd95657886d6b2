/*
 * Converts records to JSON objects and back, with the layout deciding which fields there are and
 * how each value is spelled. Reading walks the layout and the object together, going into a group
 * by calling itself, and hands each value to one of two store functions, for strings and for
 * numbers. These only accept or refuse; the sentence about a refused value is built afterwards, so
 * a good document never pays for it. A single field can also be stored by itself through the same
 * path.
 */
#include "cli/RecordJson.h"

#include <vector>

#include "exchange/FieldValues.h"
#include "cli/JsonText.h"
#include "record/CharMap.h"

namespace tavo::cli {

using exchange::toHex;

namespace {

// The value kind picks the JSON type: hexadecimal string, number or UTF-8 string. storeFieldString
// and storeFieldNumber take back the same forms, so a change here needs one there.
Json fieldToJson(const RecordImage& image, const FieldRef& ref) {
    switch (ref.valueKind()) {
    case ValueKind::Opaque: return toHex(image.fieldBytes(ref));
    case ValueKind::Byte: return image.readByte(ref);
    case ValueKind::Text: break;
    }
    return toUtf8(image.readText(ref));
}

}  // namespace

namespace {

// fieldFromJson, with the value's place given by `placeOf`, which is called only for a
// message: a record has hundreds of fields, and their pointers and names cost more than
// the values themselves.
template <class PlaceOf>
bool storeField(const FieldRef& ref, const JsonDocument& document, const PlaceOf& placeOf, const Json& value,
                RecordImage& image, std::string& why) {
    // Negative numbers, fractions, booleans, null, arrays and objects fail here without reaching a
    // store function; 256 gets as far as storeFieldNumber and is refused there.
    const bool stored = value.is_string() ? storeFieldString(ref, value.get_ref<const std::string&>(), image)
                                          : value.is_number_unsigned() &&
                                                storeFieldNumber(ref, value.get<std::uint64_t>(), image);
    if (stored) return true;
    const std::string shown = valueForMessage(document, placeOf(), value);
    switch (ref.valueKind()) {
    case ValueKind::Opaque:
        // Each byte takes two digits, so a field 4 bytes wide asks for 8.
        why = ref.name() + " must be " + std::to_string(ref.width() * 2) +
              " hexadecimal digits in a string, not " + shown + ".";
        break;
    case ValueKind::Byte:
        why = ref.name() + " must be a whole number from 0 to 255, not " + shown + ".";
        break;
    case ValueKind::Text:
        why = ref.name() + " must be a text of exactly " + std::to_string(ref.width()) +
              " characters of the character map, not " + shown + ".";
        break;
    }
    return false;
}

}  // namespace

bool storeFieldString(const FieldRef& ref, std::string_view value, RecordImage& image) {
    switch (ref.valueKind()) {
    case ValueKind::Opaque: {
        std::vector<std::uint8_t> bytes(ref.width());
        // The digits are decoded into a separate buffer first, so a bad string leaves the image
        // untouched.
        return fromHex(value, bytes) && image.writeFieldBytes(ref, bytes);
    }
    // A byte is taken only as a number; the string "12" is refused rather than converted.
    case ValueKind::Byte: return false;
    case ValueKind::Text: break;
    }
    const std::optional<std::string> text = fromUtf8(value);
    // The length is measured after the conversion, so a character that takes several bytes in
    // UTF-8 is not counted by those bytes. A text of another length is refused, neither padded nor
    // cut.
    if (!text || text->size() != ref.width()) return false;
    image.writeText(ref, *text);
    return true;
}

bool storeFieldNumber(const FieldRef& ref, std::uint64_t value, RecordImage& image) {
    // The range must be checked before the cast, which would turn 256 into 0.
    if (ref.valueKind() != ValueKind::Byte || value > 255) return false;
    image.writeByte(ref, static_cast<std::uint8_t>(value));
    return true;
}

bool fieldFromJson(const FieldRef& ref, const JsonDocument& document, const Json::json_pointer& at,
                   const Json& value, RecordImage& image, std::string& why) {
    return storeField(ref, document, [&at] { return at; }, value, image, why);
}

namespace {

// Every field of `layout` is present in the object at `at` and no other name is. `group` is
// the group that `layout` arranges, or nullptr for the record itself.
bool objectFromJson(const RecordLayout& record, const FieldSpec* group, const JsonDocument& document,
                    const Json::json_pointer& at, const Json& object, RecordImage& image, std::string& why) {
    const RecordLayout& layout = group ? *group->sub : record;
    const auto where = [group] { return group ? std::string(group->name) : std::string("the record"); };
    if (!object.is_object()) {
        why = where() + " must be a JSON object of its fields, not " + valueForMessage(document, at, object) + ".";
        return false;
    }
    // Documents usually hold the fields in file order: the field of the same place, or the
    // next member, is looked at before the search.
    std::size_t index = 0;
    // This pass only looks for foreign names, so one of these is reported before any missing field
    // of the same object and before any of its values is stored.
    for (auto it = object.begin(); it != object.end(); ++it, ++index) {
        const bool inOrder = index < layout.fields.size() && layout.fields[index].name == it.key();
        if (!inOrder && !layout.find(it.key())) {
            why = where() + " has no field " + inQuotes(it.key()) + ".";
            return false;
        }
    }
    auto next = object.begin();
    for (const FieldSpec& f : layout.fields) {
        // `next` follows the last member found. If the members come as A, C, B and the layout
        // wants A, B, C, then A is taken directly, and B and C are found by searching.
        auto it = next != object.end() && next.key() == f.name ? next : object.find(f.name);
        if (it != object.end()) next = std::next(it);
        if (it == object.end()) {
            why = (group ? std::string(group->name) + "." : std::string()) + std::string(f.name) +
                  " is missing.";
            return false;
        }
        // Called at once for a group, which needs its own place, but for a plain field only when
        // its value is refused.
        const auto place = [&at, &f] { return at / std::string(f.name); };
        if (f.kind == FieldKind::Group) {
            if (!objectFromJson(record, &f, document, place(), *it, image, why)) return false;
            continue;
        }
        // The reference starts from the whole record even inside a group, because `image` is the
        // whole record; the group tells which entry the member belongs to.
        const FieldRef ref = group ? FieldRef{&record, group, &f} : FieldRef{&record, nullptr, &f};
        if (!storeField(ref, document, place, *it, image, why)) return false;
    }
    return true;
}

}  // namespace

// Without `withOpaque` the result lacks the opaque fields, so recordFromJson refuses it for any
// layout that has some.
Json recordToJson(const RecordImage& image, bool withOpaque) {
    const RecordLayout& layout = image.layout();
    Json out = Json::object();
    for (const FieldSpec& f : layout.fields) {
        if (f.kind != FieldKind::Group) {
            if (withOpaque || !isOpaque(f))
                out[std::string(f.name)] = fieldToJson(image, {&layout, nullptr, &f});
            continue;
        }
        Json entry = Json::object();
        for (const FieldSpec& member : f.sub->fields)
            if (withOpaque || !isOpaque(member))
                entry[std::string(member.name)] = fieldToJson(image, {&layout, &f, &member});
        // The group is added even if all its members were left out, and then stands as an empty
        // object.
        out[std::string(f.name)] = std::move(entry);
    }
    return out;
}

bool recordFromJson(const RecordKind& kind, const JsonDocument& document, RecordImage& image, std::string& why,
                    const Json::json_pointer& at) {
    // at() throws if the document has nothing at this place, so a caller that passes its own `at`
    // must know that it exists; the default is the whole document.
    return objectFromJson(*kind.layout, nullptr, document, at, document.value.at(at), image, why);
}

}  // namespace tavo::cli

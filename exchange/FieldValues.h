// Field values as tables and the command line write and read them: texts in double quotes
// in the text notation (record/CharMap.h), numbers in decimal, opaque fields as hexadecimal,
// two digits a byte.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "record/CharMap.h"
#include "record/Notation.h"
#include "record/RecordImage.h"
#include "record/RecordKinds.h"

namespace tavo::exchange {

// Lower-case hexadecimal, two digits a byte.
std::string toHex(std::span<const std::uint8_t> bytes);

// The bytes of a field, straight from the image.
inline std::span<const std::uint8_t> valueBytes(const RecordImage& image, const ValueField& field) {
    return image.bytes().subspan(field.ref.offset(), field.ref.width());
}

// The UTF-8 of each byte's character, the decimal and the hexadecimal of each byte, made once
// at start from toUtf8, formatByte and appendHex themselves.
struct Spellings {
    struct Short {
        char text[4];
        std::uint8_t size;
    };
    Short mapped[256];
    Short decimal[256];
    Short hex[256];
    Spellings();
};
extern const Spellings kSpellings;

// Writes the spelling of each byte from one of the tables at `at` and returns the end. Each
// spelling is copied four bytes at a time, so the room must allow three bytes beyond the
// spelling of the last byte.
inline char* putSpelled(char* at, const Spellings::Short (&table)[256], std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) {
        std::memcpy(at, table[b].text, sizeof table[b].text);
        at += table[b].size;
    }
    return at;
}

// The value of a field as show prints it: a text in the text notation (CharMap.h) between
// double quotes, which stand as they are inside it.
void appendShownValue(std::string& out, const RecordImage& image, const ValueField& field);

// The same written at `at`, which has room for shownValueRoom(field) bytes (a text's quotes
// and the room that putText needs); returns its end.
inline std::size_t shownValueRoom(const ValueField& field) {
    return kTextBytesPerByte * field.ref.width() + 4;
}
inline char* putShownValue(char* at, const RecordImage& image, const ValueField& field) {
    const std::span<const std::uint8_t> bytes = valueBytes(image, field);
    switch (field.ref.valueKind()) {
    case ValueKind::Opaque: return putSpelled(at, kSpellings.hex, bytes);
    case ValueKind::Byte: return putSpelled(at, kSpellings.decimal, bytes);
    case ValueKind::Text: break;
    }
    *at++ = '"';
    at = putText(at, bytes);
    *at++ = '"';
    return at;
}
std::string shownValue(const RecordImage& image, const ValueField& field);

// One NAME=VALUE of the set command, checked against its record kind: a text field takes
// a text under the fill rule, a byte field a whole number 0 to 255, an opaque field
// exactly its width as hexadecimal.
class Assignment {
public:
    // The assignment that a NAME=VALUE argument denotes, or nothing with the reason in `why`.
    static std::optional<Assignment> parse(const RecordKind& kind, std::string_view argument,
                                           std::string& why);
    // The assignment of a value to a field already found, or nothing with the reason in `why`.
    static std::optional<Assignment> make(const FieldRef& ref, std::string_view value, std::string& why);
    // The same for a byte field that is not opaque, which a caller has told apart already.
    static std::optional<Assignment> makeByte(const FieldRef& ref, std::string_view value, std::string& why);
    // The same for a text field whose value a caller has already read in the text notation:
    // `bytes` is fromText(value), given so that a table's cell is converted only once.
    static std::optional<Assignment> makeText(const FieldRef& ref, std::string_view value,
                                              std::optional<std::string> bytes, std::string& why);

    // The field's name, made when asked for: a table row holds an assignment for every cell.
    std::string name() const { return ref_.name(); }
    void applyTo(RecordImage& image) const;

private:
    using Value = std::variant<std::string, std::uint8_t, std::vector<std::uint8_t>>;
    Assignment(FieldRef ref, Value value) : ref_(ref), value_(std::move(value)) {}

    FieldRef ref_;
    Value value_;
};

}  // namespace tavo::exchange

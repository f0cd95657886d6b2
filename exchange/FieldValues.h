// Field values as tables and the command line write and read them: texts in double quotes
// through the character map, numbers in decimal, opaque fields as hexadecimal, two digits a byte.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "record/RecordKinds.h"
#include "record/Notation.h"
#include "record/RecordImage.h"

namespace tavo::exchange {

// Lower-case hexadecimal, two digits a byte.
std::string toHex(std::span<const std::uint8_t> bytes);

// The bytes that a text of hexadecimal digits (either case) denotes; nothing for an odd
// count of digits or any other character.
std::optional<std::vector<std::uint8_t>> fromHex(std::string_view digits);

inline bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The byte of each character of the map by its code point, for the code points below U+0800
// (one or two bytes of UTF-8) and those from U+2000 to U+2FFF (three bytes that begin with
// E2, where the map's pictures and punctuation lie); -1 for one outside the map. Made from
// codePointForByte, whose 256 characters are all of the map's; any other sequence is read
// by decodeUtf8 and byteForCodePoint themselves.
struct MapByCodePoint {
    static constexpr char32_t kThreeFirst = 0x2000, kThreeEnd = 0x3000;
    std::int16_t low[0x800];
    std::int16_t three[kThreeEnd - kThreeFirst];
    MapByCodePoint();

    // The byte of a well-formed sequence of two bytes (C2 to DF, then a continuation byte),
    // or of three that begins with E2 (then any two continuation bytes).
    int ofTwo(unsigned char lead, unsigned char next) const {
        return low[((lead & 0x1F) << 6) | (next & 0x3F)];
    }
    int ofE2(unsigned char second, unsigned char third) const {  // U+2000 + the 12 bits they carry
        return three[((second & 0x3F) << 6) | (third & 0x3F)];
    }

    // The character of UTF-8 at `at` (before `end`) where the tables take it at once:
    // printable ASCII as it stands, two bytes or three that begin with E2. Its byte (-1 for a
    // character outside the map) and its length in bytes; length 0 for any other sequence.
    struct Step {
        int byte;
        int length;
    };
    Step step(const unsigned char* at, const unsigned char* end) const {
        const unsigned char c = *at;
        if (c >= 0x20 && c <= 0x7E) return {c, 1};
        if (c >= 0xC2 && c <= 0xDF && end - at >= 2 && isContinuation(at[1])) return {ofTwo(c, at[1]), 2};
        if (c == 0xE2 && end - at >= 3 && isContinuation(at[1]) && isContinuation(at[2]))
            return {ofE2(at[1], at[2]), 3};
        return {-1, 0};
    }
};
extern const MapByCodePoint kMapByCodePoint;

// fromUtf8 of the character map, quicker over the printable ASCII (U+0020 to U+007E) that
// most texts are made of: each such character stands for its own byte in the map, so it is
// taken as it stands; every other character goes through fromUtf8's own steps.
std::optional<std::string> mappedFromUtf8(std::string_view utf8);
// The same written at `out`, at most `room` bytes: their count, or nothing where fromUtf8
// fails or the text stands for more than `room` bytes. No string is made: a table or a
// stream holds a text for each field of each file.
std::optional<std::size_t> mapFromUtf8(std::string_view utf8, char* out, std::size_t room);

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

// A text field's bytes through the character map, with `escape` written before each byte
// that is `special1` or `special2` (a quote doubled in CSV, a quote or a backslash escaped in
// JSON): at most three bytes a byte.
inline char* putMappedEscaped(char* at, std::span<const std::uint8_t> bytes, char special1, char special2,
                              char escape) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == static_cast<std::uint8_t>(special1) || bytes[i] == static_cast<std::uint8_t>(special2))
            *at++ = escape;
        at = putSpelled(at, kSpellings.mapped, bytes.subspan(i, 1));
    }
    return at;
}

// The value of a field as show prints it.
void appendShownValue(std::string& out, const RecordImage& image, const ValueField& field);

// The same written at `at`, which has room for shownValueRoom(field) bytes; returns its end.
inline std::size_t shownValueRoom(const ValueField& field) { return 3 * field.ref.width() + 3; }
inline char* putShownValue(char* at, const RecordImage& image, const ValueField& field) {
    const std::span<const std::uint8_t> bytes = valueBytes(image, field);
    if (field.opaque) return putSpelled(at, kSpellings.hex, bytes);
    if (field.ref.kind() == FieldKind::Byte) return putSpelled(at, kSpellings.decimal, bytes);
    *at++ = '"';
    at = putSpelled(at, kSpellings.mapped, bytes);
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
    // The same for a text field whose value a caller has already put through the character
    // map: `bytes` is fromUtf8(value), given so that a table's cell is converted only once.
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

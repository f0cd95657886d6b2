// How values are written for people, and read back: bytes as hexadecimal digits, a byte's
// value in decimal, and text from outside in double quotes as every message shows it. Every
// reader of hexadecimal or decimal in the program is one of these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavo {

enum class HexLetters { Lower, Upper };

// Two hexadecimal digits a byte, nothing between them.
void appendHex(std::string& out, std::span<const std::uint8_t> bytes, HexLetters letters = HexLetters::Lower);

// The bytes that exactly two hexadecimal digits (either case) a byte spell, into `into`:
// true when `digits` holds 2 * into.size() such digits and nothing else; false otherwise,
// with `into` holding no particular bytes.
bool fromHex(std::string_view digits, std::span<std::uint8_t> into);

// The bytes of a text of hexadecimal digits, two a byte, of any length; nothing for an odd
// count of digits or any other character.
std::optional<std::vector<std::uint8_t>> fromHex(std::string_view digits);

// The decimal text of a value: no leading zeros, sign, blanks or separators.
std::string formatByte(std::uint8_t value);

// The value of each decimal digit by its byte; 16 for every other byte, a bit that no digit's
// value has. Made when the program is built.
struct DecimalValues {
    std::uint8_t of[256];
    constexpr DecimalValues() : of() {
        for (int c = 0; c < 256; ++c) of[c] = static_cast<std::uint8_t>(c >= '0' && c <= '9' ? c - '0' : 16);
    }
};
inline constexpr DecimalValues kDecimalValues;

// The value 0 to 255 that a text of decimal digits denotes (leading zeros allowed, any
// number of them); nothing for an empty text, any other character, or a larger number.
// Inline: a table holds one for most of its cells, a stream for most of its values.
inline std::optional<std::uint8_t> parseByte(std::string_view text) {
    // Leading zeros say nothing; more than three digits after them are too many, as is any
    // other character. The digits are looked up, with no loop.
    std::size_t from = 0;
    while (text.size() - from > 3 && text[from] == '0') ++from;
    const auto* d = reinterpret_cast<const unsigned char*>(text.data()) + from;
    const auto& of = kDecimalValues.of;
    unsigned value = 0, bad = 0;
    switch (text.size() - from) {
    case 1: value = bad = of[d[0]]; break;
    case 2:
        value = of[d[0]] * 10u + of[d[1]];
        bad = of[d[0]] | of[d[1]];
        break;
    case 3:
        value = of[d[0]] * 100u + of[d[1]] * 10u + of[d[2]];
        bad = of[d[0]] | of[d[1]] | of[d[2]];
        break;
    default: return std::nullopt;  // empty, or more than three digits after the zeros
    }
    if ((bad & 16) != 0 || value > 255) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

// Whether a character shows nothing or moves the text around on a terminal: the control
// characters (C0, DEL and C1), the soft hyphen, the zero-width and direction marks, the line
// and paragraph separators, the direction embeddings and isolates, and the byte order mark.
bool unprintable(char32_t cp);

// How many characters of a text a message shows at most.
inline constexpr std::size_t kQuotedCharacters = 100;

// Where a text longer than that loses characters.
enum class Cut {
    Middle,  // its start and its end stay, so that a long path still shows its file name
    End,     // its start stays: an excerpt of a document from the place of a fault on
};

// Text from outside the program (a file name, a header cell, a field name, a value from a
// document) as every message shows it, so that no such text can hide, move or forge part of
// the message: between double quotes, with
//   \"          for a double quote inside;
//   \\          for each backslash of a run that stands right before a double quote or at
//               the end, so that none can be taken for one that escapes a quote (as Windows
//               reads its command lines); every other backslash stays as it is, so that a
//               Windows path reads as written ("C:\Mods\A.MONS", "C:\Mods\\");
//   \n \r \t    for a line feed, a carriage return and a tab;
//   \uXXXX      for every other control character (the C0 range with NUL, BEL and ESC, DEL,
//               the C1 range U+0080-U+009F) and for the characters that show nothing or turn
//               the text around on a terminal (soft hyphen, zero-width and direction marks,
//               line and paragraph separators, direction embeddings and isolates, the byte
//               order mark);
//   \xNN        for each byte that is no part of well-formed UTF-8;
// hexadecimal digits in upper case, and every other character as it is. A text of more than
// `limit` characters (each byte outside well-formed UTF-8 counting as one) keeps `limit` of
// them, with "..." in place of the rest: the first half and the last for Cut::Middle
// ("/home/ana/mo...ragons/A.MONS"), the first `limit` for Cut::End. A cut never falls
// inside a character.
std::string inQuotes(std::string_view text, std::size_t limit = kQuotedCharacters, Cut cut = Cut::Middle);

// What inQuotes puts between the quotes, for the one text that a message shows bare: a
// number as a document wrote it (-0, 5.50, 1e999), which quotes would make a string.
std::string escapedText(std::string_view text, std::size_t limit = kQuotedCharacters,
                        Cut cut = Cut::Middle);

// The sentence for a text that parseByte refuses, after what names the box or field, e.g.
//   Health: "3x" is not a whole number from 0 to 255.
// Both texts are UTF-8.
std::string notAByteMessage(std::string_view subject, std::string_view text);

}  // namespace tavo

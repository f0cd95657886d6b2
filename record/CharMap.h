// The single-byte character map: every byte of a text field has exactly one character on
// screen and back, so that any record survives a trip through a text box.
//   0x00-0x1F  the Control Pictures U+2400-U+241F (NUL shows as the NUL picture)
//   0x20-0x7E  ASCII
//   0x7F       U+2421, the DEL picture
//   0x80-0xFF  Windows-1252; its unassigned 0x81 0x8D 0x8F 0x90 0x9D stand for themselves
// Every reader of UTF-8 text through the map reads it with mappedCharacter, one table
// look-up a character; fromUtf8 and fromText copy a text of printable ASCII, whose every
// byte stands for itself, as it is. The text notation at the end writes the texts that leave the
// program outside JSON (show, table, diff), where those five would reach a terminal as C1
// control characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavo {

char32_t codePointForByte(std::uint8_t byte);

// The byte that a character stands for, or nothing for a character outside the map.
std::optional<std::uint8_t> byteForCodePoint(char32_t codePoint);

// The code point that stands for the NUL byte; a name box that is empty up to it counts as
// empty for the PRGR mark rule.
inline constexpr char32_t kNulPicture = U'\u2400';

// The byte of each code point of the map, -1 for every other one, for the two ranges that
// hold all 256 of them: below U+0800 (one or two bytes of UTF-8) and U+2000 to U+2FFF (three
// bytes that begin with E2, where the pictures and the punctuation lie). Made when the
// program is built, from codePointForByte.
struct CodePointBytes {
    static constexpr char32_t kHighFirst = 0x2000, kHighEnd = 0x3000;
    std::int16_t low[0x800];
    std::int16_t high[kHighEnd - kHighFirst];
};
extern const CodePointBytes kCodePointBytes;

// The character of the map that UTF-8 spells at `at` (before `end`, with at < end): the byte
// it stands for and the length of its sequence. Byte -1 for a sequence that is malformed,
// cut short by `end`, or of a character outside the map; each of the map's characters is a
// byte below 0x80, a well-formed pair that begins with C2 to DF, or a well-formed three that
// begins with E2, so no other sequence needs decoding.
struct MappedCharacter {
    int byte;
    std::size_t length;
};
inline MappedCharacter mappedCharacter(const unsigned char* at, const unsigned char* end) {
    const auto continues = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    const unsigned char lead = *at;
    if (lead < 0x80) return {kCodePointBytes.low[lead], 1};
    if (lead >= 0xC2 && lead <= 0xDF && end - at >= 2 && continues(at[1]))
        return {kCodePointBytes.low[(lead & 0x1F) << 6 | (at[1] & 0x3F)], 2};
    if (lead == 0xE2 && end - at >= 3 && continues(at[1]) && continues(at[2]))
        return {kCodePointBytes.high[(at[1] & 0x3F) << 6 | (at[2] & 0x3F)], 3};
    return {-1, 0};
}

// Single-byte text to UTF-8 through the map, and back; fromUtf8 fails on malformed UTF-8
// and on any character outside the map.
std::string toUtf8(std::string_view bytes);
std::optional<std::string> fromUtf8(std::string_view utf8);
// The same written into `out`: the count of bytes, or nothing where fromUtf8 fails or the
// text stands for more bytes than `out` holds. A table or a stream holds a text for each
// field of each file, and this makes no string for one.
std::optional<std::size_t> fromUtf8(std::string_view utf8, std::span<char> out);

// The text notation: a text through the map, but for the five bytes whose characters are
// C1 control characters, each written as its escape \u0081, \u008D, \u008F, \u0090 or
// \u009D. Read, an escape (hexadecimal digits in either case) after a run of 2n+1
// backslashes stands for n backslashes and its byte, and after a run of 2n for n backslashes
// and the escape's own six characters; every other backslash is itself, as Windows reads
// backslashes before a double quote. So a text that holds no escape reads as through
// fromUtf8. Written, a run of backslashes right before one of the five bytes, or before the
// characters of an escape, is doubled: "\\u0081" is the record's \u0081, "\\\u0081" a
// backslash and the byte 0x81. A field's width counts the escape as one character.

// Whether a byte is one of the five that the notation writes as an escape.
constexpr bool escapedInText(std::uint8_t byte) {
    return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

// The byte whose escape follows a backslash at the start of `text` (u00 and the byte's two
// hexadecimal digits, in either case), or -1. JSON's \u escapes of the same five code
// points read the same.
int escapedByte(std::string_view text);

// The most bytes that the notation takes for one byte: an escape.
inline constexpr std::size_t kTextBytesPerByte = 6;

// Writes `bytes` in the notation at `at` and returns the end. The room must hold
// kTextBytesPerByte bytes a byte and three more, for each spelling is copied four bytes at a
// time. With `csvQuotes`, each double quote is written twice, as a quoted CSV cell holds it.
char* putText(char* at, std::span<const std::uint8_t> bytes, bool csvQuotes = false);
std::string toText(std::string_view bytes);

// The bytes a text in the notation stands for, written into `out`: their count, or nothing
// where fromUtf8 would fail on a character or they are more than `out` holds. No string is
// made, as for fromUtf8.
std::optional<std::size_t> fromText(std::string_view text, std::span<char> out);
std::optional<std::string> fromText(std::string_view text);

}  // namespace tavo

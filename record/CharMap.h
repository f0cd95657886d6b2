// The single-byte character map: every byte of a text field has exactly one character on
// screen and back, so that any record survives a trip through a text box.
//   0x00-0x1F  the Control Pictures U+2400-U+241F (NUL shows as the NUL picture)
//   0x20-0x7E  ASCII
//   0x7F       U+2421, the DEL picture
//   0x80-0xFF  Windows-1252; its unassigned 0x81 0x8D 0x8F 0x90 0x9D stand for themselves
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavo {

char32_t codePointForByte(std::uint8_t byte);

// The byte that a character stands for, or nothing for a character outside the map.
std::optional<std::uint8_t> byteForCodePoint(char32_t codePoint);

// The code point that stands for the NUL byte; a name box that is empty up to it counts as
// empty for the PRGR mark rule.
inline constexpr char32_t kNulPicture = U'\u2400';

// Single-byte text to UTF-8 through the map, and back; fromUtf8 fails on malformed UTF-8
// and on any character outside the map.
std::string toUtf8(std::string_view bytes);
std::optional<std::string> fromUtf8(std::string_view utf8);

}  // namespace tavo

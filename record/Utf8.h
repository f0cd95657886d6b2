// UTF-8 for the whole program: the one decoder and encoder, and the conversions between
// UTF-8 text and UTF-16 and between UTF-8 text and a path of the file system. Every text
// inside the program is UTF-8, and paths travel between its layers as UTF-8 (std::string);
// only the edges convert, through these functions.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavo {

// The character whose well-formed UTF-8 sequence starts at `at` (below text.size()), with
// `at` moved past it. Nothing for a malformed sequence: a byte that starts none (a
// continuation byte, C0, C1, F5-FF), an overlong form, a surrogate (U+D800-U+DFFF), a value
// beyond U+10FFFF, or a sequence cut short by the end or by a byte that does not continue
// it. `at` then moves past the malformed part only: its first byte and the continuation
// bytes that could still have belonged to it, so that the byte that broke the sequence off
// is read again as the start of the next one.
std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t& at);

// Appends the UTF-8 sequence of a code point, which is at most U+10FFFF and no surrogate.
void appendUtf8(std::string& out, char32_t codePoint);

// True when the whole text is well-formed UTF-8.
bool isUtf8(std::string_view text);

// UTF-8 to UTF-16, surrogate pairs beyond U+FFFF; nothing for a text that is not
// well-formed UTF-8.
std::optional<std::u16string> utf16FromUtf8(std::string_view text);
// UTF-16 to UTF-8; nothing for a text that holds an unpaired surrogate, which no UTF-8
// text can spell.
std::optional<std::string> utf8FromUtf16(std::u16string_view text);

// UTF-16 to the program's text, keeping each unpaired surrogate as the three bytes that
// UTF-8's pattern gives its value (U+D800 as ED A0 80), which no UTF-8 decoder accepts: a
// name that Windows allows but no UTF-8 text can spell reaches a message, which shows those
// bytes escaped, and a file operation, which refuses it. Well-formed UTF-16 gives exactly
// what utf8FromUtf16 gives.
std::string utf8KeepingLoneSurrogates(std::u16string_view text);
// The first unpaired surrogate that such a text spells, nothing when it spells none.
std::optional<char16_t> loneSurrogateIn(std::string_view text);

// A path from its UTF-8 text, and the UTF-8 text of a path, never through a code page.
// On Windows, where a path is UTF-16 inside, both convert exactly between UTF-8 and UTF-16;
// a text that is not well-formed UTF-8 names no path there, and a path whose name holds an
// unpaired surrogate (which Windows allows) has no UTF-8 text: each gives nothing, so that a
// caller refuses the name instead of meeting another file under a changed one. On POSIX
// systems a path is bytes, which pass unchanged both ways, so both always give a result: a
// name that is not UTF-8 keeps its bytes and opens again.
std::optional<std::filesystem::path> pathFromUtf8(std::string_view text);
std::optional<std::string> utf8FromPath(const std::filesystem::path& path);

}  // namespace tavo

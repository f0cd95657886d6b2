#include "record/CharMap.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "record/Utf8.h"

namespace tavo {
namespace {

// Windows-1252 for 0x80-0x9F; the five bytes it leaves unassigned map to themselves.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

constexpr char32_t codePointOf(std::uint8_t byte) {
    if (byte < 0x20) return 0x2400 + byte;
    if (byte < 0x7F) return byte;
    if (byte == 0x7F) return 0x2421;
    if (byte < 0xA0) return kHigh[byte - 0x80];
    return byte;  // 0xA0-0xFF: Windows-1252 agrees with Latin-1
}

// A character of the map outside both ranges of the table would not build: the throw is
// not a constant expression.
constexpr CodePointBytes tableOfMap() {
    CodePointBytes table{};
    for (std::int16_t& b : table.low) b = -1;
    for (std::int16_t& b : table.high) b = -1;
    for (int b = 0; b < 256; ++b) {
        const char32_t cp = codePointOf(static_cast<std::uint8_t>(b));
        if (cp < std::size(table.low))
            table.low[cp] = static_cast<std::int16_t>(b);
        else if (cp >= CodePointBytes::kHighFirst && cp < CodePointBytes::kHighEnd)
            table.high[cp - CodePointBytes::kHighFirst] = static_cast<std::int16_t>(b);
        else
            throw "a character of the map lies outside the table";
    }
    return table;
}

// The UTF-8 of each byte's character, with room to be copied four bytes at a time.
struct Spelling {
    char text[4];
    std::uint8_t size;
};
constexpr std::array<Spelling, 256> spellingsOfMap() {
    std::array<Spelling, 256> out{};
    for (int b = 0; b < 256; ++b) {
        const char32_t cp = codePointOf(static_cast<std::uint8_t>(b));
        Spelling& s = out[b];
        if (cp < 0x80) {
            s = {{static_cast<char>(cp)}, 1};
        } else if (cp < 0x800) {
            s = {{static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F))}, 2};
        } else {
            s = {{static_cast<char>(0xE0 | cp >> 12), static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
                  static_cast<char>(0x80 | (cp & 0x3F))},
                 3};
        }
    }
    return out;
}
constinit const std::array<Spelling, 256> kSpellingOfByte = spellingsOfMap();

// Whether every byte of a text is printable ASCII (0x20-0x7E), which through the map is the
// byte it stands for, as most texts are; with `noBackslash`, but for the backslash, which the
// notation reads as the start of an escape.
bool plainAscii(std::string_view text, bool noBackslash) {
    return std::ranges::all_of(text, [noBackslash](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x20 && b < 0x7F && !(noBackslash && b == '\\');
    });
}

// A plain text (plainAscii) copied into `out` as its bytes: their count, or nothing for more
// than `out` holds.
std::optional<std::size_t> copyPlain(std::string_view text, std::span<char> out) {
    if (text.size() > out.size()) return std::nullopt;
    std::copy(text.begin(), text.end(), out.begin());
    return text.size();
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

constinit const CodePointBytes kCodePointBytes = tableOfMap();

char32_t codePointForByte(std::uint8_t byte) { return codePointOf(byte); }

std::optional<std::uint8_t> byteForCodePoint(char32_t cp) {
    int byte = -1;
    if (cp < std::size(kCodePointBytes.low))
        byte = kCodePointBytes.low[cp];
    else if (cp >= CodePointBytes::kHighFirst && cp < CodePointBytes::kHighEnd)
        byte = kCodePointBytes.high[cp - CodePointBytes::kHighFirst];
    if (byte < 0) return std::nullopt;
    return static_cast<std::uint8_t>(byte);
}

std::string toUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) appendUtf8(out, codePointForByte(static_cast<std::uint8_t>(c)));
    return out;
}

std::optional<std::size_t> fromUtf8(std::string_view utf8, std::span<char> out) {
    if (plainAscii(utf8, false)) return copyPlain(utf8, out);
    const auto* at = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = at + utf8.size();
    std::size_t count = 0;
    for (; at != end; ++count) {
        if (count == out.size()) return std::nullopt;
        const MappedCharacter c = mappedCharacter(at, end);
        if (c.byte < 0) return std::nullopt;
        out[count] = static_cast<char>(c.byte);
        at += c.length;
    }
    return count;
}

std::optional<std::string> fromUtf8(std::string_view utf8) {
    std::string out(utf8.size(), '\0');  // a character of the map takes at least one byte of UTF-8
    const std::optional<std::size_t> count = fromUtf8(utf8, out);
    if (!count) return std::nullopt;
    out.resize(*count);
    return out;
}

int escapedByte(std::string_view text) {
    if (text.size() < 5 || !text.starts_with("u00")) return -1;
    const int high = hexDigit(text[3]), low = hexDigit(text[4]);
    if (high < 0 || low < 0 || !escapedInText(static_cast<std::uint8_t>(high << 4 | low))) return -1;
    return high << 4 | low;
}

char* putText(char* at, std::span<const std::uint8_t> bytes, bool csvQuotes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        if (b == '\\') {
            // The whole run, doubled where an escape or the characters of one follow it.
            const std::size_t run = std::min(text.find_first_not_of('\\', i), text.size()) - i;
            i += run;
            const bool before = i < text.size() && (escapedInText(static_cast<std::uint8_t>(text[i])) ||
                                                    escapedByte(text.substr(i)) >= 0);
            at = std::fill_n(at, before ? 2 * run : run, '\\');
            continue;
        }
        ++i;
        if (escapedInText(b)) {
            at = std::copy_n("\\u00", 4, at);
            *at++ = kDigits[b >> 4];
            *at++ = kDigits[b & 0x0F];
            continue;
        }
        if (csvQuotes && b == '"') *at++ = '"';
        std::memcpy(at, kSpellingOfByte[b].text, sizeof kSpellingOfByte[b].text);
        at += kSpellingOfByte[b].size;
    }
    return at;
}

std::string toText(std::string_view bytes) {
    std::string out(kTextBytesPerByte * bytes.size() + 3, '\0');
    const char* end =
        putText(out.data(), std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    out.resize(static_cast<std::size_t>(end - out.data()));
    return out;
}

std::optional<std::size_t> fromText(std::string_view text, std::span<char> out) {
    if (plainAscii(text, true)) return copyPlain(text, out);
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\\') {
            std::size_t run = std::min(text.find_first_not_of('\\', i), text.size()) - i;
            i += run;
            const int byte = escapedByte(text.substr(i));
            const bool escapes = byte >= 0 && run % 2 == 1;
            if (byte >= 0) run /= 2;
            if (run + escapes > out.size() - count) return std::nullopt;
            std::fill_n(out.data() + count, run, '\\');
            count += run;
            if (escapes) {
                out[count++] = static_cast<char>(byte);
                i += 5;
            }
            continue;
        }
        if (count == out.size()) return std::nullopt;
        const auto* at = reinterpret_cast<const unsigned char*>(text.data()) + i;
        const MappedCharacter c = mappedCharacter(at, at + (text.size() - i));
        if (c.byte < 0) return std::nullopt;
        out[count++] = static_cast<char>(c.byte);
        i += c.length;
    }
    return count;
}

std::optional<std::string> fromText(std::string_view text) {
    std::string out(text.size(), '\0');  // no character of the notation stands for more than one byte
    const std::optional<std::size_t> count = fromText(text, out);
    if (!count) return std::nullopt;
    out.resize(*count);
    return out;
}

}  // namespace tavo

#include "record/Notation.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#include "record/Utf8.h"

namespace tavo {
namespace {

constexpr char kUpperDigits[] = "0123456789ABCDEF";

// The byte that each pair of bytes spells as two hexadecimal digits (either case), indexed
// by the two bytes as they lie in memory (a 16-bit load of them); -1 for every pair that is
// not two digits. A field holds up to 96 bytes, a line of a stream more than 400: two digits
// are one look-up, in a table made when the program is built.
constexpr int hexDigitValue(int c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}
struct HexPairs {
    std::int16_t of[1 << 16];
    constexpr HexPairs() : of() {
        for (int first = 0; first < 256; ++first) {
            for (int second = 0; second < 256; ++second) {
                const int high = hexDigitValue(first), low = hexDigitValue(second);
                const int at = std::endian::native == std::endian::little ? first | second << 8 : first << 8 | second;
                of[at] = static_cast<std::int16_t>(high < 0 || low < 0 ? -1 : high * 16 + low);
            }
        }
    }
};
constexpr HexPairs kHexPairs;


}  // namespace

bool unprintable(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0xAD || (cp >= 0x200B && cp <= 0x200F) ||
           (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0xFEFF;
}

namespace {

// The character that starts at `at`, with `at` moved past it; nothing for a byte that is no
// part of well-formed UTF-8, with `at` moved past that one byte, so that each such byte is a
// character of its own.
std::optional<char32_t> nextCharacter(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    const std::optional<char32_t> cp = decodeUtf8(text, at);
    if (!cp) at = start + 1;
    return cp;
}

// One character of a text (its bytes `bytes`, its code point `cp`, or nothing for a byte
// outside well-formed UTF-8) as inQuotes shows it; `doubledBackslash` tells whether a
// backslash is shown as two.
void appendShown(std::string& out, std::string_view bytes, std::optional<char32_t> cp,
                 bool doubledBackslash) {
    const auto hex = [&out](char32_t value, int digits) {
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
            out += kUpperDigits[(value >> shift) & 0x0F];
    };
    if (!cp) {
        out += "\\x";
        hex(static_cast<std::uint8_t>(bytes[0]), 2);
    } else if (*cp == '"') {
        out += "\\\"";
    } else if (*cp == '\\') {
        out += doubledBackslash ? "\\\\" : "\\";
    } else if (*cp == '\n') {
        out += "\\n";
    } else if (*cp == '\r') {
        out += "\\r";
    } else if (*cp == '\t') {
        out += "\\t";
    } else if (unprintable(*cp)) {
        out += "\\u";
        hex(*cp, 4);  // every such character lies below U+10000
    } else {
        out += bytes;
    }
}

}  // namespace

void appendHex(std::string& out, std::span<const std::uint8_t> bytes, HexLetters letters) {
    static constexpr char kLower[] = "0123456789abcdef";
    const char* digits = letters == HexLetters::Upper ? kUpperDigits : kLower;
    for (const std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
}

bool fromHex(std::string_view digits, std::span<std::uint8_t> into) {
    if (digits.size() != 2 * into.size()) return false;
    const char* text = digits.data();
    int bad = 0;  // negative once any pair was not two digits
    for (std::size_t i = 0; i < into.size(); ++i) {
        std::uint16_t pair;
        std::memcpy(&pair, text + 2 * i, sizeof pair);
        const int value = kHexPairs.of[pair];
        bad |= value;
        into[i] = static_cast<std::uint8_t>(value);
    }
    return bad >= 0;
}

std::optional<std::vector<std::uint8_t>> fromHex(std::string_view digits) {
    if (digits.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes(digits.size() / 2);
    if (!fromHex(digits, bytes)) return std::nullopt;
    return bytes;
}

std::string formatByte(std::uint8_t value) { return std::to_string(value); }

std::string escapedText(std::string_view text, std::size_t limit, Cut cut) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count) nextCharacter(text, at);
    // The characters shown are those before `head` and those from `tail` on.
    std::size_t head = count, tail = count;
    if (count > limit) {
        head = cut == Cut::Middle ? limit / 2 : limit;
        tail = count - (limit - head);
    }
    std::string out;
    std::size_t runEnd = 0;   // where the last run of backslashes met ends
    bool doubledRun = false;  // whether that run stands right before a quote or at the end
    std::size_t index = 0;
    for (std::size_t at = 0; at < text.size(); ++index) {
        const std::size_t start = at;
        const std::optional<char32_t> cp = nextCharacter(text, at);
        if (cp == U'\\' && start >= runEnd) {
            runEnd = std::min(text.find_first_not_of('\\', start), text.size());
            doubledRun = runEnd == text.size() || text[runEnd] == '"';
        }
        if (index == head && head < tail) out += "...";
        if (index < head || index >= tail) appendShown(out, text.substr(start, at - start), cp, doubledRun);
    }
    return out;
}

std::string inQuotes(std::string_view text, std::size_t limit, Cut cut) {
    std::string out = "\"";
    out += escapedText(text, limit, cut);
    out += '"';
    return out;
}

std::string notAByteMessage(std::string_view subject, std::string_view text) {
    return std::string(subject) + " " + inQuotes(text) + " is not a whole number from 0 to 255.";
}

}  // namespace tavo

#include "record/Notation.h"

namespace tavo {

void appendHex(std::string& out, std::span<const std::uint8_t> bytes, HexLetters letters) {
    static constexpr char kLower[] = "0123456789abcdef";
    static constexpr char kUpper[] = "0123456789ABCDEF";
    const char* digits = letters == HexLetters::Upper ? kUpper : kLower;
    for (const std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
}

std::string inQuotes(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out += text;
    out += '"';
    return out;
}

}  // namespace tavo

#include "record/CharMap.h"

#include <array>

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

}  // namespace

char32_t codePointForByte(std::uint8_t byte) {
    if (byte < 0x20) return 0x2400 + byte;
    if (byte < 0x7F) return byte;
    if (byte == 0x7F) return 0x2421;
    if (byte < 0xA0) return kHigh[byte - 0x80];
    return byte;  // 0xA0-0xFF: Windows-1252 agrees with Latin-1
}

std::optional<std::uint8_t> byteForCodePoint(char32_t cp) {
    if (cp >= 0x2400 && cp < 0x2420) return static_cast<std::uint8_t>(cp - 0x2400);
    if (cp == 0x2421) return std::uint8_t{0x7F};
    if (cp >= 0x20 && cp < 0x7F) return static_cast<std::uint8_t>(cp);
    if (cp >= 0xA0 && cp <= 0xFF) return static_cast<std::uint8_t>(cp);
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == cp) return static_cast<std::uint8_t>(0x80 + i);
    return std::nullopt;
}

std::string toUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) appendUtf8(out, codePointForByte(static_cast<std::uint8_t>(c)));
    return out;
}

std::optional<std::string> fromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const std::optional<char32_t> cp = decodeUtf8(utf8, at);
        const std::optional<std::uint8_t> byte = cp ? byteForCodePoint(*cp) : std::nullopt;
        if (!byte) return std::nullopt;
        out += static_cast<char>(*byte);
    }
    return out;
}

}  // namespace tavo

// What every fuzz target shares: a check that stops the run on a broken invariant, a UTF-8
// decoder of its own, so that the targets judge the program's texts without the program's
// code, and records made from the input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/RecordImage.h"
#include "record/RecordKinds.h"

namespace tavo::fuzz {

// libFuzzer and the corpus replay both take the abort as a fault and keep the input.
[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::abort();
}

inline void require(bool holds, const std::string& what) {
    if (!holds) fail(what);
}

// The code points of well-formed UTF-8 (no overlong form, no surrogate, nothing above
// U+10FFFF), or nothing.
inline std::optional<std::u32string> decodeUtf8(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        std::size_t extra = 0;
        char32_t cp = 0, least = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, cp = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, cp = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, cp = lead & 0x07, least = 0x10000;
        } else {
            return std::nullopt;
        }
        if (i + extra >= text.size() && extra > 0) return std::nullopt;  // cut short
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        out += cp;
        i += 1 + extra;
    }
    return out;
}

// A message fit for a terminal: well-formed UTF-8 without any control character, and short.
inline bool printableMessage(std::string_view message, std::size_t most) {
    if (message.size() > most) return false;
    const std::optional<std::u32string> points = decodeUtf8(message);
    if (!points) return false;
    for (const char32_t cp : *points)
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return false;
    return true;
}

// The kind that one byte of the input chooses.
inline const RecordKind& kindOf(std::uint8_t choice) {
    return recordKinds()[choice % recordKinds().size()];
}

// A record of the kind holding `pattern` repeated over all its bytes (zeros for an empty
// one), so that a short input reaches every field.
inline RecordImage recordOf(const RecordKind& kind, std::string_view pattern) {
    RecordImage image(*kind.layout);
    std::vector<std::uint8_t> bytes(image.size(), 0);
    for (std::size_t i = 0; i < bytes.size() && !pattern.empty(); ++i)
        bytes[i] = static_cast<std::uint8_t>(pattern[i % pattern.size()]);
    image.replaceBytes(bytes);
    return image;
}

}  // namespace tavo::fuzz

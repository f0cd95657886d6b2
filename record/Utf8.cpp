/*
 * Converts between UTF-8, UTF-16 and file system paths. decodeUtf8 reads one code point and moves
 * the caller's position on, and the loops over UTF-8 text are built on it; appendUtf8 is its
 * counterpart for the loops over UTF-16. The strict conversions return nothing at the first
 * malformed sequence. Two functions treat lone surrogates apart: one writes them as three bytes,
 * the other finds such bytes again.
 */
#include "record/Utf8.h"

#include <cstdint>

namespace tavo {
namespace {

constexpr bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

// `at` must be inside the text, as the lead byte is read without a test. On failure it still moves
// by at least one byte, to just after a bad lead or to the first byte that does not fit, so a loop
// that carries on after an error ends and can resume at a byte that may start a new sequence.
std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t& at) {
    const auto byte = [&text](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    // The lead byte gives the length; the range of the second byte is narrowed where the
    // lead alone would allow an overlong form (E0, F0), a surrogate (ED) or a value beyond
    // U+10FFFF (F4). C0, C1 and F5-FF lead only overlong forms or values beyond U+10FFFF.
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        ++at;
        return std::nullopt;
    }
    // The shift leaves the lead's payload bits: masks 0x1F, 0x0F and 0x07 for lengths 2, 3 and 4.
    // E2 82 AC starts as 2, becomes 0x82 and ends as U+20AC.
    char32_t codePoint = lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const std::size_t i = at + k;
        // The end of the text is tested before the byte is read; only the second byte has the
        // narrowed range.
        if (i >= text.size() || byte(i) < (k == 1 ? low : 0x80) || byte(i) > (k == 1 ? high : 0xBF)) {
            at = i;
            return std::nullopt;
        }
        codePoint = (codePoint << 6) | (byte(i) & 0x3Fu);
    }
    at += length;
    return codePoint;
}

// Checks nothing: a surrogate takes the three-byte branch (D800 becomes ED A0 80), which
// utf8KeepingLoneSurrogates relies on. Strict callers must sort surrogates out first.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();)
        if (!decodeUtf8(text, at)) return false;
    return true;
}

std::optional<std::u16string> utf16FromUtf8(std::string_view text) {
    std::u16string out;
    // Enough for the whole result: no sequence gives more units than it has bytes, four bytes
    // giving two.
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::optional<char32_t> cp = decodeUtf8(text, at);
        if (!cp) return std::nullopt;
        if (*cp < 0x10000) {
            out += static_cast<char16_t>(*cp);
        } else {
            // U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give D83D and its lower
            // ten, 0x200, give DE00.
            out += static_cast<char16_t>(0xD800 + ((*cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((*cp - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::optional<std::string> utf8FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        // The low half of a pair is consumed together with its high half below, so one met here
        // stands alone.
        if (isLowSurrogate(unit)) return std::nullopt;
        if (!isHighSurrogate(unit)) {
            appendUtf8(out, unit);
            continue;
        }
        if (i + 1 == text.size() || !isLowSurrogate(text[i + 1])) return std::nullopt;
        // The increment steps over the low half. D83D DE00 gives 0x10000 + 0xF400 + 0x200, which
        // is U+1F600.
        appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[++i] - 0xDC00));
    }
    return out;
}

// With a lone surrogate in the input the result is not valid UTF-8: isUtf8 refuses it and
// loneSurrogateIn finds the unit.
std::string utf8KeepingLoneSurrogates(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1]))
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[++i] - 0xDC00));
        else
            appendUtf8(out, unit);  // a lone surrogate gets the three bytes of its value
    }
    return out;
}

std::optional<char16_t> loneSurrogateIn(std::string_view text) {
    const auto byte = [&text](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    for (std::size_t at = 0; at < text.size();) {
        // Kept because a failed decode moves `at`: for ED A0 80 it stops on A0, while the test
        // below needs the ED.
        const std::size_t start = at;
        if (decodeUtf8(text, at)) continue;
        if (byte(start) == 0xED && start + 2 < text.size() && byte(start + 1) >= 0xA0 && byte(start + 1) <= 0xBF &&
            byte(start + 2) >= 0x80 && byte(start + 2) <= 0xBF)
            return static_cast<char16_t>(0xD000 | ((byte(start + 1) & 0x3F) << 6) | (byte(start + 2) & 0x3F));
    }
    // Also the answer for text that is malformed in other ways, so it does not show that the text
    // is valid UTF-8.
    return std::nullopt;
}

#ifdef _WIN32
// A Windows path holds wchar_t, which is UTF-16 there: its units are copied one by one, so
// that no conversion of the standard library (nor the ANSI code page) takes part.
std::optional<std::filesystem::path> pathFromUtf8(std::string_view text) {
    const std::optional<std::u16string> wide = utf16FromUtf8(text);
    if (!wide) return std::nullopt;
    return std::filesystem::path(std::wstring(wide->begin(), wide->end()));
}

// Returns nothing for a name with a lone surrogate, which Windows permits in file names.
std::optional<std::string> utf8FromPath(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    return utf8FromUtf16(std::u16string(wide.begin(), wide.end()));
}
#else
// Paths are byte strings here, so the bytes pass unchanged and unchecked, and malformed UTF-8
// still yields a path.
std::optional<std::filesystem::path> pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::string(text));
}

std::optional<std::string> utf8FromPath(const std::filesystem::path& path) { return path.native(); }
#endif

}  // namespace tavo

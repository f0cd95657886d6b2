#include "record/FileNames.h"

#include <cstddef>

#include "record/Utf8.h"

namespace tavo {
namespace {

// The small letter of a capital of Latin (Basic Latin, Latin-1, Latin Extended-A), Greek or
// Cyrillic; every other character as it is.
char32_t folded(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 0x20;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    if (c == 0x178) return 0xFF;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        // Pairs of capital and small letter, the capital first; between U+0139 and U+0148 and
        // from U+0179 the pairs start one place later.
        const bool oddFirst = (c >= 0x139 && c <= 0x148) || c >= 0x179;
        return (c % 2 == (oddFirst ? 1u : 0u)) ? c + 1 : c;
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The next character of a name at `at`, moving past it: its code point, or for a byte that
// is no part of well-formed UTF-8 a value above every code point, so that such names come last.
char32_t nextCharacter(std::string_view name, std::size_t& at) {
    const std::size_t start = at;
    if (const std::optional<char32_t> c = decodeUtf8(name, at)) return *c;
    at = start + 1;
    return 0x110000 + static_cast<unsigned char>(name[start]);
}

// The run of digits at `at`, moving past it, without its leading zeros.
std::string_view number(std::string_view name, std::size_t& at) {
    while (at < name.size() && name[at] == '0' && at + 1 < name.size() && isDigit(name[at + 1])) ++at;
    const std::size_t start = at;
    while (at < name.size() && isDigit(name[at])) ++at;
    return name.substr(start, at - start);
}

// -1, 0 or 1 as `a` comes before, with or after `b` letter case aside and with numbers by
// their value.
int compareAsListed(std::string_view a, std::string_view b) {
    std::size_t i = 0, k = 0;
    while (i < a.size() && k < b.size()) {
        if (isDigit(a[i]) && isDigit(b[k])) {
            const std::string_view x = number(a, i), y = number(b, k);
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (const int c = x.compare(y); c != 0) return c < 0 ? -1 : 1;
            continue;
        }
        const char32_t x = folded(nextCharacter(a, i)), y = folded(nextCharacter(b, k));
        if (x != y) return x < y ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (k < b.size()) return -1;
    return 0;
}

}  // namespace

std::string_view nameAsOpened(std::string_view path) {
#ifdef _WIN32
    if (path.starts_with("\\\\?\\") || path.starts_with("\\??\\")) return path;
    const std::size_t start = path.find_last_of("/\\") + 1;
    const std::string_view name = path.substr(start);
    if (name == "." || name == "..") return path;
    std::size_t end = path.size();
    while (end > start && (path[end - 1] == '.' || path[end - 1] == ' ')) --end;
    return path.substr(0, end);
#else
    return path;
#endif
}

bool fileNameBefore(std::string_view a, std::string_view b) {
    const int listed = compareAsListed(a, b);
    return listed != 0 ? listed < 0 : a < b;
}

}  // namespace tavo

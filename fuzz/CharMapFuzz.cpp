// The character map over any bytes: every byte of a text shows as exactly one character
// and comes back as the same byte, and a text typed in comes in exactly when each of its
// characters is one of the map's 256, judged by a decoder and a table of this target's own.
// The text notation writes no C1 control character, gives every text back, and reads a text
// without its escapes as the map does.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "record/CharMap.h"

namespace {

using namespace tavo;
using tavo::fuzz::require;

// The map as a table: the character of each byte, and the byte of each such character.
const std::map<char32_t, std::uint8_t>& byteOfCharacter() {
    static const std::map<char32_t, std::uint8_t> table = [] {
        std::map<char32_t, std::uint8_t> out;
        for (int b = 0; b < 256; ++b) {
            const char32_t cp = codePointForByte(static_cast<std::uint8_t>(b));
            require(out.emplace(cp, static_cast<std::uint8_t>(b)).second, "two bytes share one character");
            require(byteForCodePoint(cp) == static_cast<std::uint8_t>(b), "a character maps to another byte");
        }
        return out;
    }();
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto& table = byteOfCharacter();

    // The input as the bytes of a text field.
    const std::string shown = toUtf8(input);
    const std::optional<std::u32string> characters = tavo::fuzz::decodeUtf8(shown);
    require(characters.has_value(), "toUtf8 wrote malformed UTF-8");
    require(characters->size() == input.size(), "a byte did not show as exactly one character");
    for (std::size_t i = 0; i < input.size(); ++i) {
        const auto it = table.find((*characters)[i]);
        require(it != table.end() && it->second == static_cast<std::uint8_t>(input[i]),
                "a byte shows as another byte's character");
    }
    require(fromUtf8(shown) == std::string(input), "a text did not come back as its bytes");

    // The same bytes in the text notation: no C1 control character, and back as the bytes.
    const std::string written = toText(input);
    const std::optional<std::u32string> writtenCharacters = tavo::fuzz::decodeUtf8(written);
    require(writtenCharacters.has_value(), "toText wrote malformed UTF-8");
    for (const char32_t cp : *writtenCharacters)
        require(cp < 0x80 || cp > 0x9F, "toText wrote a C1 control character");
    require(fromText(written) == std::string(input), "a text did not come back from the text notation");

    // The input as text typed in.
    std::optional<std::string> expected;
    if (const std::optional<std::u32string> typed = tavo::fuzz::decodeUtf8(input)) {
        expected.emplace();
        for (const char32_t cp : *typed) {
            const auto it = table.find(cp);
            if (it == table.end()) {
                expected.reset();
                break;
            }
            *expected += static_cast<char>(it->second);
        }
    }
    require(fromUtf8(input) == expected, "fromUtf8 disagrees with the map on a typed text");
    // Typed in the text notation: as through the map wherever no backslash stands before u00
    // and 81, 8D, 8F, 90 or 9D (in either case).
    bool escape = false;
    for (std::size_t at = input.find("\\u00"); at != std::string_view::npos;
         at = input.find("\\u00", at + 1)) {
        std::string digits(input.substr(at + 4, 2));
        for (char& c : digits)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        escape =
            escape || digits == "81" || digits == "8D" || digits == "8F" || digits == "90" || digits == "9D";
    }
    if (!escape)
        require(fromText(input) == expected, "fromText disagrees with the map on a text without escapes");
    // The same into room of its own, exactly as large as the text's bytes and one byte short.
    std::string room(input.size(), '\0');
    const std::optional<std::size_t> count = fromUtf8(input, room);
    require(count == (expected ? std::optional<std::size_t>(expected->size()) : std::nullopt),
            "fromUtf8 into room disagrees on the count of bytes");
    if (expected) {
        require(room.substr(0, *count) == *expected, "fromUtf8 into room wrote other bytes");
        if (!expected->empty())
            require(!fromUtf8(input, std::span(room.data(), expected->size() - 1)),
                    "fromUtf8 into room took more than the room");
    }
    return 0;
}

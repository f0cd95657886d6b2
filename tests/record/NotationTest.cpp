// Bytes as hexadecimal digits in either letter case, and texts in quotes.
#include <gtest/gtest.h>

#include <vector>

#include "record/Notation.h"

namespace tavo {
namespace {

TEST(Notation, HexIsTwoDigitsAByteAppendedToWhatIsThere) {
    struct Row {
        std::vector<std::uint8_t> bytes;
        const char* lower;
        const char* upper;
    };
    const Row rows[] = {
        {{}, "=", "="},
        {{0x00}, "=00", "=00"},
        {{0x0A, 0xA0}, "=0aa0", "=0AA0"},
        {{0x09, 0x10, 0xCC, 0xFF}, "=0910ccff", "=0910CCFF"},
    };
    for (const Row& row : rows) {
        std::string lower = "=", upper = "=";
        appendHex(lower, row.bytes);
        appendHex(upper, row.bytes, HexLetters::Upper);
        EXPECT_EQ(lower, row.lower);
        EXPECT_EQ(upper, row.upper);
    }
}

TEST(Notation, QuotesTakeTheTextAsItIs) {
    const std::pair<std::string_view, std::string_view> rows[] = {{"", "\"\""},
                                                                  {"Health", "\"Health\""},
                                                                  {"a\"b", "\"a\"b\""},
                                                                  {{"\0x", 2}, {"\"\0x\"", 4}}};
    for (const auto& [text, quoted] : rows) EXPECT_EQ(inQuotes(text), quoted);
}

}  // namespace
}  // namespace tavo

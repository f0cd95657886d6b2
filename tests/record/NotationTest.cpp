// Bytes as hexadecimal digits in either letter case, a byte's value in decimal, and text
// from outside in quotes. The readers are tried on every character in every place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "record/Notation.h"

namespace tavo {
namespace {

// The longest field of any record, in bytes: MONS's Raw480.
constexpr std::size_t kLongestField = 96;
// The longest record, in bytes: a field can be no wider.
constexpr std::size_t kLongestRecord = 576;

// The value of a hexadecimal digit as a person reads it, -1 for any other character.
int digitValue(unsigned char c) {
    const char* const digits = "0123456789abcdef";
    const char lower = c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    const char* at = c == 0 ? nullptr : std::strchr(digits, lower);
    return at ? static_cast<int>(at - digits) : -1;
}

// `count` bytes that hold every value, and their digits with the letters of each byte in
// turn lower, upper and mixed, so that every pair of digits a byte can have appears.
std::vector<std::uint8_t> patternBytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    return bytes;
}
std::string mixedDigits(std::span<const std::uint8_t> bytes) {
    std::string lower, upper, out;
    appendHex(lower, bytes);
    appendHex(upper, bytes, HexLetters::Upper);
    for (std::size_t i = 0; i < lower.size(); ++i) out += (i / 2 + i) % 3 == 0 ? upper[i] : lower[i];
    return out;
}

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

TEST(Hex, EveryByteInEitherCaseIsReadBack) {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        std::string lower, upper;
        appendHex(lower, std::span(&byte, 1));
        appendHex(upper, std::span(&byte, 1), HexLetters::Upper);
        for (const std::string& digits :
             {lower, upper, std::string{lower[0], upper[1]}, std::string{upper[0], lower[1]}}) {
            std::uint8_t into = static_cast<std::uint8_t>(~byte);
            EXPECT_TRUE(fromHex(digits, std::span(&into, 1))) << digits;
            EXPECT_EQ(into, byte) << digits;
            EXPECT_EQ(fromHex(digits), std::vector<std::uint8_t>{byte}) << digits;
        }
    }
}

// Every one of the 256 byte values as a character, in every place of the digits of a field
// as wide as a record: only a hexadecimal digit is taken, as the value it has.
TEST(Hex, EveryCharacterInEveryPlaceIsTakenExactlyWhenItIsADigit) {
    const std::vector<std::uint8_t> bytes = patternBytes(kLongestRecord);
    std::string digits = mixedDigits(bytes);
    std::vector<std::uint8_t> into(kLongestRecord);
    for (std::size_t at = 0; at < digits.size(); ++at) {
        const char kept = digits[at];
        for (int c = 0; c < 256; ++c) {
            digits[at] = static_cast<char>(c);
            const int value = digitValue(static_cast<unsigned char>(c));
            const bool taken = fromHex(digits, into);
            ASSERT_EQ(taken, value >= 0) << "character " << c << " at " << at;
            if (!taken) continue;
            const std::uint8_t other = bytes[at / 2];
            const int expected = at % 2 == 0 ? value * 16 + (other & 0x0F) : (other & 0xF0) + value;
            ASSERT_EQ(into[at / 2], expected) << "character " << c << " at " << at;
        }
        digits[at] = kept;
    }
    ASSERT_TRUE(fromHex(digits, into));
    EXPECT_EQ(into, bytes);
}

// Every count of digits up to a record's width in bytes: an even count fills a field of half
// as many bytes and no other; an odd count is no bytes at all.
TEST(Hex, EveryLengthFillsExactlyItsWidth) {
    const std::vector<std::uint8_t> bytes = patternBytes(kLongestRecord);
    const std::string all = mixedDigits(bytes);
    std::vector<std::uint8_t> into(kLongestRecord + 1);
    for (std::size_t length = 0; length <= all.size(); ++length) {
        const std::string_view digits = std::string_view(all).substr(0, length);
        const std::size_t width = length / 2;
        const std::vector<std::uint8_t> expected(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(width));
        if (length % 2 == 0) {
            ASSERT_TRUE(fromHex(digits, std::span(into).first(width))) << length;
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), into.begin())) << length;
            ASSERT_EQ(fromHex(digits), expected) << length;
        } else {
            ASSERT_FALSE(fromHex(digits, std::span(into).first(width))) << length;
            ASSERT_FALSE(fromHex(digits)) << length;
        }
        ASSERT_FALSE(fromHex(digits, std::span(into).first(width + 1))) << length;
        if (width > 0) {
            ASSERT_FALSE(fromHex(digits, std::span(into).first(width - 1))) << length;
        }
    }
    static_assert(kLongestField <= kLongestRecord);
}

TEST(Decimal, FormatByteIsPlainDecimal) {
    const std::pair<std::uint8_t, const char*> rows[] = {{0, "0"}, {9, "9"}, {10, "10"}, {100, "100"}, {255, "255"}};
    for (const auto& [value, text] : rows) EXPECT_EQ(formatByte(value), text);
}

TEST(Decimal, ParseByteTakesDecimalDigitsOnly) {
    const std::pair<const char*, int> accepted[] = {{"0", 0}, {"9", 9}, {"10", 10}, {"255", 255},
                                                    {"007", 7}, {"000000000000000255", 255}};
    for (const auto& [text, value] : accepted) {
        const auto parsed = parseByte(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(*parsed, value) << text;
    }
    const char* refused[] = {"256", "-1", "+1", "x", "", " ", " 5", "5 ", "1 2", "0x10", "1.0", "1e2", "٣",
                             "1234567890123456789012345678901234567890"};
    for (const char* text : refused) EXPECT_FALSE(parseByte(text)) << '"' << text << '"';
    EXPECT_FALSE(parseByte(std::string_view("1\0", 2)));
}

TEST(Decimal, RefusedNumberMessageNamesTheBoxAndQuotesTheText) {
    EXPECT_EQ(notAByteMessage("Health:", "3x"), "Health: \"3x\" is not a whole number from 0 to 255.");
    EXPECT_EQ(notAByteMessage("Spawn3.FirstNum:", ""), "Spawn3.FirstNum: \"\" is not a whole number from 0 to 255.");
}

// Every text of one to three characters, each any of the 256 byte values: taken exactly
// when it is all digits, as the number they spell, up to 255.
TEST(Decimal, EveryShortTextIsTakenExactlyWhenItIsAByte) {
    const auto expected = [](std::string_view text) -> std::optional<std::uint8_t> {
        unsigned value = 0;
        for (const char c : text) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        if (text.empty() || value > 255) return std::nullopt;
        return static_cast<std::uint8_t>(value);
    };
    std::string text;
    for (int a = 0; a < 256; ++a) {
        text.assign(1, static_cast<char>(a));
        ASSERT_EQ(parseByte(text), expected(text)) << a;
        for (int b = 0; b < 256; ++b) {
            text.resize(2);
            text[1] = static_cast<char>(b);
            ASSERT_EQ(parseByte(text), expected(text)) << a << " " << b;
            text.resize(3);
            for (int c = 0; c < 256; ++c) {
                text[2] = static_cast<char>(c);
                ASSERT_EQ(parseByte(text), expected(text)) << a << " " << b << " " << c;
            }
        }
    }
}

// Every value as formatByte writes it, after any count of zeros up to the digits of a
// record's width, and with each byte value as a character in each place of such a text:
// read back as itself, and refused once any character is no digit.
TEST(Decimal, EveryValueAfterAnyZerosIsReadBackAndEveryOtherCharacterRefused) {
    for (int v = 0; v < 256; ++v) {
        const auto value = static_cast<std::uint8_t>(v);
        const std::string written = formatByte(value);
        const std::size_t longest = 2 * kLongestRecord - written.size();
        const std::size_t zeroCounts[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 100, 575, longest};
        for (const std::size_t zeros : zeroCounts) {
            std::string text = std::string(zeros, '0') + written;
            ASSERT_EQ(parseByte(text), value) << text;
            if (zeros > 8) continue;
            for (std::size_t at = 0; at < text.size(); ++at) {
                const char kept = text[at];
                for (int c = 0; c < 256; ++c) {
                    if (c >= '0' && c <= '9') continue;
                    text[at] = static_cast<char>(c);
                    ASSERT_FALSE(parseByte(text)) << v << " with " << c << " at " << at;
                }
                text[at] = kept;
            }
        }
    }
    // One more digit makes any value other than a lone 0 through 25 too large.
    for (int v = 26; v < 256; ++v) EXPECT_FALSE(parseByte(formatByte(static_cast<std::uint8_t>(v)) + "0")) << v;
}

// Text from outside, as messages show it: everything that could hide, move or forge part of
// the message is escaped, and a long text keeps its start and its end.
TEST(Notation, QuotesEscapeWhatDoesNotPrintAndCutLongTexts) {
    const std::string ae = "\xc3\xa4";  // a with diaeresis, two bytes in UTF-8
    struct Row {
        std::string text;
        std::string shown;
    };
    const Row rows[] = {
        {"", R"("")"},
        {"Health", R"("Health")"},
        // No quote or backslash inside can close the quotes early. A backslash is doubled
        // only where it could be taken for one that escapes a quote: a Windows path reads as
        // written.
        {"say \"done\"", R"("say \"done\"")"},
        {"a\\\" forged \"b", R"("a\\\" forged \"b")"},
        {"a\\\\\"b", R"("a\\\\\"b")"},
        {"x\\", R"("x\\")"},
        {"C:\\Mods\\Units\\A.MONS", R"("C:\Mods\Units\A.MONS")"},
        {"C:\\Mods\\\\", R"("C:\Mods\\\\")"},
        {"\n\r\t", R"("\n\r\t")"},
        {std::string("\0\a\x1b\x7f", 4), R"("\u0000\u0007\u001B\u007F")"},  // NUL, BEL, ESC, DEL
        {"\x1b[31mred\r\n", R"("\u001B[31mred\r\n")"},
        // The C1 controls; the no-break space after them prints.
        {"\xc2\x80 \xc2\x85 \xc2\x9f \xc2\xa0", "\"\\u0080 \\u0085 \\u009F \xc2\xa0\""},
        {"\xc2\xad \xe2\x80\x8b \xe2\x80\xae \xe2\x80\xa8 \xe2\x81\xa6 \xef\xbb\xbf",
         R"("\u00AD \u200B \u202E \u2028 \u2066 \uFEFF")"},
        // Characters beyond ASCII that print stay: Drachenzähmer, the NUL picture, the euro sign,
        // a four-byte character.
        {"Drachenz" + ae + "hmer \xe2\x90\x80 \xe2\x82\xac \xf0\x9f\x98\x80",
         "\"Drachenz" + ae + "hmer \xe2\x90\x80 \xe2\x82\xac \xf0\x9f\x98\x80\""},
        // Each byte outside well-formed UTF-8 is shown on its own.
        {"Zo\xeb.MONS", R"("Zo\xEB.MONS")"},            // Latin-1
        {"\xff\x80", R"("\xFF\x80")"},                  // no lead byte, a stray continuation
        {"\xc0\x80", R"("\xC0\x80")"},                  // an overlong NUL
        {"\xe0\x80\x80", R"("\xE0\x80\x80")"},          // an overlong three-byte form
        {"\xed\xa0\x80", R"("\xED\xA0\x80")"},          // a surrogate
        {"\xf4\x90\x80\x80", R"("\xF4\x90\x80\x80")"},  // beyond U+10FFFF
        {"\xe2\x82", R"("\xE2\x82")"},                  // cut short at the end
        {"\xe2\x82z", R"("\xE2\x82z")"},                // cut short before another character
        // Up to 100 characters stay whole; beyond, the first 50 and the last 50 stay.
        {std::string(100, 'x'), '"' + std::string(100, 'x') + '"'},
        {std::string(60, 'a') + std::string(41, 'z'), '"' + std::string(50, 'a') + "..." +
                                                          std::string(9, 'a') + std::string(41, 'z') + '"'},
        {"/home/" + std::string(120, 'd') + "/Drachenz" + ae + "hmer.MONS",
         "\"/home/" + std::string(44, 'd') + "..." + std::string(31, 'd') + "/Drachenz" + ae + "hmer.MONS\""},
        // A character at the cut stays or goes whole, however many bytes it has.
        {[&] {
             std::string s;
             for (int i = 0; i < 101; ++i) s += ae;
             return s;
         }(),
         [&] {
             std::string s = "\"";
             for (int i = 0; i < 50; ++i) s += ae;
             s += "...";
             for (int i = 0; i < 50; ++i) s += ae;
             return s + '"';
         }()},
        {std::string(49, 'x') + "\xe2\x82\xac\xf0\x9f\x98\x80" + std::string(60, 'y'),
         '"' + std::string(49, 'x') + "\xe2\x82\xac..." + std::string(50, 'y') + '"'},
        // Characters are counted before they are escaped; an escape is never cut.
        {std::string(101, '\x01'), [] {
             std::string s = "\"";
             for (int i = 0; i < 100; ++i) s += i == 50 ? "...\\u0001" : "\\u0001";
             return s + '"';
         }()},
        {std::string(101, '\xff'), [] {
             std::string s = "\"";
             for (int i = 0; i < 100; ++i) s += i == 50 ? "...\\xFF" : "\\xFF";
             return s + '"';
         }()},
    };
    for (const Row& row : rows) EXPECT_EQ(inQuotes(row.text), row.shown) << row.shown;
}

TEST(Notation, TheLimitAndThePlaceOfTheCutCanBeGiven) {
    struct Row {
        std::string_view text;
        std::size_t limit;
        Cut cut;
        std::string_view shown;
    };
    const Row rows[] = {
        {"abcdef", 6, Cut::Middle, R"("abcdef")"}, {"abcdef", 5, Cut::Middle, R"("ab...def")"},
        {"abcdef", 3, Cut::End, R"("abc...")"},    {"abcdef", 0, Cut::Middle, R"("...")"},
        {"a\nbc", 2, Cut::End, R"("a\n...")"},
    };
    for (const Row& row : rows) EXPECT_EQ(inQuotes(row.text, row.limit, row.cut), row.shown) << row.shown;
    // The same without the quotes, for a number as a document wrote it.
    EXPECT_EQ(escapedText("-0"), "-0");
    EXPECT_EQ(escapedText("5.50\x1b"), "5.50\\u001B");
    EXPECT_EQ(escapedText(std::string(150, '9')), std::string(50, '9') + "..." + std::string(50, '9'));
}

}  // namespace
}  // namespace tavo

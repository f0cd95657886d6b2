// Bytes as hexadecimal digits in either letter case, and text from outside in quotes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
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

// Every byte has one character and back; characters outside the map are refused.
#include <gtest/gtest.h>

#include <set>

#include "record/CharMap.h"

namespace tavo {
namespace {

TEST(CharMap, EveryByteRoundTripsThroughOneDistinctCharacter) {
    std::set<char32_t> seen;
    for (int b = 0; b < 256; ++b) {
        const char32_t cp = codePointForByte(static_cast<std::uint8_t>(b));
        EXPECT_TRUE(seen.insert(cp).second) << "byte " << b << " shares its character";
        const auto back = byteForCodePoint(cp);
        ASSERT_TRUE(back) << b;
        EXPECT_EQ(*back, b);
    }
}

TEST(CharMap, ShowsBytesAsTheTableSays) {
    const std::pair<std::uint8_t, char32_t> rows[] = {
        {0x00, char32_t{0x2400}}, {0x0A, char32_t{0x240A}}, {0x1F, char32_t{0x241F}}, {0x20, U' '},     {0x41, U'A'},
        {0x7E, U'~'},      {0x7F, char32_t{0x2421}}, {0x80, char32_t{0x20AC}}, {0x81, char32_t{0x0081}}, {0x8D, char32_t{0x008D}},
        {0x8F, char32_t{0x008F}}, {0x90, char32_t{0x0090}}, {0x9D, char32_t{0x009D}}, {0x9F, char32_t{0x0178}}, {0xA0, char32_t{0x00A0}},
        {0xE9, char32_t{0x00E9}}, {0xFF, char32_t{0x00FF}},
    };
    for (const auto& [byte, cp] : rows) EXPECT_EQ(codePointForByte(byte), cp) << int(byte);
}

TEST(CharMap, RefusesCharactersOutsideTheMap) {
    for (const char32_t cp : {U'\0', U'\n', U'\t', char32_t{0x007F}, char32_t{0x0080}, char32_t{0x0085}, char32_t{0x0100}, char32_t{0x2420},
                              char32_t{0x2422}, char32_t{0x4E2D}, char32_t{0x1F600}})
        EXPECT_FALSE(byteForCodePoint(cp)) << std::hex << static_cast<unsigned>(cp);
}

TEST(CharMap, Utf8RoundTripsEveryByte) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const auto back = fromUtf8(toUtf8(all));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, all);
    EXPECT_EQ(toUtf8(std::string("A\0", 2)), "A\xE2\x90\x80");
}

TEST(CharMap, Utf8RefusesMalformedAndUnmappedText) {
    // Cut short, a stray continuation, overlong forms of A and of the map's U+00AC (C2 AC), a
    // surrogate, a byte that starts nothing, a character outside the map, a control character.
    for (const char* text : {"\xC3", "\xE2\x90", "\xC2\xC2\xAC", "\x80", "\xC1\x81", "\xE0\x82\xAC",
                             "\xF0\x80\x82\xAC", "\xED\xA0\x80", "\xFF", "\xE4\xB8\xAD", "\n"})
        EXPECT_FALSE(fromUtf8(text)) << text;
    EXPECT_EQ(fromUtf8("caf\xC3\xA9"), std::optional<std::string>("caf\xE9"));
}

}  // namespace
}  // namespace tavo

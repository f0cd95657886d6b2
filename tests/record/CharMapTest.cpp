// Every byte has one character and back; characters outside the map are refused. The
// conversion from UTF-8 is tried on every code point and on every short sequence of bytes.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "record/CharMap.h"
#include "record/Utf8.h"

namespace tavo {
namespace {

// The map as the table of its 256 characters, each to its byte.
const std::map<char32_t, std::uint8_t>& byteOfCharacter() {
    static const std::map<char32_t, std::uint8_t> table = [] {
        std::map<char32_t, std::uint8_t> out;
        for (int b = 0; b < 256; ++b) out.emplace(codePointForByte(static_cast<std::uint8_t>(b)), b);
        return out;
    }();
    return table;
}

// A text through the map as the general UTF-8 decoder and the table read it.
std::optional<std::string> expectedBytes(std::string_view utf8) {
    std::string out;
    for (std::size_t at = 0; at < utf8.size();) {
        const std::optional<char32_t> cp = decodeUtf8(utf8, at);
        if (!cp) return std::nullopt;
        const auto it = byteOfCharacter().find(*cp);
        if (it == byteOfCharacter().end()) return std::nullopt;
        out += static_cast<char>(it->second);
    }
    return out;
}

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
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(fromUtf8(toUtf8(one)), one) << b;
        all += one;
    }
    const auto back = fromUtf8(toUtf8(all));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, all);
    EXPECT_EQ(toUtf8(std::string("A\0", 2)), "A\xE2\x90\x80");
}

// Every code point, each alone and between two characters of the map: taken exactly when it
// is one of the map's 256, as its byte.
TEST(CharMap, EveryCodePointIsTakenExactlyWhenItIsOneOfTheMap) {
    std::size_t taken = 0;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;  // no UTF-8 spells a surrogate
        const auto it = byteOfCharacter().find(cp);
        const std::optional<std::uint8_t> expected =
            it == byteOfCharacter().end() ? std::nullopt : std::optional<std::uint8_t>(it->second);
        ASSERT_EQ(byteForCodePoint(cp), expected) << std::hex << static_cast<unsigned>(cp);
        std::string utf8;
        appendUtf8(utf8, cp);
        const std::optional<std::string> alone = fromUtf8(utf8);
        ASSERT_EQ(alone.has_value(), expected.has_value()) << std::hex << static_cast<unsigned>(cp);
        if (!expected) continue;
        ++taken;
        ASSERT_EQ(*alone, std::string(1, static_cast<char>(*expected)));
        ASSERT_EQ(fromUtf8("A" + utf8 + "\xE2\x82\xAC"), "A" + *alone + "\x80");
    }
    EXPECT_EQ(taken, 256u);
}

// Every sequence of one or two bytes, and every one of three that begins with a lead byte
// of two, three or four: taken exactly as the general decoder and the table take it, so
// that malformed UTF-8 (cut short, overlong, a surrogate, a stray continuation, no lead at
// all) is refused wherever it stands.
TEST(CharMap, EveryShortSequenceOfBytesIsTakenAsTheDecoderReadsIt) {
    std::string text;
    char room[3];
    for (int a = 0; a < 256; ++a) {
        text.assign(1, static_cast<char>(a));
        ASSERT_EQ(fromUtf8(text), expectedBytes(text)) << a;
        for (int b = 0; b < 256; ++b) {
            text.resize(2);
            text[1] = static_cast<char>(b);
            ASSERT_EQ(fromUtf8(text), expectedBytes(text)) << a << " " << b;
            if (a < 0xC0) continue;
            text.resize(3);
            for (int c = 0; c < 256; ++c) {
                text[2] = static_cast<char>(c);
                const std::optional<std::string> expected = expectedBytes(text);
                ASSERT_EQ(fromUtf8(text), expected) << a << " " << b << " " << c;
                const std::optional<std::size_t> count = fromUtf8(text, room);
                ASSERT_EQ(count, expected ? std::optional<std::size_t>(expected->size()) : std::nullopt);
            }
        }
    }
}

// The form that writes into room of its own: the count of bytes, and nothing once the text
// stands for more than the room holds.
TEST(CharMap, Utf8IntoRoomTakesAtMostTheRoom) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = toUtf8(all);
    char room[257];
    EXPECT_EQ(fromUtf8(utf8, room), 256u);
    EXPECT_EQ(std::string(room, 256), all);
    EXPECT_EQ(fromUtf8(utf8, std::span(room, 256)), 256u);
    EXPECT_FALSE(fromUtf8(utf8, std::span(room, 255)));
    EXPECT_EQ(fromUtf8("", std::span(room, 0)), 0u);
    EXPECT_FALSE(fromUtf8("\xE2\x82\xAC", std::span(room, 0)));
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

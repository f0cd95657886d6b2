// Every byte has one character and back; characters outside the map are refused. The
// conversion from UTF-8 is tried on every code point and on every short sequence of bytes.
// The text notation is tried on every text of every byte and of the characters its escapes
// are made of.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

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

// Printable ASCII, most texts, is copied as it is; any other byte goes through the map a
// character at a time. Both readers agree: a text reads as the same text with a character
// beyond ASCII after it, which always goes the general way, less that character's byte,
// into room of every size; for every text of one or two bytes and for printable texts of many
// lengths, backslashes among them.
TEST(CharMap, PrintableAsciiReadsAsTheGeneralWayReadsIt) {
    const std::string beyond = "\xC3\xA9";  // U+00E9, the byte 0xE9
    using Reader = std::optional<std::size_t> (*)(std::string_view, std::span<char>);
    const std::pair<const char*, Reader> readers[] = {{"fromUtf8", fromUtf8}, {"fromText", fromText}};
    std::vector<char> plain(256), general(257);
    const auto agree = [&](const std::string& text) {
        const std::string longer = text + beyond;
        for (const auto& [name, read] : readers) {
            const std::optional<std::size_t> whole = read(longer, general);
            for (std::size_t room = 0; room <= text.size() + 1; ++room) {
                const std::optional<std::size_t> got = read(text, std::span(plain).first(room));
                const std::optional<std::size_t> other = read(longer, std::span(general).first(room + 1));
                ASSERT_EQ(got.has_value(), other.has_value()) << name << " \"" << text << "\" in " << room;
                if (!got) continue;
                ASSERT_EQ(*got + 1, *other) << name << " " << text;
                ASSERT_EQ(std::string(plain.data(), *got) + '\xE9', std::string(general.data(), *other)) << name << " " << text;
            }
            ASSERT_EQ(read(text, plain).has_value(), whole.has_value()) << name << " " << text;
        }
    };
    std::string text;
    for (int a = 0; a < 256; ++a) {
        text.assign(1, static_cast<char>(a));
        agree(text);
        for (int b = 0; b < 256; ++b) {
            text.resize(2);
            text[1] = static_cast<char>(b);
            agree(text);
        }
    }
    unsigned seed = 1;
    for (std::size_t length = 0; length <= 200; ++length) {
        text.clear();
        for (std::size_t i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            text += static_cast<char>(0x20 + (seed >> 16) % 0x5F);
        }
        agree(text);
        if (length >= 6) {  // and with an escape of the notation in it
            text.replace(length / 2 - 3, 6, "\\u0081");
            agree(text);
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
// The five bytes that the notation escapes are those whose characters are C1 controls.
TEST(TextNotation, EscapesExactlyTheBytesWhoseCharactersAreC1Controls) {
    for (int b = 0; b < 256; ++b) {
        const char32_t cp = codePointForByte(static_cast<std::uint8_t>(b));
        EXPECT_EQ(escapedInText(static_cast<std::uint8_t>(b)), cp >= 0x80 && cp <= 0x9F) << b;
    }
}

// Whether a text holds a character that a terminal takes for a control: C0, DEL or C1.
bool holdsControl(std::string_view utf8) {
    for (std::size_t at = 0; at < utf8.size();) {
        const std::optional<char32_t> cp = decodeUtf8(utf8, at);
        if (!cp || *cp < 0x20 || (*cp >= 0x7F && *cp <= 0x9F)) return true;
    }
    return false;
}

// Every text of one or two bytes, and every text of up to seven bytes made of the backslash,
// the characters of an escape and the byte it stands for: written with no control
// character, as wide as written, and read back as the same bytes, also into room of exactly
// its size and refused by room a byte short.
TEST(TextNotation, EveryTextOfBytesComesBackFromWhatIsWritten) {
    const auto check = [](const std::string& bytes) {
        const std::string text = toText(bytes);
        ASSERT_FALSE(holdsControl(text)) << text;
        ASSERT_EQ(fromText(text), bytes) << text;
        std::vector<char> room(bytes.size());
        ASSERT_EQ(fromText(text, room), bytes.size()) << text;
        if (!bytes.empty()) {
            ASSERT_FALSE(fromText(text, std::span(room.data(), bytes.size() - 1))) << text;
        }
    };
    std::string bytes;
    for (int a = 0; a < 256; ++a) {
        check(std::string(1, static_cast<char>(a)));
        for (int b = 0; b < 256; ++b) check({static_cast<char>(a), static_cast<char>(b)});
    }
    const std::string alphabet = "\\u081d\x81";
    std::vector<std::size_t> digits;
    for (std::size_t length = 0; length <= 7; ++length) {
        digits.assign(length, 0);
        for (;;) {
            bytes.clear();
            for (const std::size_t d : digits) bytes += alphabet[d];
            check(bytes);
            std::size_t i = 0;
            while (i < length && ++digits[i] == alphabet.size()) digits[i++] = 0;
            if (i == length) break;
        }
    }
}

// A text that holds no escape (a backslash, then u00 and 81, 8D, 8F, 90 or 9D in either case)
// reads as fromUtf8 reads it: every text of one or two bytes, of three that begin with a lead
// byte, and of up to seven characters made of those of an escape and of its characters raw.
TEST(TextNotation, EveryTextWithoutAnEscapeReadsAsTheMapReadsIt) {
    std::string text;
    char room[3];
    for (int a = 0; a < 256; ++a) {
        text.assign(1, static_cast<char>(a));
        ASSERT_EQ(fromText(text), fromUtf8(text)) << a;
        for (int b = 0; b < 256; ++b) {
            text.resize(2);
            text[1] = static_cast<char>(b);
            ASSERT_EQ(fromText(text), fromUtf8(text)) << a << " " << b;
            if (a < 0xC0) continue;
            text.resize(3);
            for (int c = 0; c < 256; ++c) {
                text[2] = static_cast<char>(c);
                ASSERT_EQ(fromText(text), fromUtf8(text)) << a << " " << b << " " << c;
                ASSERT_EQ(fromText(text, room), fromUtf8(text, room)) << a << " " << b << " " << c;
            }
        }
    }
    const std::vector<std::string> characters = {"\\", "u", "0", "8", "1", "D", "\xC2\x81"};
    std::vector<std::size_t> digits;
    std::size_t escapes = 0;
    for (std::size_t length = 0; length <= 7; ++length) {
        digits.assign(length, 0);
        for (;;) {
            text.clear();
            for (const std::size_t d : digits) text += characters[d];
            bool escape = false;
            for (const char* e : {"\\u0081", "\\u008D"})
                escape = escape || text.find(e) != std::string::npos;
            if (!escape)
                ASSERT_EQ(fromText(text), fromUtf8(text)) << text;
            else
                ++escapes;
            std::size_t i = 0;
            while (i < length && ++digits[i] == characters.size()) digits[i++] = 0;
            if (i == length) break;
        }
    }
    EXPECT_GT(escapes, 0u);
}

// Runs of backslashes before an escape, before the characters of one and elsewhere, and near
// misses of an escape, each written as the notation writes the bytes and read back; and the
// texts that only a reader meets (another letter case, a run of either parity).
TEST(TextNotation, BackslashesBeforeAnEscapeAreReadAsWindowsReadsThemBeforeAQuote) {
    struct Case {
        std::string bytes, text;
        bool written;  // whether toText writes `bytes` as `text`, not just reads it so
    };
    const Case cases[] = {
        {"A\x81" "BC", "A\\u0081BC", true},
        {"\x81\x8D\x8F\x90\x9D", "\\u0081\\u008D\\u008F\\u0090\\u009D", true},
        {"\\\x81", "\\\\\\u0081", true},                 // a backslash before the byte: three and the escape
        {"\\\\\x9D", "\\\\\\\\\\u009D", true},           // two: five
        {"\\u0081", "\\\\u0081", true},                  // the record's own \u0081: two, then u0081
        {"\\\\u0090", "\\\\\\\\u0090", true},            // two before it: four
        {"\\u008d", "\\\\u008d", true},                  // either case is an escape, so doubled too
        {"\\\\", "\\\\", true},                          // a run before nothing stays
        {"C:\\Mods\\", "C:\\Mods\\", true},
        {"\\u0041\\u0080\\u00810", "\\u0041\\u0080\\\\u00810", true},  // only the five are escapes
        {"\\n\\\"", "\\n\\\"", true},
        {"u0081\x81", "u0081\\u0081", true},             // u0081 without a backslash is itself
        {"\\ u0081", "\\ u0081", true},
        {"\x81", "\\u0081", true},
        {"\x8D\x9D", "\\u008d\\u009d", false},           // digits in lower case are read too
        {"\x81", "\xC2\x81", false},                     // the character itself, as fromUtf8 reads it
        {"\\\\u0081", "\\\\\\\\u0081", true},
        {"\\\\\x81", "\\\\\\\\\\u0081", true},
        {"\\U0081", "\\U0081", true},                    // a capital U makes no escape
        {"\\u81", "\\u81", true},
        {"\\u00", "\\u00", true},
        {"\\u008", "\\u008", true},
    };
    for (const auto& [bytes, text, written] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(fromText(text), bytes);
        if (written) {
            EXPECT_EQ(toText(bytes), text);
        }
    }
}

// A field's width counts an escape as one character: a four-character field takes A\u0081BC.
TEST(TextNotation, AnEscapeIsOneCharacterOfAField) {
    char room[4];
    EXPECT_EQ(fromText("A\\u0081BC", room), 4u);
    EXPECT_EQ(std::string(room, 4), "A\x81" "BC");
    EXPECT_FALSE(fromText("A\\u0081BCD", room));
    EXPECT_EQ(fromText("\\\\\\u0081\\", room), 3u);
    EXPECT_EQ(std::string(room, 3), "\\\x81\\");
    EXPECT_FALSE(fromText("\\\\\\\\\\\\\\\\\\\\", room));  // ten backslashes are ten
    // A character outside the map fails as in fromUtf8, escape or not.
    EXPECT_FALSE(fromText("\\u0081\xE4\xB8\xAD"));
    EXPECT_FALSE(fromText("\n\\u0081"));
}

// The CSV form doubles each quote and nothing else.
TEST(TextNotation, CsvQuotesAreDoubled) {
    const std::string bytes = "\"a\\\x81\"";
    std::string out(kTextBytesPerByte * bytes.size() + 3, '\0');
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const char* end = putText(out.data(), std::span(data, bytes.size()), true);
    EXPECT_EQ(std::string(out.c_str(), end), "\"\"a\\\\\\u0081\"\"");
}

}  // namespace tavo

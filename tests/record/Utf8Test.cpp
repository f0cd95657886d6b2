// The one UTF-8 decoder, the conversion to UTF-16 and back, and paths from and to UTF-8
// text, on the system's own file names too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "record/Utf8.h"
#include "tests/support/TestFiles.h"

namespace tavo {
namespace {

TEST(Utf8, DecodesWellFormedSequencesAndStepsOverMalformedParts) {
    struct Row {
        std::string text;
        std::size_t from;
        std::optional<char32_t> decoded;
        std::size_t next;  // where the next character starts
    };
    const std::vector<Row> rows = {
        // Well-formed, one to four bytes, at the edges of each length and of the surrogates.
        {"A", 0, U'A', 1},
        {std::string(1, '\0'), 0, U'\0', 1},
        {"\x7f", 0, char32_t{0x7F}, 1},
        {"\xc2\x80", 0, char32_t{0x80}, 2},
        {"\xc3\xa4", 0, char32_t{0xE4}, 2},
        {"\xdf\xbf", 0, char32_t{0x7FF}, 2},
        {"\xe0\xa0\x80", 0, char32_t{0x800}, 3},
        {"\xe2\x82\xac", 0, char32_t{0x20AC}, 3},
        {"\xed\x9f\xbf", 0, char32_t{0xD7FF}, 3},
        {"\xee\x80\x80", 0, char32_t{0xE000}, 3},
        {"\xef\xbf\xbf", 0, char32_t{0xFFFF}, 3},
        {"\xf0\x90\x80\x80", 0, char32_t{0x10000}, 4},
        {"\xf0\x9f\x98\x80", 0, char32_t{0x1F600}, 4},
        {"\xf4\x8f\xbf\xbf", 0, char32_t{0x10FFFF}, 4},
        {"ab\xc3\xa4z", 2, char32_t{0xE4}, 4},  // from inside a text, the rest left alone
        // Overlong forms.
        {"\xc0\x80", 0, std::nullopt, 1},
        {"\xc1\xbf", 0, std::nullopt, 1},
        {"\xe0\x80\x80", 0, std::nullopt, 1},
        {"\xe0\x9f\xbf", 0, std::nullopt, 1},
        {"\xf0\x80\x80\x80", 0, std::nullopt, 1},
        {"\xf0\x8f\xbf\xbf", 0, std::nullopt, 1},
        // Surrogates.
        {"\xed\xa0\x80", 0, std::nullopt, 1},
        {"\xed\xbf\xbf", 0, std::nullopt, 1},
        // Beyond U+10FFFF.
        {"\xf4\x90\x80\x80", 0, std::nullopt, 1},
        {"\xf5\x80\x80\x80", 0, std::nullopt, 1},
        {"\xf7\xbf\xbf\xbf", 0, std::nullopt, 1},
        {"\xff", 0, std::nullopt, 1},
        // Cut short by the end, or by a byte that does not continue the sequence: that byte
        // starts the next character.
        {"\xc3", 0, std::nullopt, 1},
        {"\xe2\x82", 0, std::nullopt, 2},
        {"\xf0\x9f\x98", 0, std::nullopt, 3},
        {"\xe2\x82z", 0, std::nullopt, 2},
        {"\xc3\xc3\xa4", 0, std::nullopt, 1},
        {"\xf0\x9f\x98\xe2\x82\xac", 0, std::nullopt, 3},
        // Stray continuation bytes.
        {"\x80", 0, std::nullopt, 1},
        {"\xbf\x80", 0, std::nullopt, 1},
        {"\xc3\xa4\xa4", 2, std::nullopt, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.text));
        std::size_t at = row.from;
        EXPECT_EQ(decodeUtf8(row.text, at), row.decoded);
        EXPECT_EQ(at, row.next);
        if (row.from == 0) {
            EXPECT_EQ(isUtf8(row.text), row.decoded && row.next == row.text.size());
        }
    }
}

// Every scalar value encodes to the sequence that decodes to it, and no encoded surrogate
// decodes.
TEST(Utf8, EveryCodePointRoundTripsAndNoSurrogateDecodes) {
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        std::string text;
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            text = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (cp & 0x3F))};
            ASSERT_FALSE(isUtf8(text)) << std::hex << static_cast<unsigned>(cp);
            continue;
        }
        appendUtf8(text, cp);
        ASSERT_EQ(text.size(), cp < 0x80 ? 1u : cp < 0x800 ? 2u : cp < 0x10000 ? 3u : 4u);
        std::size_t at = 0;
        ASSERT_EQ(decodeUtf8(text, at), cp) << std::hex << static_cast<unsigned>(cp);
        ASSERT_EQ(at, text.size());
    }
}

TEST(Utf8, ConvertsToUtf16AndBackExactlyOrNotAtAll) {
    struct Row {
        std::string utf8;
        std::u16string utf16;
    };
    const Row rows[] = {
        {"", u""},
        {"plain", u"plain"},
        {"Drachenz\xc3\xa4hmer.MONS", u"Drachenz\u00e4hmer.MONS"},
        {"Zo\xc3\xab \xe2\x82\xac", u"Zo\u00eb \u20ac"},
        {"\xef\xbf\xbf", u"\uffff"},
        {"\xf0\x9f\x90\x89", u"\U0001F409"},  // a surrogate pair
        {"\xf4\x8f\xbf\xbf", std::u16string{char16_t{0xDBFF}, char16_t{0xDFFF}}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(utf16FromUtf8(row.utf8), row.utf16) << row.utf8;
        EXPECT_EQ(utf8FromUtf16(row.utf16), row.utf8) << row.utf8;
    }
    for (const std::string bad :
         {"\x80", "\xc0\xaf", "a\xe2\x82", "\xed\xa0\x80", "\xf4\x90\x80\x80", "Zo\xeb"})
        EXPECT_EQ(utf16FromUtf8(bad), std::nullopt) << ::testing::PrintToString(bad);
    // An unpaired surrogate alone, at the end, before another character, or a pair reversed.
    const char16_t high = 0xD83D, low = 0xDE00;
    for (const std::u16string& bad : {std::u16string{high}, std::u16string{low}, std::u16string{u'a', high},
                                     std::u16string{high, u'a'}, std::u16string{low, high}})
        EXPECT_EQ(utf8FromUtf16(bad), std::nullopt);
}

// A name that Windows allows but UTF-8 cannot spell keeps each unpaired surrogate as the
// three bytes of its value, which no decoder takes, so that the name reaches a message and
// is found there again; well-formed UTF-16 converts as utf8FromUtf16 converts it.
TEST(Utf8, LoneSurrogatesAreKeptAsBytesThatNoDecoderTakes) {
    struct Row {
        std::u16string utf16;
        std::string kept;
        std::optional<char16_t> lone;  // the first unpaired surrogate that the text spells
    };
    const char16_t high = 0xD800, low = 0xDFFF;
    const std::vector<Row> rows = {
        {u"", "", std::nullopt},
        {u"Drachenz\u00e4hmer.MONS", "Drachenz\xc3\xa4hmer.MONS", std::nullopt},
        {u"\U0001F409", "\xf0\x9f\x90\x89", std::nullopt},  // a pair is one character
        {std::u16string{u'a', high, u'.'}, "a\xed\xa0\x80.", high},
        {std::u16string{low, u'b'}, "\xed\xbf\xbf" "b", low},
        {std::u16string{low, high}, "\xed\xbf\xbf\xed\xa0\x80", low},  // a pair reversed
        {std::u16string{u'x', high}, "x\xed\xa0\x80", high},                // at the end
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.kept));
        const std::string kept = utf8KeepingLoneSurrogates(row.utf16);
        EXPECT_EQ(kept, row.kept);
        EXPECT_EQ(loneSurrogateIn(kept), row.lone);
        EXPECT_EQ(isUtf8(kept), !row.lone);
        if (!row.lone) {
            EXPECT_EQ(utf8FromUtf16(row.utf16), kept);
        }
    }
    // Bytes that are no UTF-8 for another reason spell no surrogate.
    for (const std::string other : {"\xff", "Zo\xeb", "\xed\xa0", "\xc0\xaf"})
        EXPECT_EQ(loneSurrogateIn(other), std::nullopt) << ::testing::PrintToString(other);
}

// The file system keeps the name: what is made under a path from UTF-8 is listed with the
// same UTF-8, and on Windows it is the UTF-16 name (not one read through a code page).
TEST(Utf8, PathsFromUtf8NameTheFilesOfThatNameAndBack) {
    const std::vector<std::string> names = {
        "PLAIN.MONS", "Drachenz\xc3\xa4hmer.MONS", "Zo\xc3\xab", "\xe7\x81\xab \xf0\x9f\x90\x89.PROJ",
#ifndef _WIN32
        "Zo\xeb.MONS",  // Latin-1, not UTF-8: on POSIX systems its bytes are the name
#endif
    };
    testing::TempFolder dir;
    const std::optional<std::string> folder = utf8FromPath(dir.path());
    ASSERT_TRUE(folder);
    for (const std::string& name : names) {
        SCOPED_TRACE(::testing::PrintToString(name));
        const std::optional<std::filesystem::path> path = pathFromUtf8(*folder + "/" + name);
        ASSERT_TRUE(path);
        EXPECT_EQ(utf8FromPath(*path), *folder + "/" + name);
        EXPECT_EQ(utf8FromPath(path->filename()), name);
#ifdef _WIN32
        const std::u16string wide = *utf16FromUtf8(name);
        EXPECT_EQ(path->filename().native(), std::wstring(wide.begin(), wide.end()));
#else
        EXPECT_EQ(path->filename().native(), name);
#endif
        std::ofstream(*path) << "x";
        bool listed = false;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            listed = listed || utf8FromPath(entry.path().filename()) == name;
        EXPECT_TRUE(listed);
        EXPECT_TRUE(std::filesystem::remove(*path));
    }
}

TEST(Utf8, WhatNoWindowsNameCanSpellGivesNothing) {
#ifdef _WIN32
    EXPECT_EQ(pathFromUtf8("Zo\xeb.MONS"), std::nullopt);
    EXPECT_EQ(pathFromUtf8("a\xed\xa0\x80.MONS"), std::nullopt);
    // Windows lets a name hold an unpaired surrogate, which has no UTF-8.
    EXPECT_EQ(utf8FromPath(std::filesystem::path(std::wstring{L'a', wchar_t{0xD800}, L'.'})), std::nullopt);
#else
    // A POSIX name is bytes: whatever they are, they pass unchanged.
    for (const std::string bytes : {"Zo\xeb.MONS", "a\xed\xa0\x80", "\xff\xfe"}) {
        const std::optional<std::filesystem::path> path = pathFromUtf8(bytes);
        ASSERT_TRUE(path);
        EXPECT_EQ(path->native(), bytes);
        EXPECT_EQ(utf8FromPath(*path), bytes);
    }
#endif
}

}  // namespace
}  // namespace tavo

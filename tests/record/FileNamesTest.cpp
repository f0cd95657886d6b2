// File names as the system opens them and as file managers list them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "record/FileNames.h"
#include "record/RecordKinds.h"

namespace tavo {
namespace {

#ifdef _WIN32
constexpr bool kOnWindows = true;
#else
constexpr bool kOnWindows = false;
#endif

// Windows drops the dots and spaces at the end of a name, so "g.PRGR." and "g.PRGR " open the
// PRGR file g.PRGR: its kind is the one the opened name spells. Elsewhere they are names of
// their own, with no kind's extension.
TEST(NameAsOpened, DropsTheTrailingDotsAndSpacesOfTheLastPartOnWindowsOnly) {
    struct Case {
        std::string path;
        std::string onWindows;  // elsewhere the path itself
        const char* kind;       // the kind's title that Windows reads from it, or nullptr
    };
    const std::vector<Case> cases = {
        {"g.PRGR", "g.PRGR", "PRGR"},
        {"g.PRGR.", "g.PRGR", "PRGR"},
        {"g.PRGR ", "g.PRGR", "PRGR"},
        {"sub\\g.mons. . ", "sub\\g.mons", "MONS"},
        {"C:/units/a.Proj...", "C:/units/a.Proj", "PROJ"},
        {"sub. /g.txt", "sub. /g.txt", nullptr},  // only the last part
        {"g.PRGR.x", "g.PRGR.x", nullptr},
        {"..", "..", nullptr},
        {"sub\\.", "sub\\.", nullptr},
        {"\\\\?\\C:\\units\\g.PRGR.", "\\\\?\\C:\\units\\g.PRGR.", nullptr},  // named exactly as spelt
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string opened = kOnWindows ? c.onWindows : c.path;
        EXPECT_EQ(nameAsOpened(c.path), opened);
        const RecordKind* kind = kindNamedBy(c.path);
        const RecordKind* expected = kindNamedBy(opened);
        EXPECT_EQ(kind, expected);
        if (kOnWindows && c.kind) {
            ASSERT_NE(kind, nullptr);
            EXPECT_EQ(kind->title, c.kind);
        }
    }
    // Elsewhere the trailing dot is part of the name: no kind's extension.
    if (!kOnWindows) {
        EXPECT_EQ(kindNamedBy("g.PRGR."), nullptr);
    }
}

// Names in the order a file manager lists them, each before the next.
TEST(FileNameOrder, ListsNamesAsFileManagersDo) {
    const std::vector<std::string> listed = {
        "!first.MONS",
        "0.MONS",
        "2.MONS",
        "007.MONS",  // 7, after 2
        "10.MONS",
        "a.MONS",
        "B.MONS",  // letter case aside
        "Einheit 2.MONS",
        "Einheit 02b.MONS",  // the same number: then "." before "b"
        "Einheit 10.MONS",
        "Einheit 10a.MONS",
        "Einheit 99999999999999999999.MONS",  // more digits than any integer holds
        "Einheit 100000000000000000000.MONS",
        "unit.MONS",
        "Unit1.MONS",  // "." before "1"
        "Z.MONS",
        "\xC3\x84pfel.MONS",  // Ä (U+00C4): beyond ASCII, after every ASCII letter
        "\xC3\xA4rger.MONS",  // ä folds to the same letter as Ä: "p" before "r"
        "\xC3\x96l.MONS",     // Ö
        "\xC5\x81\xC3\xB3" "d\xC5\xBA.MONS",  // Łódź (U+0141)
        "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1.MONS",  // Αθήνα (Greek)
        "\xD0\x97\xD0\xBC\xD0\xB5\xD0\xB9.MONS",          // Змей (Cyrillic)
        "\xD0\xB7\xD0\xBC\xD0\xB5\xD1\x8F.MONS",          // змея: з folds with З, then й before я
        "\xE6\xB5\x8B\xE8\xAF\x95.MONS",                  // 测试
        "\xF0\x9F\x90\x89.MONS",                          // a dragon, beyond U+FFFF
        "\xFF" "bad.MONS",                                // no UTF-8: after every character
    };
    for (std::size_t i = 0; i + 1 < listed.size(); ++i) {
        SCOPED_TRACE(listed[i] + " then " + listed[i + 1]);
        EXPECT_TRUE(fileNameBefore(listed[i], listed[i + 1]));
        EXPECT_FALSE(fileNameBefore(listed[i + 1], listed[i]));
    }
    std::vector<std::string> shuffled(listed.rbegin(), listed.rend());
    std::rotate(shuffled.begin(), shuffled.begin() + 7, shuffled.end());
    std::sort(shuffled.begin(), shuffled.end(), fileNameBefore);
    EXPECT_EQ(shuffled, listed);
}

// Names that differ only in letter case or in zeros before a number keep an order of their
// own, by code points, so that sorting is the same every time; a name is not before itself.
TEST(FileNameOrder, NamesAlikeButForCaseOrZerosGoByCodePoints) {
    const std::vector<std::pair<std::string, std::string>> before = {
        {"UNIT.MONS", "Unit.MONS"},
        {"Unit.MONS", "unit.MONS"},
        {"Unit 02.MONS", "Unit 2.MONS"},
        {"\xC3\x84.MONS", "\xC3\xA4.MONS"},  // Ä, ä
    };
    for (const auto& [a, b] : before) {
        SCOPED_TRACE(a + " before " + b);
        EXPECT_TRUE(fileNameBefore(a, b));
        EXPECT_FALSE(fileNameBefore(b, a));
        EXPECT_FALSE(fileNameBefore(a, a));
    }
}

}  // namespace
}  // namespace tavo

// The PROJ editor over an in-memory window: which bytes each box shows and stores, the
// limits of Apply, the round trip of whole files, and the form against its binding table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "editor/RecordEditor.h"
#include "editor/frmProj.h"
#include "record/modProjDef.h"
#include "tests/support/FakeWindow.h"
#include "tests/support/TestFiles.h"

namespace tavo {
namespace {

using testing::Bytes;
using testing::FakeWindow;

// The boxes of the window as its rows give them: the bytes behind each and its caption.
struct Box {
    // The name under which the window looks the box up, in the tests as in the binding table.
    const char* control;
    // Counted from the first byte of the file, which is also the first byte of the record.
    std::size_t offset;
    bool number;  // a byte 0 to 255; otherwise four characters
    const char* caption;
};
// The offsets are written out here instead of being read from frmProjBindings, so a wrong offset
// in the binding table shows up as a failing test. Rows that share a caption are the left and
// right box of one pair. The order matters only to EditsInEveryBoxReachOnlyTheirBytes, which
// derives each value from the row's position.
constexpr Box kBoxes[] = {
    {"txtSprite", 68, false, "Sprite Set:"},
    {"txtEffect", 84, false, "Effect:"},
    {"txtDetEff", 80, false, "Detonation Effect:"},
    {"txtType", 92, false, "Type:"},
    {"txtChance1", 106, true, "Chance of explosion:"},
    {"txtChance2", 107, true, "Chance of explosion:"},
    {"txtWait1", 108, true, "Wait for explosion:"},
    {"txtWait2", 109, true, "Wait for explosion:"},
    {"txtFail", 160, false, "Fail to explode sprite:"},
    {"txtDamType", 175, true, "Damage type:"},
    {"txtDamType2", 176, true, "Damage type:"},
    {"txtDamage", 177, true, "Damage:"},
    {"txtDamage2", 178, true, "Damage:"},
    {"txtShape", 179, true, "Explosion shape:"},
    {"txtRadius", 188, true, "Radius of explosion:"},
};

// Builds the string from a range, so NULs among the four bytes are kept. The caller must make sure
// that offset + 4 lies within bytes.
std::string textAt(const Bytes& bytes, std::size_t offset) {
    const auto from = bytes.begin() + static_cast<long>(offset);
    return std::string(from, from + 4);
}

// Overwrites in place and never grows the buffer, so offset plus the length of text must stay
// within bytes.
void put(Bytes& bytes, std::size_t offset, std::string_view text) {
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<long>(offset));
}

class ProjEditorTest : public ::testing::Test {
protected:
    // Showing the editor here gives each test a window to work with before its first line runs.
    ProjEditorTest() : editor_(projEditor(), windows_.factory()) { editor_.show(); }

    FakeWindow& window() { return windows_.last(); }

    // A PROJ record with readable texts and plain numbers in the shown fields and random
    // bytes everywhere else.
    static Bytes record(unsigned seed = 1) {
        // The random fill has to come first, because the readable values below overwrite parts of
        // it.
        Bytes b = testing::randomBytes(256, seed);
        put(b, 68, "SPRT");
        put(b, 80, "DETO");
        put(b, 84, "EFCT");
        put(b, 92, "TYPE");
        put(b, 160, "FAIL");
        // The remainder gives ten different values, 6 to 9 for the first pair rows, 75 to 79 and
        // 88 for the rest, so a box that shows a neighbour's byte is noticed.
        for (const std::size_t offset : {106, 107, 108, 109, 175, 176, 177, 178, 179, 188})
            b[offset] = static_cast<std::uint8_t>(offset % 100);
        return b;
    }
    // Calls without a name use the same path, so a loop over several records keeps reopening one
    // file name.
    std::string fileWith(const Bytes& bytes, const std::string& name = "test.proj") const {
        return folder_.file(name, bytes);
    }
    // The answer is queued before the menu fires, since the command asks for its path while it
    // runs. The errors of a window accumulate, so an earlier message makes this check fail too. A
    // failed ASSERT leaves only this helper; the calling test carries on, already marked as
    // failed.
    void openFile(const std::string& path) {
        window().fileAnswers.push_back(path);
        window().fire("mnuPROJ");
        ASSERT_TRUE(window().errors.empty()) << window().errors.front().message;
    }
    void pressApply() { window().fire("Command1"); }

    // The order of these members counts: editor_ is built from windows_ and so must come after it,
    // and is destroyed first, while the windows and the folder still exist.
    testing::TempFolder folder_;
    testing::FakeWindows windows_;
    RecordEditor editor_;
};

// All three files are opened in the same window, so the second and third pass also prove that an
// open replaces the texts of the file before.
TEST_F(ProjEditorTest, EveryBoxShowsItsOwnBytes) {
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const Bytes bytes = testing::randomBytes(256, seed);
        openFile(fileWith(bytes));
        for (const Box& box : kBoxes) {
            // std::to_string widens the byte to int, so 65 is expected as "65" and not as "A".
            const std::string expected =
                box.number ? std::to_string(bytes[box.offset]) : textAt(bytes, box.offset);
            EXPECT_EQ(window().text(box.control), expected) << box.control;
        }
    }
}

TEST_F(ProjEditorTest, LoadShowsTheValuesOfTheRecord) {
    struct Row {
        const char* what;
        std::size_t offset;
        Bytes set;
        std::vector<std::pair<const char*, std::string>> shown;
    };
    // Each row changes a few bytes of record() and names the boxes to look at. The two effect rows
    // check both neighbours, so that swapped offsets 80 and 84 cannot pass. The text with a NUL is
    // given its length, as a plain literal would end after "F".
    const Row rows[] = {
        {"the pairs, left box first", 106, {10, 20, 30, 40},
         {{"txtChance1", "10"}, {"txtChance2", "20"}, {"txtWait1", "30"}, {"txtWait2", "40"}}},
        {"detonation effect on 80 to 83", 80, {'D', 'E', 'T', '1'},
         {{"txtDetEff", "DET1"}, {"txtEffect", "EFCT"}}},
        {"effect on 84 to 87", 84, {'E', 'F', 'F', '2'}, {{"txtEffect", "EFF2"}, {"txtDetEff", "DETO"}}},
        {"radius 255", 188, {255}, {{"txtRadius", "255"}}},
        {"shape 0", 179, {0}, {{"txtShape", "0"}}},
        {"text keeps trailing spaces and NULs", 160, {'F', 0, ' ', ' '},
         {{"txtFail", std::string("F\0  ", 4)}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Bytes bytes = record();
        std::copy(row.set.begin(), row.set.end(), bytes.begin() + static_cast<long>(row.offset));
        openFile(fileWith(bytes));
        for (const auto& [control, text] : row.shown) {
            EXPECT_EQ(window().text(control), text) << control;
        }
        // No row touches bytes 68 to 71, so this text must survive each of them.
        EXPECT_EQ(window().text("txtSprite"), "SPRT") << "the other boxes show their own fields";
    }
}

TEST_F(ProjEditorTest, ApplyStoresEachBoxIntoItsBytes) {
    struct Row {
        const char* what;
        const char* control;
        std::string typed;
        std::size_t offset;
        Bytes stored;
    };
    const Row rows[] = {
        {"fail filled with spaces", "txtFail", "AB", 160, {'A', 'B', ' ', ' '}},
        {"effect box writes 84 to 87", "txtEffect", "NEWE", 84, {'N', 'E', 'W', 'E'}},
        {"detonation effect box writes 80 to 83", "txtDetEff", "NEWD", 80, {'N', 'E', 'W', 'D'}},
        {"radius 255", "txtRadius", "255", 188, {255}},
        {"shape 0", "txtShape", "0", 179, {0}},
        {"left box of a pair", "txtDamage", "200", 177, {200}},
        {"right box of a pair", "txtDamage2", "7", 178, {7}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Bytes original = record();
        const std::string path = fileWith(original);
        openFile(path);
        window().setText(row.control, row.typed);
        pressApply();
        ASSERT_TRUE(window().errors.empty()) << window().errors.front().message;

        Bytes expected = original;
        // The whole file is compared, so a stray write outside the box's own bytes fails as well.
        std::copy(row.stored.begin(), row.stored.end(), expected.begin() + static_cast<long>(row.offset));
        EXPECT_EQ(testing::contents(path), expected);
        // The padding goes into the file only: after "AB" is stored as "AB" and two spaces, the
        // box still reads "AB".
        EXPECT_EQ(window().text(row.control), row.typed) << "the box keeps what was typed";
    }
}

TEST_F(ProjEditorTest, EditsInEveryBoxReachOnlyTheirBytes) {
    // 300 bytes leave 44 behind the 256 of the record, which must come back unchanged.
    const Bytes original = testing::randomBytes(300, 11);
    const std::string path = fileWith(original);
    openFile(path);
    Bytes expected = original;
    int n = 0;
    for (const Box& box : kBoxes) {
        ++n;
        if (box.number) {
            // The factor keeps the values distinct and within a byte: the last of the 15 rows gets
            // 17 * 15 = 255. A number box in a sixteenth row would get 272, which no longer fits.
            const int value = 17 * n;
            window().setText(box.control, std::to_string(value));
            expected[box.offset] = static_cast<std::uint8_t>(value);
        } else {
            std::string value = std::to_string(n);  // "1ZZQ"; from 10 on one too long, so cut
            value += "ZZQ";
            window().setText(box.control, value);
            put(expected, box.offset, value.substr(0, 4));
        }
    }
    pressApply();
    ASSERT_TRUE(window().errors.empty()) << window().errors.front().message;
    EXPECT_EQ(testing::contents(path), expected);
}

TEST_F(ProjEditorTest, CorrectedRadiusWritesTheEditsOfEveryRow) {
    const Bytes original = record();
    const std::string path = fileWith(original);
    openFile(path);
    window().setText("txtSprite", "NEWS");
    window().setText("txtShape", "99");
    window().setText("txtRadius", "256");
    pressApply();
    ASSERT_EQ(window().errors.size(), 1u);
    // One value out of range holds back the whole Apply: the valid sprite and shape edits must not
    // reach the file either.
    EXPECT_EQ(testing::contents(path), original);

    // Only the radius is typed again. The other two edits must still be waiting in their boxes for
    // the second Apply to write all three.
    window().setText("txtRadius", "255");
    pressApply();
    EXPECT_EQ(window().errors.size(), 1u) << "no further message";
    Bytes expected = original;
    put(expected, 68, "NEWS");
    expected[179] = 99;
    expected[188] = 255;
    EXPECT_EQ(testing::contents(path), expected);
}

TEST_F(ProjEditorTest, ApplyBeforeAnyOpenWritesNothing) {
    for (const Box& box : kBoxes) EXPECT_EQ(window().text(box.control), "") << box.control << " starts empty";
    pressApply();
    ASSERT_EQ(window().errors.size(), 1u);
    EXPECT_NE(window().errors[0].message.find("No file is open"), std::string::npos)
        << window().errors[0].message;
    // The refused Apply must also leave the record in memory as a newly made one.
    EXPECT_EQ(editor_.image(), RecordImage(ProjRecord));
    EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));
}

TEST_F(ProjEditorTest, OpenAndApplyWithoutEditsGiveBackEveryByte) {
    // Random texts hold NULs and any other byte; the boxes carry them unchanged.
    for (unsigned seed = 100; seed < 400; ++seed) {
        SCOPED_TRACE(seed);
        const Bytes original = testing::randomBytes(256, seed);
        const std::string path = fileWith(original);
        openFile(path);
        pressApply();
        ASSERT_TRUE(window().errors.empty()) << window().errors.front().message;
        // ASSERT ends the test at the first differing seed, which the trace names, instead of
        // reporting up to 300 of them.
        ASSERT_EQ(testing::contents(path), original);
    }
    const Bytes longer = testing::randomBytes(576, 7);
    const std::string path = fileWith(longer, "long.proj");
    openFile(path);
    pressApply();
    ASSERT_TRUE(window().errors.empty()) << window().errors.front().message;
    EXPECT_EQ(testing::contents(path), longer) << "576 bytes long, and the bytes behind the record untouched";
}

TEST_F(ProjEditorTest, MenuEntriesRunOpenAndClose) {
    const std::string path = fileWith(record());
    openFile(path);
    EXPECT_EQ(editor_.path(), path);
    // One open asks for a file exactly once.
    EXPECT_EQ(window().dialogFolders.size(), 1u);
    window().fire("mnuClose");
    EXPECT_FALSE(window().visible());
    EXPECT_TRUE(window().errors.empty());
}

TEST(ProjEditorDefinition, WindowAndBindingsFitTogether) {
    const EditorDefinition& d = projEditor();
    // These checks compare addresses, so the definition has to refer to these very objects and not
    // to equal copies.
    EXPECT_EQ(d.window, &frmProj);
    EXPECT_EQ(d.layout, &ProjRecord);
    EXPECT_EQ(d.bindings, &frmProjBindings);
    EXPECT_EQ(d.openCommand, "mnuPROJ");

    // Every text box is bound exactly once, each box names an existing label, and the rows
    // stand in file order.
    ASSERT_EQ(frmProjBindings.size(), 15u);
    std::set<std::string> bound;
    std::vector<std::size_t> offsets;
    for (const FieldBinding& b : frmProjBindings) {
        ASSERT_EQ(b.controls.size(), 1u);
        const FormControl* c = frmProj.control(b.control());
        // Must stop the test on null, because c is dereferenced right after.
        ASSERT_NE(c, nullptr) << b.control();
        EXPECT_EQ(c->kind, ControlKind::TextBox) << b.control();
        EXPECT_TRUE(bound.insert(b.control()).second) << b.control() << " bound twice";
        EXPECT_EQ(b.field().layout, &ProjRecord);
        const bool isByte = b.field().kind() == FieldKind::Byte;
        EXPECT_EQ(b.kind, isByte ? BindingKind::NumberBinding : BindingKind::TextBinding) << b.control();
        EXPECT_TRUE(b.onlyWhenChecked.empty());
        offsets.push_back(b.field().offset());
        const FormControl* l = frmProj.control(c->label);
        ASSERT_NE(l, nullptr) << b.control() << " names no label";
        EXPECT_EQ(l->kind, ControlKind::Label);
    }
    EXPECT_TRUE(std::is_sorted(offsets.begin(), offsets.end())) << "rows stand in file order";
    // is_sorted accepts equal neighbours, so this second check is needed for strictly rising
    // offsets. Looking at neighbours is enough because equal offsets stand side by side once
    // sorted.
    EXPECT_EQ(std::adjacent_find(offsets.begin(), offsets.end()), offsets.end()) << "two rows on one field";
    // The loop above goes from bindings to boxes; this one goes the other way and finds a text box
    // that was added to the form without a binding.
    for (const FormControl& c : frmProj.controls)
        if (c.kind == ControlKind::TextBox) {
            EXPECT_EQ(bound.count(c.name), 1u) << c.name << " is not bound";
        }
    for (const Box& box : kBoxes) {
        SCOPED_TRACE(box.control);
        EXPECT_EQ(frmProj.describe(box.control), box.caption);
    }

    // With 15 bound boxes this makes 16 entries.
    EXPECT_EQ(frmProj.tabOrder.size(), bound.size() + 1) << "every box and the button take the focus";
}

}  // namespace
}  // namespace tavo

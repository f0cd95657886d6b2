// A refused number at Apply, in every number box of the three editors: which texts are
// numbers is the codec's rule (tests/record/CodecTest.cpp); here what the editor does with a
// text that is none. The message names the box as the form names it (the tests of each
// editor check those names) and shows the text as typed, the focus moves to the box, and
// nothing is written: not the file, not the record in the editor, not the boxes (which keep
// what was typed), not the undo history.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "editor/RecordEditor.h"
#include "editor/frmMons.h"
#include "editor/frmPrgr.h"
#include "editor/frmProj.h"
#include "tests/support/FakeWindow.h"
#include "tests/support/FaultyFileOps.h"
#include "tests/support/TestFiles.h"

namespace tavo {
namespace {

using namespace std::string_literals;
using testing::Bytes;

struct Editor {
    const char* name;
    const EditorDefinition& (*definition)();
};
const Editor kEditors[] = {{"MONS", monsEditor}, {"PROJ", projEditor}, {"PRGR", prgrEditor}};
void PrintTo(const Editor& editor, std::ostream* os) { *os << editor.name; }

// A text that is no whole number from 0 to 255, and how the message shows it: in UTF-8,
// through the character map.
struct BadText {
    std::string typed;
    std::string shown;
};
const BadText kBadTexts[] = {
    {"", ""},
    {"x", "x"},
    {"3x", "3x"},
    {"256", "256"},
    {"-1", "-1"},
    {" 1", " 1"},
    {"1 ", "1 "},
    {"+1", "+1"},
    {"0x10", "0x10"},
    {"1.5", "1.5"},
    {"99999999999999999999999", "99999999999999999999999"},  // far beyond any integer type
    {"1\0"s, "1\xE2\x90\x80"},                               // not "1": the NUL is part of the text
    {"\xE9\x80", "\xC3\xA9\xE2\x82\xAC"},
};

class BadNumberTest : public ::testing::TestWithParam<Editor> {
protected:
    BadNumberTest() : editor_(definition(), windows_.factory(), files_) { editor_.show(); }

    const EditorDefinition& definition() const { return GetParam().definition(); }
    testing::FakeWindow& window() { return windows_.last(); }
    void openFile(const std::string& path) {
        window().fileAnswers.push_back(path);
        window().fire(definition().openCommand);
        ASSERT_TRUE(window().errors.empty()) << window().errors.front().message;
    }
    // A new value in every box but `bad`, so that every store before and after the bad box
    // would change the file: each text box, each other number box, each check box, each
    // group of options.
    void editEveryBoxBut(const std::string& bad) {
        for (const FieldBinding& b : *definition().bindings) {
            switch (b.kind) {
            case BindingKind::TextBinding: window().setText(b.control(), "ZZZZ"); break;
            case BindingKind::NumberBinding:
                if (b.control() != bad) window().setText(b.control(), "7");
                break;
            case BindingKind::FlagBinding:
                for (const std::string& c : b.controls) window().setChecked(c, !window().checked(c));
                break;
            case BindingKind::ChoiceBinding: window().setSelected(b.controls.back(), true); break;
            case BindingKind::DisplayBinding: break;
            }
        }
    }

    testing::TempFolder folder_;
    testing::FaultyFileOps files_;
    testing::FakeWindows windows_;
    RecordEditor editor_;
};

TEST_P(BadNumberTest, WritesNothingNamesTheBoxAndMovesTheFocusThere) {
    const Bytes original = testing::randomBytes(definition().layout->size + 50, 3);
    const std::string path = folder_.file("unit.dat", original);
    const Form& form = *definition().window;
    int boxes = 0;
    for (const FieldBinding& b : *definition().bindings) {
        if (b.kind != BindingKind::NumberBinding) continue;
        ++boxes;
        const std::string& box = b.control();
        for (const BadText& bad : kBadTexts) {
            SCOPED_TRACE(box + " holding \"" + bad.shown + "\"");
            window().errors.clear();
            openFile(path);
            const RecordImage opened = editor_.image();
            editEveryBoxBut(box);
            window().setText(box, bad.typed);

            window().fire(definition().applyCommand);

            EXPECT_EQ(files_.writeCalls, 0);
            EXPECT_EQ(testing::contents(path), original);
            EXPECT_EQ(editor_.image(), opened) << "the record in the editor is as Open read it";
            EXPECT_EQ(editor_.path(), path);
            EXPECT_EQ(window().text(box), bad.typed) << "the box keeps what was typed";
            EXPECT_FALSE(window().enabled(definition().undoCommand)) << "no Apply to undo";
            EXPECT_EQ(window().errors.size(), 1u);
            if (window().errors.size() != 1) continue;
            EXPECT_EQ(window().errors[0].message,
                      form.messageName(box) + " \"" + bad.shown + "\" is not a whole number from 0 to 255.");
            EXPECT_EQ(window().errors[0].focus, box);
        }
    }
    EXPECT_GT(boxes, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryEditor, BadNumberTest, ::testing::ValuesIn(kEditors),
                         [](const auto& shown) { return std::string(shown.param.name); });

}  // namespace
}  // namespace tavo

// The PROJ editor on its real window, offscreen: the widgets as the window's tables place
// them, the focus order, and a whole Open, type, Apply cycle on a file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "editor/frmProj.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/EditorWindowTest.h"

namespace tavo {
namespace {

using testing::Bytes;

// Hands projEditor() to the shared window fixture, whose qt_, widget, open, type, clickApply and
// messages_ the tests below work with.
class ProjWindowTest : public testing::EditorWindowTest {
protected:
    ProjWindowTest() : EditorWindowTest(projEditor()) {}
};

// Checks the window first and then a selection of its controls against a table of places and
// captions.
TEST_F(ProjWindowTest, WindowIsBuiltAsItsTablesGiveIt) {
    ASSERT_NE(qt_, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(qt_->widget()));
    EXPECT_EQ(qt_->widget()->windowTitle(), "PROJ Editor");
    EXPECT_EQ(qt_->clientArea()->size(), QSize(310, 344));
    EXPECT_EQ(qt_->clientArea()->mapToGlobal(QPoint(0, 0)), QPoint(10, 29));
    // Equal minimum and maximum sizes leave the user no size to drag to, which is how a fixed
    // border shows in Qt.
    EXPECT_EQ(qt_->widget()->minimumSize(), qt_->widget()->maximumSize()) << "a fixed border";
    EXPECT_FALSE(qt_->widget()->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(qt_->widget()->windowFlags() & Qt::WindowMaximizeButtonHint);

    struct Row {
        const char* name;
        QRect geometry;  // twips / 15
        // Null for the line edits, whose branch in the loop below compares with an empty text and
        // does not read it.
        const char* caption;
    };
    // Places are pixels within the client area. Neighbouring boxes may share a column of pixels:
    // txtChance1 covers x 136 to 160 (136 + 25 - 1), and txtChance2 starts at 160.
    const Row rows[] = {
        {"Label1", {24, 24, 81, 17}, "Sprite Set:"},
        {"Label3", {24, 48, 81, 17}, "Effect:"},
        {"txtEffect", {136, 48, 41, 19}, nullptr},
        {"Label2", {24, 72, 97, 17}, "Detonation Effect:"},
        {"txtDetEff", {136, 72, 41, 19}, nullptr},
        {"txtChance1", {136, 120, 25, 19}, nullptr},
        {"txtChance2", {160, 120, 25, 19}, nullptr},
        {"Label7", {24, 168, 113, 17}, "Fail to explode sprite:"},
        {"txtDamage2", {160, 216, 25, 19}, nullptr},
        {"txtRadius", {136, 264, 41, 19}, nullptr},
        {"Command1", {200, 304, 81, 33}, "Apply"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget* w = qt_->control(row.name);
        EXPECT_EQ(w->geometry(), row.geometry);
        EXPECT_EQ(w->parentWidget(), qt_->clientArea());
        // The widget's real class picks the check: a label or a button must carry the row's
        // caption, and what is left must be a line edit.
        if (auto* l = qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(l->text(), row.caption);
        } else if (auto* b = qobject_cast<QPushButton*>(w)) {
            EXPECT_EQ(b->text(), row.caption);
        } else {
            EXPECT_EQ(widget<QLineEdit>(row.name)->text(), "") << "boxes start empty";
        }
    }
    EXPECT_EQ(widget<QLabel>("Label10")->buddy(), widget<QLineEdit>("txtRadius"));

    auto* apply = widget<QPushButton>("Command1");
    // Qt lets Return in a dialog press a default or autoDefault button. With both off, the button
    // waits for a key or click of its own.
    EXPECT_FALSE(apply->isDefault());
    EXPECT_FALSE(apply->autoDefault());
}

TEST_F(ProjWindowTest, FocusStartsOnApplyAndTabFollowsTheOrder) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(qt_->widget()));
    // Command1 stands at both ends, so the last step of the loop proves that Tab leads from
    // txtDamage2 back to the start.
    const char* order[] = {"Command1",  "txtDamType", "txtWait2",    "txtChance2", "txtSprite",  "txtRadius",
                           "txtShape",  "txtDamage",  "txtFail",     "txtWait1",   "txtChance1", "txtType",
                           "txtDetEff", "txtEffect",  "txtDamType2", "txtDamage2", "Command1"};
    EXPECT_EQ(QApplication::focusWidget(), qt_->control(order[0]));
    for (std::size_t i = 1; i < std::size(order); ++i) {
        // The key goes to whatever has the focus now, not to order[i - 1], so one wrong stop
        // shifts the stops after it and several expectations may fail together.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), qt_->control(order[i])) << "after " << order[i - 1];
    }
}

TEST_F(ProjWindowTest, OpenTypeAndApplyReachTheFile) {
    testing::TempFolder folder;
    // Random content fills the fields and the bytes around them alike, so the comparisons of the
    // whole file below also catch a write to a place the test did not type into.
    const Bytes original = testing::randomBytes(256, 21);
    const std::string path = folder.file("shot.proj", original);
    open(path);
    EXPECT_EQ(widget<QLineEdit>("txtRadius")->text(), QString::number(original[188]));
    EXPECT_EQ(widget<QLineEdit>("txtChance2")->text(), QString::number(original[107]));

    // Every byte, the texts' NULs and control bytes included, comes back through the boxes.
    clickApply();
    EXPECT_EQ(testing::contents(path), original);

    // One text is shorter than its field of four bytes and one longer: "ZAP" is stored with a
    // space behind it, "DUDSIX" loses its last two letters in the box.
    type("txtEffect", "ZAP");
    type("txtFail", "DUDSIX");
    type("txtChance2", "7");
    type("txtRadius", "255");
    clickApply();
    // Starts from the original bytes, so whatever is not changed here must come through Apply
    // untouched.
    Bytes expected = original;
    const char effect[] = "ZAP ";
    // Four bytes are copied out of an array of five; the NUL that ends the literal stays out of
    // the expectation.
    std::copy(effect, effect + 4, expected.begin() + 84);
    const char fail[] = "DUDS";
    std::copy(fail, fail + 4, expected.begin() + 160);
    expected[107] = 7;
    expected[188] = 255;
    EXPECT_EQ(testing::contents(path), expected);
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join("; ").toStdString();
    EXPECT_EQ(widget<QLineEdit>("txtFail")->text(), "DUDS") << "the box took four characters";
    EXPECT_EQ(widget<QLineEdit>("txtEffect")->text(), "ZAP") << "the box keeps what was typed";
}

// Return and Enter on the focused Apply button press it, as Space does; Return in a box
// presses nothing.
TEST_F(ProjWindowTest, ReturnOnTheFocusedApplyButtonWrites) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(qt_->widget()));
    testing::TempFolder folder;
    const std::string path = folder.file("shot.proj", testing::randomBytes(256, 23));
    open(path);
    type("txtRadius", "10");
    clickApply();
    // The loop below counts on from a stored 10, so the test stops here if the file does not hold
    // it.
    ASSERT_EQ(testing::contents(path)[188], 10);
    struct Row {
        const char* what;
        const char* focus;  // where the key goes
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool presses;
    };
    const Row rows[] = {
        {"Return in a box", "txtRadius", Qt::Key_Return, Qt::NoModifier, false},
        {"Return", "Command1", Qt::Key_Return, Qt::NoModifier, true},
        {"Enter of the keypad", "Command1", Qt::Key_Enter, Qt::KeypadModifier, true},
        {"Space", "Command1", Qt::Key_Space, Qt::NoModifier, true},
        {"Ctrl+Return", "Command1", Qt::Key_Return, Qt::ControlModifier, false},
    };
    // Every row types a new number, so a press shows in the file and a missing one leaves the
    // older value. The rows type 11 to 15, and the file holds 10, 12, 13, 14 and 14 after them.
    int typed = 10, stored = 10;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        type("txtRadius", QString::number(++typed));
        QWidget* focus = qt_->control(row.focus);
        // The focus is set after the typing, so that the key meets the row's widget in the state
        // the row describes.
        focus->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), focus);
        QTest::keyClick(focus, row.key, row.modifiers);
        if (row.presses) stored = typed;
        EXPECT_EQ(testing::contents(path)[188], stored);
    }
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join("; ").toStdString();
}

}  // namespace
}  // namespace tavo

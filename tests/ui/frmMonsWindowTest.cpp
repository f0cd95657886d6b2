// The MONS editor on its real window, offscreen: the widgets as the window's tables place
// them, the focus order, and whole Open, type, click, Apply cycles on a file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "editor/frmMons.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/EditorWindowTest.h"

namespace tavo {
namespace {

using testing::Bytes;

// Offsets into the unit file. The passability bytes run from 136 to 149 with both ends included,
// 14 bytes in all; kHealed belongs to chkHealed and kTarget to the option buttons.
constexpr std::size_t kPassFirst = 136;
constexpr std::size_t kPassLast = 149;
constexpr std::size_t kHealed = 191;
constexpr std::size_t kTarget = 251;

class MonsWindowTest : public testing::EditorWindowTest {
protected:
    MonsWindowTest() : EditorWindowTest(monsEditor()) {}
};

// A unit file with a tail behind its record: random bytes, Shallow clear, Medium at a value
// that only shows checked, the other passability bytes 10 or 255, Healed 204, target 0x92.
Bytes unitFile(unsigned seed) {
    // 576 bytes of record and 40 behind it. Since the tests compare the whole file, an Apply that
    // cut off or changed the tail would fail.
    Bytes b = testing::randomBytes(576 + 40, seed);
    // Even offsets get 255, odd ones 10, so boxes that read a neighbour's byte would show the
    // wrong state.
    for (std::size_t i = kPassFirst; i <= kPassLast; ++i)
        b[i] = i % 2 == 0 ? 255 : 10;
    b[136] = 255;  // Shallow
    // Neither 10 nor 255. The box shows checked all the same, and Apply then writes 10, which is
    // the one byte that changes when nothing was edited.
    b[137] = 5;    // Medium
    b[kHealed] = 204;
    b[kTarget] = 0x92;
    return b;
}

TEST_F(MonsWindowTest, WindowIsBuiltAsItsTablesGiveIt) {
    ASSERT_NE(qt_, nullptr);
    // Positions on the screen and isVisible() mean something only once the window is up, so this
    // wait comes before the checks.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(qt_->widget()));
    EXPECT_EQ(qt_->widget()->windowTitle(), "MONS Editor");
    EXPECT_EQ(qt_->clientArea()->size(), QSize(465, 407));
    EXPECT_EQ(qt_->clientArea()->mapToGlobal(QPoint(0, 0)), QPoint(10, 29));
    // With the smallest size equal to the largest, the user cannot resize the window.
    EXPECT_EQ(qt_->widget()->minimumSize(), qt_->widget()->maximumSize()) << "a fixed border";
    EXPECT_FALSE(qt_->widget()->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(qt_->widget()->windowFlags() & Qt::WindowMaximizeButtonHint);

    struct Row {
        const char* name;
        const char* className;
        QRect geometry;  // twips / 15, relative to the parent
        const char* parent;
        const char* caption;  // nothing for a text box
    };
    // chkImp and chkForrest lie inside the area of Frame1 but are children of the client area, so
    // their positions count from there: chkImp stands at 96, 112, which would be 88, 72 within the
    // frame at 8, 40. Giving them the frame as parent would move them.
    const Row rows[] = {
        {"Label1", "QLabel", {8, 8, 57, 17}, "client", "Sprite set:"},
        {"txtSpriteSet", "QLineEdit", {72, 8, 41, 19}, "client", nullptr},
        {"Frame1", "QGroupBox", {8, 40, 177, 153}, "client", "Passability Options"},
        {"chkShallow", "QCheckBox", {8, 16, 73, 21}, "Frame1", "Shallow"},
        {"chkDeep", "QCheckBox", {8, 32, 65, 21}, "Frame1", "Deep"},
        {"chkImp", "QCheckBox", {96, 112, 73, 21}, "client", "Impassable"},
        {"chkForrest", "QCheckBox", {96, 168, 81, 21}, "client", "Forrest"},
        {"Frame2", "QGroupBox", {192, 8, 129, 185}, "client", "Primary Attack"},
        {"Label4", "QLabel", {8, 72, 65, 17}, "Frame2", "Arc/Etc:"},
        {"txtPArc1", "QLineEdit", {48, 72, 25, 19}, "Frame2", nullptr},
        {"Frame3", "QGroupBox", {328, 8, 129, 185}, "client", "Secondary Attack"},
        {"txtSArc3", "QLineEdit", {96, 72, 25, 19}, "Frame3", nullptr},
        {"txtSSafety", "QLineEdit", {72, 120, 41, 19}, "Frame3", nullptr},
        {"opt00", "QRadioButton", {8, 144, 65, 13}, "Frame3", "00"},
        {"opt92", "QRadioButton", {64, 160, 57, 13}, "Frame3", "92"},
        {"chkHealed", "QCheckBox", {16, 216, 113, 17}, "client", "Can be healed:"},
        {"Label17", "QLabel", {176, 240, 81, 17}, "client", "Health:"},
        {"txtHealth", "QLineEdit", {256, 240, 41, 19}, "client", nullptr},
        {"txtScale2", "QLineEdit", {112, 312, 25, 19}, "client", nullptr},
        {"txtCost", "QLineEdit", {408, 288, 41, 19}, "client", nullptr},
        {"chkPassOn", "QCheckBox", {8, 368, 121, 17}, "client", "Enable Passabilities"},
        {"Label25", "QLabel", {144, 368, 193, 17}, "client", "Use incase it doesn't work correctly."},
        {"Command1", "QPushButton", {368, 368, 81, 33}, "client", "Apply"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget* w = qt_->control(row.name);
        // Compares the exact class name, so a subclass with its own meta-object would fail even
        // though the casts below accept it.
        EXPECT_STREQ(w->metaObject()->className(), row.className);
        EXPECT_EQ(w->objectName(), row.name);
        EXPECT_EQ(w->geometry(), row.geometry);
        EXPECT_EQ(w->parentWidget()->objectName(), row.parent);
        EXPECT_TRUE(w->isVisible());
        // The casts sort the widgets by where the caption is kept. QAbstractButton covers check
        // boxes, option buttons and the push button; what remains has to be a text box, the kind
        // for which `caption` is null and must not be compared.
        if (auto* l = qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(l->text(), row.caption);
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            EXPECT_EQ(g->title(), row.caption);
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            EXPECT_EQ(b->text(), row.caption);
        } else {
            EXPECT_EQ(widget<QLineEdit>(row.name)->text(), "") << "boxes start empty";
        }
    }
    EXPECT_EQ(widget<QLabel>("Label17")->buddy(), widget<QLineEdit>("txtHealth"));

    // Two check boxes carry their caption on the left; only the switch starts checked.
    for (const char* name : {"chkHealed", "chkPassOn"})
        EXPECT_EQ(widget<QCheckBox>(name)->layoutDirection(), Qt::RightToLeft) << name;
    // The counterpart to the two above: without it, a window laid out from right to left as a
    // whole would pass.
    EXPECT_EQ(widget<QCheckBox>("chkShallow")->layoutDirection(), Qt::LeftToRight);
    EXPECT_TRUE(widget<QCheckBox>("chkPassOn")->isChecked());
    for (const char* name : {"chkHealed", "chkShallow", "chkImp", "chkForrest"})
        EXPECT_FALSE(widget<QCheckBox>(name)->isChecked()) << name;

    struct Tip {
        const char* option;
        const char* toolTip;
    };
    const Tip tips[] = {{"opt00", "click on enemy unit"},
                        {"opt80", "friendly/enemy units"},
                        {"optD0", "no taget selection"},
                        {"opt92", "friendly/enemy/ground targets"}};
    for (const Tip& tip : tips) {
        auto* b = widget<QRadioButton>(tip.option);
        EXPECT_EQ(b->toolTip(), tip.toolTip) << tip.option;
        EXPECT_FALSE(b->isChecked()) << tip.option << ": no option starts selected";
        // All four have to share one group, or selecting one would leave another selected.
        EXPECT_EQ(b->group(), widget<QRadioButton>("opt00")->group()) << tip.option;
    }
    // The comparisons in the loop would also hold if no button had a group, null being equal to
    // null. This check rules that out before the pointer is used.
    ASSERT_NE(widget<QRadioButton>("opt00")->group(), nullptr);
    EXPECT_TRUE(widget<QRadioButton>("opt00")->group()->exclusive());
}

TEST_F(MonsWindowTest, FocusStartsOnTheSpriteSetAndFollowsTheOrder) {
    // QApplication::focusWidget() is null while the window is not active, so the wait has to come
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(qt_->widget()));
    EXPECT_EQ(QApplication::focusWidget(), qt_->control("txtSpriteSet"));
    const char* order[] = {
        "txtSpriteSet", "chkShallow", "chkDeep",      "chkSloped", "chkCliffs",   "chkGrassy", "chkRocky",
        "chkSnowy",     "chkMedium",  "chkSubmerged", "chkSteep",  "chkImp",      "chkSandy",  "chkMarshland",
        "chkForrest",   "txtPCode",   "txtPRange",    "txtPArc1",  "txtPReload",  "txtSCode",  "txtSRange",
        "txtSArc1",     "txtSReload", "opt00",        "optD0",     "opt80",       "opt92",     "Command1",
        "txtPSafety",   "txtSSafety", "chkHealed",    "txtAmmo",   "txtTurn",     "txtWalk",   "txtScale1",
        "txtSplat",     "txtHealth",  "txtHit",       "txtDeath",  "txtSpelling", "txtName",   "txtFlavor",
        "txtDrop",      "txtCost",    "txtPArc2",     "txtPArc3",  "txtSArc2",    "txtSArc3",  "txtScale2",
        "chkPassOn",
    };

    // The focus chain holds every widget; those that take the focus stand in the order (the
    // option buttons that are no Tab stop take it by a click or an arrow key).
    QStringList chain;
    QWidget* w = qt_->control(order[0]);
    // The chain is a ring, so the walk ends when it is back at its start. The bound on the size
    // ends it in case a broken chain does not lead back there; the order has 50 names, well below
    // it.
    do {
        // Labels and frames are in the chain too but take no focus, so they are passed over.
        if (w->focusPolicy() != Qt::NoFocus) chain << w->objectName();
        w = w->nextInFocusChain();
    } while (w != qt_->control(order[0]) && chain.size() <= 100);
    QStringList expected;
    for (const char* name : order)
        expected << name;
    EXPECT_EQ(chain, expected);

    // Tab stops once in the option group (on its first button while none is selected) and
    // comes round to the first box again.
    expected.removeAll("optD0");
    expected.removeAll("opt80");
    expected.removeAll("opt92");
    // The first box is added again at the end so that the last Tab checks the way round.
    expected << order[0];
    // Starts at 1 because the focus is already on the first box. Each key goes to whichever widget
    // has the focus at that moment, so a wrong stop also shifts the ones after it.
    for (qsizetype i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), expected[i])
            << "after " << expected[i - 1].toStdString();
    }
}

TEST_F(MonsWindowTest, OpenTypeClickAndApplyReachTheFile) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(qt_->widget()));
    testing::TempFolder folder;
    const Bytes original = unitFile(31);
    const std::string path = folder.file("unit.mons", original);
    open(path);
    // The box shows the byte as a decimal number: offset 360 for the health and 271 for the reload
    // on the next line.
    EXPECT_EQ(widget<QLineEdit>("txtHealth")->text(), QString::number(original[360]));
    EXPECT_EQ(widget<QLineEdit>("txtSReload")->text(), QString::number(original[271]));
    EXPECT_FALSE(widget<QCheckBox>("chkShallow")->isChecked());
    EXPECT_TRUE(widget<QCheckBox>("chkMedium")->isChecked());
    EXPECT_TRUE(widget<QCheckBox>("chkHealed")->isChecked());
    EXPECT_TRUE(widget<QRadioButton>("opt92")->isChecked());

    // Without edits every byte comes back, the texts' NULs and control bytes included; only
    // Medium's 5 becomes 10.
    QTest::mouseClick(widget<QPushButton>("Command1"), Qt::LeftButton);
    // `expected` is carried through the whole test and changed only where an edit should show, so
    // each comparison also proves that the other bytes stayed as they were.
    Bytes expected = original;
    expected[137] = 10;
    EXPECT_EQ(testing::contents(path), expected);

    type("txtHealth", "77");
    type("txtSpriteSet", "ZQ");
    click("chkShallow");
    click("optD0");
    EXPECT_TRUE(widget<QCheckBox>("chkShallow")->isChecked());
    EXPECT_FALSE(widget<QRadioButton>("opt92")->isChecked());
    QTest::mouseClick(widget<QPushButton>("Command1"), Qt::LeftButton);
    expected[360] = 77;
    // The sprite set takes four bytes from 68. "ZQ" fills two and spaces fill the rest, so nothing
    // of the old text stays behind it.
    expected[68] = 'Z';
    expected[69] = 'Q';
    expected[70] = expected[71] = ' ';
    // Checking Shallow turns its 255 into 10.
    expected[136] = 10;
    expected[kTarget] = 0xD0;
    EXPECT_EQ(testing::contents(path), expected);
    EXPECT_EQ(widget<QLineEdit>("txtSpriteSet")->text(), "ZQ") << "the box keeps what was typed";

    // With the switch cleared, the passability boxes write nothing.
    click("chkPassOn");
    EXPECT_FALSE(widget<QCheckBox>("chkPassOn")->isChecked());
    // This clears Shallow again, yet byte 136 has to keep the 10 from the Apply before.
    click("chkShallow");
    click("chkDeep");
    click("chkHealed");
    QTest::mouseClick(widget<QPushButton>("Command1"), Qt::LeftButton);
    // chkHealed is not governed by the switch: clearing it turns 204 into 0 although the
    // passability bytes stay.
    expected[kHealed] = 0;
    EXPECT_EQ(testing::contents(path), expected);
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join("; ").toStdString();
}

TEST_F(MonsWindowTest, BadNumberWritesNothingAndShowsOneMessage) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(qt_->widget()));
    testing::TempFolder folder;
    const Bytes original = unitFile(32);
    const std::string path = folder.file("unit.mons", original);
    open(path);
    // This edit and the next are valid and come before the bad one, so an Apply that wrote box by
    // box, without checking them all first, would leave a trace in the file.
    type("txtSpriteSet", "NEWS");
    click("chkShallow");
    type("txtHealth", "3x");
    QTest::mouseClick(widget<QPushButton>("Command1"), Qt::LeftButton);

    EXPECT_EQ(testing::contents(path), original);
    // An ASSERT, because the lines below read element 0, which an empty list does not have.
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_EQ(titles_[0], "MONS Editor");
    EXPECT_EQ(messages_[0], "Health: \"3x\" is not a whole number from 0 to 255.");
    EXPECT_EQ(QApplication::focusWidget(), qt_->control("txtHealth"));
    // The rejected text is selected, so the next key the user types replaces it.
    EXPECT_EQ(widget<QLineEdit>("txtHealth")->selectedText(), "3x");
}

}  // namespace
}  // namespace tavo

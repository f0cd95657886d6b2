// The real PRGR window, offscreen: the widgets that matter (caption, size, border, grid,
// the greyed marks column, the focus order), and the editor cycle on a real file: an
// injected file choice, typed text, a click on Apply, the bytes of the file.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "editor/frmPrgr.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/EditorWindowTest.h"

namespace tavo {
namespace {

using testing::Bytes;

constexpr std::size_t kSize = 576;
constexpr std::size_t kNumber = 69;

// Entry K starts at 96 + 32 (K - 1); its members at these offsets from the start.
constexpr std::size_t entry(int k) { return 96 + 32 * static_cast<std::size_t>(k - 1); }
enum Member : std::size_t { Name = 0, FirstNum = 9, SecondNum = 11, ThirdNum = 15, Mark1 = 20, Mark2 = 21 };

void put(Bytes& bytes, std::size_t at, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) bytes[at + i] = static_cast<std::uint8_t>(text[i]);
}

// Random opaque bytes, a tail behind the record, and plain values in the shown fields; no
// mark is 255, and every name is four letters.
Bytes fixture() {
    Bytes b = testing::randomBytes(kSize + 64, 11);
    b[kNumber] = 15;
    put(b, 76, "SND1");
    for (int k = 1; k <= 15; ++k) {
        put(b, entry(k) + Name, std::string("PRJ") + static_cast<char>('A' + k - 1));
        b[entry(k) + FirstNum] = static_cast<std::uint8_t>(k);
        b[entry(k) + SecondNum] = static_cast<std::uint8_t>(20 + k);
        b[entry(k) + ThirdNum] = static_cast<std::uint8_t>(40 + k);
        b[entry(k) + Mark1] = 0;
        b[entry(k) + Mark2] = static_cast<std::uint8_t>(k);
    }
    return b;
}

class PrgrWindowTest : public testing::EditorWindowTest {
protected:
    PrgrWindowTest() : EditorWindowTest(prgrEditor()) {}
    QLineEdit* box(const char* name) const { return widget<QLineEdit>(name); }
};

TEST_F(PrgrWindowTest, WindowIsResizableAndKeepsItsControlsInPlace) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(qt_->widget()));
    QMainWindow* w = qt_->widget();
    EXPECT_EQ(w->windowTitle(), "PRGR Editor");
    EXPECT_EQ(qt_->clientArea()->size(), QSize(321, 517));
    EXPECT_NE(w->minimumSize(), w->maximumSize()) << "a sizable border";
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMaximizeButtonHint);

    struct Row {
        const char* name;
        QRect geometry;  // twips / 15
        const char* parent;
    };
    const Row rows[] = {
        {"txtNumber", {120, 8, 49, 19}, "client"},     {"Command1", {224, 16, 81, 33}, "client"},
        {"Frame1", {8, 72, 305, 433}, "client"},       {"Label3", {16, 40, 49, 17}, "Frame1"},
        {"Label5", {128, 40, 41, 17}, "Frame1"},       {"Label7", {240, 40, 49, 17}, "Frame1"},
        {"txtName1", {24, 136, 49, 19}, "client"},     {"txt1stNum8", {80, 304, 49, 19}, "client"},
        {"txt2ndNum2", {136, 160, 49, 19}, "client"},  {"txt3rdNum15", {192, 472, 49, 19}, "client"},
        {"txt4thNum15", {248, 472, 49, 19}, "client"}, {"txt4thNum1", {248, 136, 49, 19}, "client"},
    };
    const auto checkPlaces = [&] {
        for (const Row& row : rows) {
            QWidget* c = qt_->control(row.name);
            EXPECT_EQ(c->geometry(), row.geometry) << row.name;
            EXPECT_EQ(c->parentWidget()->objectName(), row.parent) << row.name;
        }
    };
    checkPlaces();
    EXPECT_EQ(widget<QGroupBox>("Frame1")->title(), "Spawn Proj");
    EXPECT_EQ(widget<QLabel>("Label7")->text(), "FF FF?");
    EXPECT_EQ(widget<QLabel>("Label1")->text(), "Number of Proj codes:");
    EXPECT_EQ(widget<QLabel>("Label1")->buddy(), box("txtNumber"));

    w->resize(w->size() + QSize(200, 150));
    QApplication::processEvents();
    checkPlaces();
}

TEST_F(PrgrWindowTest, FocusStartsInNumberAndTabSkipsTheMarks) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(qt_->widget()));
    EXPECT_EQ(QApplication::focusWidget(), box("txtNumber"));
    for (int k = 1; k <= 15; ++k) {
        QLineEdit* marks = box(("txt4thNum" + std::to_string(k)).c_str());
        EXPECT_FALSE(marks->isEnabled()) << k;
        marks->setFocus();
        EXPECT_NE(QApplication::focusWidget(), marks) << k;
    }
    box("txtNumber")->setFocus();

    QStringList expected = {"txtNumber", "txtSound", "Command1"};
    for (const char* column : {"txtName", "txt1stNum", "txt2ndNum", "txt3rdNum"})
        for (int k = 1; k <= 15; ++k) expected << QString(column) + QString::number(k);
    QStringList visited;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        visited << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(visited, expected);
    EXPECT_EQ(QApplication::focusWidget(), box("txtNumber")) << "the last box leads back to the first";
}

// A marks box, which shows its two numbers joined ("114117"), reads as the two numbers, and
// as a box that only shows: read-only, not editable. A box that takes typing reads as its
// text and is editable.
TEST_F(PrgrWindowTest, TheMarksReadAsTwoNumbersInABoxThatOnlyShows) {
    testing::TempFolder folder;
    Bytes bytes = fixture();
    bytes[entry(7) + Mark1] = 114;
    bytes[entry(7) + Mark2] = 117;
    open(folder.file("spawn.prgr", bytes));
    QLineEdit* marks = box("txt4thNum7");
    EXPECT_EQ(marks->text(), "114117");
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(marks);
    ASSERT_NE(heard, nullptr);
    const auto spoken = [&] {
        QAccessibleTextInterface* text = heard->textInterface();
        return text ? text->text(0, text->characterCount()) : QString("(no text)");
    };
    EXPECT_EQ(heard->text(QAccessible::Value), "114, 117");
    EXPECT_EQ(spoken(), "114, 117");
    EXPECT_TRUE(heard->state().readOnly);
    EXPECT_FALSE(heard->state().editable);

    // The next file's marks, read as they are shown again.
    bytes[entry(7) + Mark1] = 1;
    bytes[entry(7) + Mark2] = 23;
    open(folder.file("other.prgr", bytes));
    EXPECT_EQ(marks->text(), "123");
    EXPECT_EQ(spoken(), "1, 23");

    QAccessibleInterface* number = QAccessible::queryAccessibleInterface(box("txt1stNum7"));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->text(QAccessible::Value), "7");
    EXPECT_TRUE(number->state().editable);
    EXPECT_FALSE(number->state().readOnly);
}

TEST_F(PrgrWindowTest, TypedValuesReachTheFileWithTheMarks) {
    testing::TempFolder folder;
    Bytes original = fixture();
    put(original, entry(4) + Name, std::string(4, '\0'));  // an unused entry
    const std::string path = folder.file("spawn.prgr", original);
    open(path);
    EXPECT_EQ(box("txtSound")->text(), "SND1");
    EXPECT_EQ(box("txtName15")->text(), "PRJO");
    EXPECT_EQ(box("txt3rdNum15")->text(), "55");
    EXPECT_EQ(box("txt4thNum12")->text(), "012");
    EXPECT_EQ(box("txtName4")->text(), QString(4, QChar(0x2400))) << "NUL shows as the NUL picture";

    type("txtNumber", "0");
    type("txtName3", "AB");
    type("txt2ndNum3", "77");
    type("txt3rdNum15", "255");
    type("txtName9", "");
    clickApply();

    Bytes expected = original;
    expected[kNumber] = 0;
    put(expected, entry(3) + Name, "AB  ");
    expected[entry(3) + SecondNum] = 77;
    expected[entry(15) + ThirdNum] = 255;
    put(expected, entry(9) + Name, "    ");
    for (int k = 1; k <= 15; ++k) {
        expected[entry(k) + Mark1] = 255;
        if (k != 4 && k != 9) expected[entry(k) + Mark2] = 255;  // 4 is empty up to a NUL, 9 is empty
    }
    EXPECT_EQ(testing::contents(path), expected);
    EXPECT_EQ(box("txt4thNum12")->text(), "255255") << "the marks the file now holds";
    EXPECT_EQ(box("txt4thNum4")->text(), "2554");
    EXPECT_EQ(box("txtName3")->text(), "AB") << "the name as typed";
}

// An unused entry shows its name as four NUL pictures. A click at the end of the box and
// typed letters, or a paste with the keyboard, go in place of the NULs: Apply stores the name
// and sets Mark2. Six pasted characters leave four in the box, and the box shows what Apply
// stored.
TEST_F(PrgrWindowTest, TypedOrPastedNamesReplaceTheNulsOfAnUnusedEntry) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(qt_->widget()));
    testing::TempFolder folder;
    Bytes original = fixture();
    for (const int k : {2, 3, 4}) put(original, entry(k) + Name, std::string(4, '\0'));
    const std::string path = folder.file("spawn.prgr", original);
    open(path);
    const QString nuls(4, QChar(0x2400));
    ASSERT_EQ(box("txtName2")->text(), nuls);

    QLineEdit* typed = box("txtName2");
    const QPoint nearTheEnd(typed->width() - 4, typed->height() / 2);
    QTest::mouseClick(typed, Qt::LeftButton, Qt::NoModifier, nearTheEnd);
    EXPECT_EQ(typed->cursorPosition(), 4) << "the click put the cursor at the end";
    QTest::keyClicks(typed, "FIRE");
    EXPECT_EQ(typed->text(), "FIRE");

    QApplication::clipboard()->setText("ABCDEF");
    for (const char* name : {"txtName3", "txtName5"}) {
        QLineEdit* e = box(name);
        e->setFocus();
        e->end(false);
        QTest::keySequence(e, QKeySequence::Paste);
    }
    EXPECT_EQ(box("txtName3")->text(), "ABCD") << "in place of the NULs";
    EXPECT_EQ(box("txtName5")->text(), "PRJE") << "a full box takes nothing";
    box("txtName6")->clear();
    box("txtName6")->setFocus();
    QTest::keySequence(box("txtName6"), QKeySequence::Paste);
    EXPECT_EQ(box("txtName6")->text(), "ABCD") << "four of the six";
    clickApply();

    ASSERT_TRUE(messages_.isEmpty()) << messages_.join("; ").toStdString();
    const Bytes written = testing::contents(path);
    const std::pair<int, std::string> names[] = {
        {2, "FIRE"}, {3, "ABCD"}, {4, std::string(4, '\0')}, {6, "ABCD"}};
    for (const auto& [k, name] : names) {
        SCOPED_TRACE(k);
        EXPECT_EQ(std::string(written.begin() + static_cast<long>(entry(k)),
                              written.begin() + static_cast<long>(entry(k) + 4)),
                  name);
        EXPECT_EQ(written[entry(k) + Mark2], k == 4 ? k : 255) << "Mark2 is set where a name was typed";
    }
    EXPECT_EQ(box("txtName2")->text(), "FIRE");
    EXPECT_EQ(box("txt4thNum2")->text(), "255255");
    EXPECT_EQ(box("txtName4")->text(), nuls);
}

TEST_F(PrgrWindowTest, BadNumberWritesNothingAndShowsOneMessage) {
    testing::TempFolder folder;
    const Bytes original = fixture();
    const std::string path = folder.file("spawn.prgr", original);
    open(path);
    ASSERT_TRUE(QTest::qWaitForWindowActive(qt_->widget()));

    type("txtName1", "ZZZZ");
    type("txt3rdNum15", "x");
    clickApply();

    ASSERT_EQ(messages_.size(), 1);
    EXPECT_EQ(messages_[0], "Num3, row 15: \"x\" is not a whole number from 0 to 255.");
    EXPECT_EQ(titles_[0], "PRGR Editor");
    EXPECT_EQ(testing::contents(path), original);
    EXPECT_EQ(QApplication::focusWidget(), box("txt3rdNum15"));
    EXPECT_EQ(box("txt3rdNum15")->selectedText(), "x");
}

}  // namespace
}  // namespace tavo

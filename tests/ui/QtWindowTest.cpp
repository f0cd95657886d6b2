// The Qt layer realizes a form: widget classes, names, geometry, captions, tool tips and
// states; menus and their shortcuts; typing and pasting inside the character map; and a whole
// editor cycle on a real file. The window model itself is the window contract's.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include "editor/RecordEditor.h"
#include "editor/frmPrgr.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/QtTestMain.h"
#include "ui/Dialogs.h"
#include "ui/Fonts.h"
#include "ui/QtText.h"
#include "ui/QtWindow.h"

namespace tavo {
namespace {

// The four fields cover the 16 bytes without a gap: Raw0 is 0 to 2, Code 3 to 6, Count 7, Raw8 8
// to 15. The editor test binds only Code and Count, so the raw ones stand for bytes that an edit
// must leave alone.
constexpr FieldSpec kSmallFields[] = {fixedText("Raw0", 0, 3), fixedText("Code", 3, 4), byteField("Count", 7),
                                      fixedText("Raw8", 8, 8)};
constexpr RecordLayout SmallRecord{"SmallRecord", kSmallFields, 16};

// Measures are in twips, and each is a multiple of 15, so it gives a whole number of pixels: a
// text box 285 high is 19 pixels. The tests below state the pixel results, so a number changed
// here must be changed there too.
Form smallWindow() {
    FormControl passOn = checkBox("chkLeft", "Left caption", {120, 1800, 1815, 255});
    passOn.captionSide = CaptionSide::Left;
    passOn.checked = true;
    FormControl greyed = textBox("txtGrey", {1500, 1200, 735, 285});
    greyed.enabled = false;
    FormControl big = label("LabelBig", "Big", {0, 2400, 1455, 375});
    big.font = FontChoice{"Times New Roman", 12};
    big.alignment = Alignment::Center;
    // The tab order puts txtCount before txtCode, against the order of the controls, so a window
    // that ignored the list would fail the focus test. The third menu is made disabled by its last
    // value. The options name Frame1 as parent and count their place from its corner.
    return Form{
        .name = "frmSmall",
        .caption = "Small Editor",
        .client = {4500, 3600},
        .position = Twips{150, 435},
        .menus = {{"mnuFile", "&File", {{"mnuOpen", "&Open..."}, separator("mnuLine"), {"mnuClose", "&Close"}}},
                  {"mnuEdit", "Edit", {{"mnuQuit", "Quit", "Ctrl+Q"}}},
                  {"mnuNone", "None", {}, false}},
        .controls = {label("Label1", "Code:", {120, 120, 855, 255}),
                     textBox("txtCode", {1080, 120, 615, 285}, "Label1"),
                     label("Label2", "Count:", {120, 480, 855, 255}),
                     textBox("txtCount", {1080, 480, 615, 285}, "Label2"),
                     frame("Frame1", "Choices", {120, 840, 2655, 900}),
                     optionButton("optA", "A", {120, 240, 975, 195}, "g", "first choice", "Frame1"),
                     optionButton("optB", "B", {1080, 240, 975, 195}, "g", "second choice", "Frame1"),
                     checkBox("chkOver", "Over", {1500, 1500, 1215, 315}),
                     greyed,
                     passOn,
                     big,
                     button("Command1", "Apply", {3000, 2880, 1215, 495})},
        .tabOrder = {"txtCount", "txtCode", "Command1"},
        .initialFocus = "txtCount",
    };
}

// form_ is declared before window_ because members are built in that order and window_ is built
// from form_.
class QtWindowTest : public ::testing::Test {
protected:
    QtWindowTest() : form_(smallWindow()), window_(form_) {}
    // A test may install a sink that captures its own locals by reference; putting the failing
    // ones back here keeps such a sink from being called after those locals are gone.
    ~QtWindowTest() override { testing::installFailingDialogs(); }
    // Looks up by type as well as by name, so a control realized as another kind of widget counts
    // as missing.
    template <class T>
    T* widget(const char* name) {
        auto* w = window_.widget()->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    Form form_;
    ui::QtWindow window_;
};

TEST_F(QtWindowTest, EveryControlIsTheRightWidgetInItsPlace) {
    struct Row {
        const char* name;
        const char* className;
        QRect geometry;  // twips / 15, relative to the parent
        const char* parent;
    };
    // Worked from smallWindow: Frame1 at 120, 840 with size 2655 by 900 twips becomes 8, 56, 177,
    // 60. optB at 1080, 240 becomes 72, 16, measured from the frame and not from the client area.
    const Row rows[] = {
        {"Label1", "QLabel", {8, 8, 57, 17}, "client"},
        {"txtCode", "QLineEdit", {72, 8, 41, 19}, "client"},
        {"Frame1", "QGroupBox", {8, 56, 177, 60}, "client"},
        {"optA", "QRadioButton", {8, 16, 65, 13}, "Frame1"},
        {"optB", "QRadioButton", {72, 16, 65, 13}, "Frame1"},
        {"chkOver", "QCheckBox", {100, 100, 81, 21}, "client"},
        {"txtGrey", "QLineEdit", {100, 80, 49, 19}, "client"},
        {"Command1", "QPushButton", {200, 192, 81, 33}, "client"},
    };
    for (const Row& row : rows) {
        QWidget* w = window_.control(row.name);
        // The meta-object gives the name of the actual class, so this also fails for a subclass
        // that declares its own Q_OBJECT.
        EXPECT_STREQ(w->metaObject()->className(), row.className) << row.name;
        EXPECT_EQ(w->objectName(), row.name);
        EXPECT_EQ(w->geometry(), row.geometry) << row.name;
        EXPECT_EQ(w->parentWidget()->objectName(), row.parent) << row.name;
    }
    EXPECT_EQ(widget<QLabel>("Label1")->text(), "Code:");
    // The buddy comes from the label name given as the last argument of textBox in smallWindow.
    EXPECT_EQ(widget<QLabel>("Label1")->buddy(), widget<QLineEdit>("txtCode"));
    EXPECT_EQ(widget<QGroupBox>("Frame1")->title(), "Choices");
    EXPECT_EQ(widget<QRadioButton>("optB")->toolTip(), "second choice");
    EXPECT_EQ(widget<QPushButton>("Command1")->text(), "Apply");
    EXPECT_FALSE(widget<QLineEdit>("txtGrey")->isEnabled());
    EXPECT_TRUE(widget<QLineEdit>("txtCode")->isEnabled());
    // Right-to-left layout is how a Qt check box gets its caption on the left of the box.
    EXPECT_EQ(widget<QCheckBox>("chkLeft")->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(widget<QCheckBox>("chkOver")->layoutDirection(), Qt::LeftToRight);
    EXPECT_TRUE(widget<QCheckBox>("chkLeft")->isChecked()) << "checked when the window is created";
    EXPECT_FALSE(widget<QCheckBox>("chkOver")->isChecked());
    // Compared through installedFamily, as the family a machine really has may differ from the one
    // the form asks for.
    EXPECT_EQ(widget<QLabel>("LabelBig")->font().family(), ui::installedFamily("Times New Roman"));
    // 12 points times 96 / 72 gives 16 pixels.
    EXPECT_EQ(widget<QLabel>("LabelBig")->font().pixelSize(), 16) << "12 points at 96 dpi";
    EXPECT_TRUE(widget<QLabel>("LabelBig")->alignment() & Qt::AlignHCenter);
    // QLineEdit by itself stops at 32767 characters, so this holds only if the window raises the
    // limit.
    EXPECT_GE(widget<QLineEdit>("txtCode")->maxLength(), 1 << 30) << "text boxes set no length limit";
}

TEST_F(QtWindowTest, WindowHasItsCaptionSizePositionAndMenus) {
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.widget()));
    EXPECT_EQ(window_.widget()->windowTitle(), "Small Editor");
    EXPECT_EQ(window_.clientArea()->size(), QSize(300, 240));
    // The form's position is that of the client area's corner, below title and menu bar: 150 / 15
    // is 10 and 435 / 15 is 29.
    EXPECT_EQ(window_.clientArea()->mapToGlobal(QPoint(0, 0)), QPoint(10, 29));
    EXPECT_EQ(window_.widget()->minimumSize(), window_.widget()->maximumSize()) << "a fixed border";
    EXPECT_FALSE(window_.widget()->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window_.widget()->windowFlags() & Qt::WindowCloseButtonHint);

    const QList<QAction*> menus = window_.widget()->menuBar()->actions();
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[0]->text(), "&File");
    EXPECT_FALSE(menus[2]->isEnabled());
    const QList<QAction*> entries = menus[0]->menu()->actions();
    // The separator is an action like the others, so it counts as one of the three.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0]->text(), "&Open...");
    EXPECT_TRUE(entries[1]->isSeparator());
    EXPECT_EQ(entries[2]->objectName(), "mnuClose");
    EXPECT_EQ(window_.action("mnuQuit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(QApplication::focusWidget(), window_.control("txtCount"));
    EXPECT_EQ(window_.control("txtCount")->nextInFocusChain(), window_.control("txtCode"));
}

TEST_F(QtWindowTest, ShortcutAndButtonRunTheirCommands) {
    int quits = 0;
    int applies = 0;
    window_.onCommand("mnuQuit", [&] { ++quits; });
    window_.onCommand("Command1", [&] { ++applies; });
    window_.show();
    // Qt fires a shortcut only in the active window, so the key must not be sent before this wait
    // succeeds.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.widget()));
    QTest::keyClick(window_.widget(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
    QTest::mouseClick(window_.control("Command1"), Qt::LeftButton);
    EXPECT_EQ(applies, 1);
}

// Every byte in and out of a box is the window contract's; here what a user types or pastes.
TEST_F(QtWindowTest, TypedAndPastedTextStaysInsideTheMap) {
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.widget()));
    auto* box = widget<QLineEdit>("txtCode");
    box->clear();
    // The box must have the focus and an empty text, since the checks below compare its whole
    // content.
    box->setFocus();
    // Typed characters, as a keyboard with these keys would send them.
    for (const QChar c : QString::fromUtf8("A\u4E2DB\u00E9"))
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    EXPECT_EQ(box->text(), QString::fromUtf8("AB\u00E9"));
    EXPECT_EQ(window_.text("txtCode"), "AB\xE9");

    QApplication::clipboard()->setText(QString::fromUtf8("x\u4E2Dy"));
    box->paste();
    EXPECT_EQ(box->text(), QString::fromUtf8("AB\u00E9")) << "a paste with an unmapped character is refused";
    QApplication::clipboard()->setText(QString::fromUtf8("\u2400\u20AC"));
    box->paste();
    // The length 5 is given because the text holds a NUL, at which a plain literal would end.
    EXPECT_EQ(window_.text("txtCode"), std::string("AB\xE9\0\x80", 5));
}

TEST_F(QtWindowTest, ErrorIsTitledWithTheCaptionAndFocusesTheBox) {
    QString title, text;
    ui::setMessageSink([&](QWidget*, const QString& t, const QString& m) {
        title = t;
        text = m;
    });
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.widget()));
    window_.setText("txtCode", "3x");
    // The message is UTF-8, unlike the text of a box: E2 82 AC is the euro sign, which must reach
    // the sink as one character.
    window_.reportError("Code: \"3x\" is bad \xE2\x82\xAC", "txtCode");
    EXPECT_EQ(title, "Small Editor");
    EXPECT_EQ(text, QString::fromUtf8("Code: \"3x\" is bad \u20AC"));
    EXPECT_EQ(QApplication::focusWidget(), window_.control("txtCode"));
    // The whole bad text is selected, so the next key typed replaces it.
    EXPECT_EQ(widget<QLineEdit>("txtCode")->selectedText(), "3x");
}

// The whole cycle on a real file: an injected file choice, typed text, a click on Apply.
TEST(QtEditorCycle, TypedValuesReachTheFile) {
    // The editor is given pointers to the form and the bindings, so both are declared before it
    // and outlive it.
    const Form form = smallWindow();
    const std::vector<FieldBinding> bindings = {text("txtCode", SmallRecord, "Code"),
                                                number("txtCount", SmallRecord, "Count")};
    RecordEditor editor({&form, &SmallRecord, &bindings, "mnuOpen"}, ui::makeQtWindow);
    editor.show();
    // The editor hands out its window as the general type; the cast reaches the Qt actions and
    // widgets the test works on.
    auto* qt = dynamic_cast<ui::QtWindow*>(editor.window());
    ASSERT_NE(qt, nullptr);

    testing::TempFolder folder;
    // 40 bytes are more than the 16 of the record, so the comparison at the end also shows that
    // the 24 bytes after it are kept.
    const testing::Bytes original = testing::randomBytes(40, 4);
    const std::string path = folder.file("small.dat", original);
    // Starts as a non-empty text, so finding it empty later proves that the chooser ran and was
    // given no folder.
    QString startedIn = "unset";
    ui::setFileChooser([&](QWidget*, const ui::OpenDialog& dialog) -> std::optional<QString> {
        startedIn = dialog.folder;
        return QString::fromStdString(path);
    });
    qt->action("mnuOpen")->trigger();
    EXPECT_TRUE(startedIn.isEmpty());
    // Count is byte 7 of the file, shown as a decimal number.
    EXPECT_EQ(qt->widget()->findChild<QLineEdit*>("txtCount")->text(), QString::number(original[7]));

    auto* code = qt->widget()->findChild<QLineEdit*>("txtCode");
    code->clear();
    QTest::keyClicks(code, "AB");
    auto* count = qt->widget()->findChild<QLineEdit*>("txtCount");
    count->clear();
    QTest::keyClicks(count, "201");
    QTest::mouseClick(qt->widget()->findChild<QPushButton*>("Command1"), Qt::LeftButton);

    testing::Bytes expected = original;
    expected[3] = 'A';
    expected[4] = 'B';
    // Code is four bytes wide and only two were typed; the rest is filled with spaces, not with
    // NUL or the old bytes.
    expected[5] = expected[6] = ' ';
    expected[7] = 201;
    // Compares the whole file, so a change to any byte outside the two edited fields fails as
    // well.
    EXPECT_EQ(testing::contents(path), expected);
    // The chooser captured path and startedIn by reference, so it must be replaced before this
    // function ends. There is no fixture here to do it.
    testing::installFailingDialogs();
}

// A window that the window system places, as the PRGR editor is, goes wholly onto the
// screen of the window it was opened from all the same, when it is first shown.
TEST(QtWindowPlace, AWindowWithoutAFixedPlaceShowsWhollyOnTheScreen) {
    QWidget opener;
    opener.show();
    QApplication::setActiveWindow(&opener);
    const QRect area = opener.screen()->availableGeometry();
    ui::QtWindow window(frmPrgr);
    // Puts the window's corner about 40 pixels left of and 30 above the bottom right of the
    // screen, so most of it would hang outside if show did not move it.
    window.widget()->move(area.bottomRight() - QPoint(40, 30));
    window.show();
    QApplication::processEvents();
    // frameGeometry includes the title bar and borders, so these must be on the screen too.
    EXPECT_TRUE(area.contains(window.widget()->frameGeometry()))
        << window.widget()->x() << ", " << window.widget()->y();
    window.hide();
}

}  // namespace
}  // namespace tavo

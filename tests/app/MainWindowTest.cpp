// The real main window, offscreen: its caption, size, picture, labels and menus; one
// editor per entry; Quit ends the program without writing; a dropped file opens in the
// editor of its kind, from the main window or from an editor of another kind; the table
// entries and a dropped folder open the table windows, whose rows open their editors.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include "app/Application.h"
#include "app/Editors.h"
#include "editor/Program.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/QtTestMain.h"
#include "ui/Dialogs.h"
#include "ui/Fonts.h"
#include "ui/QtWindow.h"
#include "ui/QtText.h"
#include "ui/TableWindow.h"

namespace tavo {
namespace {

constexpr FieldSpec kTinyFields[] = {byteField("Value", 0), fixedText("Raw1", 1, 3)};
constexpr RecordLayout TinyRecord{"TinyRecord", kTinyFields, 4};

Form tinyWindow(const std::string& name) {
    return Form{
        .name = name,
        .caption = name,
        .client = {1500, 1500},
        .menus = {{"mnuFile", "File", {{"mnuOpen", "Open..."}, {"mnuClose", "Close"}}}},
        .controls = {textBox("txtValue", {0, 0, 615, 285}), button("Command1", "Apply", {0, 600, 1215, 495})},
    };
}
const Form frmOne = tinyWindow("frmOne");
const Form frmTwo = tinyWindow("frmTwo");
const std::vector<FieldBinding> kTinyBindings = {number("txtValue", TinyRecord, "Value")};
const EditorDefinition kOneEditor{&frmOne, &TinyRecord, &kTinyBindings, "mnuOpen"};
const EditorDefinition kTwoEditor{&frmTwo, &TinyRecord, &kTinyBindings, "mnuOpen"};

class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest() : program_(ui::makeQtWindow, [this] { ++quits_; }) {
        setUpApplication(*qApp);
        program_.addEditor(Kind::Proj, kOneEditor);
        program_.addEditor(Kind::Prgr, kTwoEditor);
        program_.start();
        window_ = dynamic_cast<ui::QtWindow*>(program_.mainWindow());
    }
    QAction* entry(const char* name) { return window_->action(name); }
    int windowsNamed(const QString& name) {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) n += w->objectName() == name;
        return n;
    }

    int quits_ = 0;
    Program program_;
    ui::QtWindow* window_ = nullptr;
};

TEST_F(MainWindowTest, ShowsCaptionSizePictureAndLabels) {
    ASSERT_NE(window_, nullptr);
    QMainWindow* w = window_->widget();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->windowTitle(), "TAVO     v2.3");
    EXPECT_EQ(window_->clientArea()->size(), QSize(317, 244));
    EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "a fixed border";
    EXPECT_FALSE(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);

    const QImage picture(":/art/frmMain.bmp");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(317, 119));
    EXPECT_EQ(picture.colorCount(), 256);
    QFile bitmap(":/art/frmMain.bmp");
    ASSERT_TRUE(bitmap.open(QIODevice::ReadOnly));
    EXPECT_EQ(bitmap.size(), 39158) << "an uncompressed 8-bit bitmap";

    // Drawn unscaled at the top-left corner; the white background below it.
    const QImage shown = window_->clientArea()->grab().toImage();
    for (const QPoint p : {QPoint(0, 0), QPoint(316, 0), QPoint(158, 60), QPoint(316, 118), QPoint(0, 118)})
        EXPECT_EQ(shown.pixelColor(p), picture.pixelColor(p)) << p.x() << "," << p.y();
    EXPECT_EQ(shown.pixelColor(10, 150), QColor(Qt::white));

    struct Row {
        const char* name;
        const char* text;
        QRect geometry;
        const char* family;
        int pixels;  // the form's points at 96 dpi
        bool opaque;
    };
    const Row rows[] = {
        {"Label2", "Unit Editor", {216, 120, 97, 25}, "MS Sans Serif", 18, false},
        {"Label1", "By the TAVO Unit Editor contributors", {0, 208, 313, 25}, "Times New Roman", 16, true},
    };
    for (const Row& row : rows) {
        auto* label = qobject_cast<QLabel*>(window_->control(row.name));
        ASSERT_NE(label, nullptr) << row.name;
        EXPECT_EQ(label->text(), row.text);
        EXPECT_EQ(label->geometry(), row.geometry) << row.name;
        EXPECT_EQ(label->font().family(), ui::installedFamily(row.family));
        EXPECT_EQ(label->font().pixelSize(), row.pixels);
        EXPECT_EQ(label->autoFillBackground(), row.opaque) << row.name;
        EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_TRUE(qobject_cast<QLabel*>(window_->control("Label1"))->alignment() & Qt::AlignHCenter);

    const QList<QSize> iconSizes = QApplication::windowIcon().availableSizes();
    EXPECT_TRUE(iconSizes.contains(QSize(32, 32)) && iconSizes.contains(QSize(16, 16)));
}

TEST_F(MainWindowTest, MenusHoldTheirEntriesInOrder) {
    const QList<QAction*> menus = window_->widget()->menuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), "File");
    EXPECT_EQ(menus[1]->text(), "Edit");
    EXPECT_FALSE(menus[1]->isEnabled()) << "the Edit menu cannot be opened";
    EXPECT_TRUE(menus[1]->menu()->actions().isEmpty());

    QStringList captions;
    for (QAction* a : menus[0]->menu()->actions()) {
        captions << (a->isSeparator() ? "-" : a->text());
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    }
    EXPECT_EQ(captions, QStringList({"Open MONS Editor", "Open UNIT Editor", "Open STLI Editor", "Open PROJ Editor",
                                     "Open PRGR Editor", "Open LPGR Editor", "Open CORE Editor",
                                     "Open MONS Table...", "Open PROJ Table...", "Open PRGR Table...", "-",
                                     "Quit"}));
    EXPECT_EQ(entry("mnuQuit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    for (const char* name : {"mnuMONS", "mnuUNIT", "mnuSTLI", "mnuPROJ", "mnuPRGR", "mnuLPGR", "mnuCORE",
                             "mnuMONSTable", "mnuPROJTable", "mnuPRGRTable"})
        EXPECT_TRUE(entry(name)->shortcut().isEmpty()) << name;
}

// The File menu's caption has no access key and keeps none; Alt+F opens it all the same.
// The Edit menu is disabled, and Alt+E opens nothing.
TEST_F(MainWindowTest, AltFOpensTheFileMenuAndAltENothing) {
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_->widget()));
    QMenuBar* bar = window_->widget()->menuBar();
    QMenu* file = bar->actions()[0]->menu();
    QMenu* edit = bar->actions()[1]->menu();
    QTest::keyClick(window_->widget(), Qt::Key_E, Qt::AltModifier);
    EXPECT_FALSE(edit->isVisible());
    EXPECT_FALSE(file->isVisible());
    QTest::keyClick(window_->widget(), Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(file->isVisible());
    EXPECT_EQ(bar->actions()[0]->text(), "File");
    // The menu is open as if clicked: Down and Return run its first entry.
    QTest::keyClick(file, Qt::Key_Down);
    QTest::keyClick(file, Qt::Key_Return);
    EXPECT_FALSE(file->isVisible());
    file->hide();
}

TEST_F(MainWindowTest, EntriesShowOneEditorEachAndInertOnesNothing) {
    const int before = QApplication::topLevelWidgets().size();
    for (const char* inert : {"mnuUNIT", "mnuSTLI", "mnuLPGR", "mnuCORE", "mnuMONS"}) entry(inert)->trigger();
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before);

    entry("mnuPROJ")->trigger();
    entry("mnuPROJ")->trigger();
    entry("mnuPRGR")->trigger();
    EXPECT_EQ(windowsNamed("frmOne"), 1);
    EXPECT_EQ(windowsNamed("frmTwo"), 1);
    EXPECT_TRUE(program_.editor(Kind::Proj)->window()->visible());
    EXPECT_TRUE(program_.editor(Kind::Prgr)->window()->visible());
    EXPECT_TRUE(window_->visible()) << "the main window stays";
}

TEST_F(MainWindowTest, QuitWritesNothingAndAsksNothing) {
    testing::TempFolder folder;
    const testing::Bytes one = {1, 2, 3, 4}, two = {5, 6, 7, 8};
    const std::string onePath = folder.file("one.dat", one), twoPath = folder.file("two.dat", two);
    for (const auto& [kind, path] : {std::pair{Kind::Proj, onePath}, std::pair{Kind::Prgr, twoPath}}) {
        program_.showEditor(kind);
        ui::setFileChooser([p = path](QWidget*, const ui::OpenDialog&) { return std::optional(QString::fromStdString(p)); });
        program_.editor(kind)->open();
        program_.editor(kind)->window()->setText("txtValue", "99");
    }
    program_.editor(Kind::Prgr)->close();  // one editor hidden, one visible, both with unapplied text
    int messages = 0;
    ui::setMessageSink([&](QWidget*, const QString&, const QString&) { ++messages; });

    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_->widget()));
    QTest::keyClick(window_->widget(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits_, 1);
    entry("mnuQuit")->trigger();
    window_->widget()->close();
    EXPECT_EQ(quits_, 3) << "Quit, and the main window's close control, end the program";
    EXPECT_EQ(messages, 0);
    EXPECT_EQ(testing::contents(onePath), one);
    EXPECT_EQ(testing::contents(twoPath), two);

    testing::installFailingDialogs();
}

// The program's own editors behind the main window's entries.
TEST(ProgramEditors, EntriesOpenTheRealEditors) {
    Program program(ui::makeQtWindow, [] {});
    addEditors(program);
    program.start();
    auto* main = dynamic_cast<ui::QtWindow*>(program.mainWindow());
    ASSERT_NE(main, nullptr);
    const std::pair<const char*, const char*> entries[] = {
        {"mnuMONS", "MONS Editor"}, {"mnuPROJ", "PROJ Editor"}, {"mnuPRGR", "PRGR Editor"}};
    for (const auto& [entry, caption] : entries) {
        main->action(entry)->trigger();
        int visible = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) visible += w->isVisible() && w->windowTitle() == caption;
        EXPECT_EQ(visible, 1) << caption;
    }
}

// Drags one local file over the window and drops it there, as a file manager does; whether
// the window took it.
bool dropFile(QWidget* target, const std::string& path) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (enter.isAccepted()) {
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
    }
    QApplication::processEvents();  // the file opens once the drop has ended
    return enter.isAccepted();
}

TEST(ProgramEditors, DroppedFilesOpenInTheEditorsOfTheirKinds) {
    Program program(ui::makeQtWindow, [] {});
    addEditors(program);
    program.start();
    auto* main = dynamic_cast<ui::QtWindow*>(program.mainWindow());
    ASSERT_NE(main, nullptr);
    testing::TempFolder folder;
    const std::string group = folder.file("G.prgr", testing::randomBytes(576, 3));
    const std::string unit = folder.file("U.MONS", testing::randomBytes(576, 4));
    const std::string notes = folder.file("notes.txt", {'n'});

    // Onto the main window: the PRGR editor opens with the file; a name of no kind is named.
    EXPECT_TRUE(dropFile(main->widget(), group));
    ASSERT_NE(program.editor(Kind::Prgr), nullptr);
    EXPECT_TRUE(program.editor(Kind::Prgr)->window()->visible());
    EXPECT_EQ(program.editor(Kind::Prgr)->path(), group);
    QStringList messages;
    ui::setMessageSink([&](QWidget*, const QString&, const QString& text) { messages << text; });
    EXPECT_TRUE(dropFile(main->widget(), notes));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("\"" + QString::fromStdString(notes) + "\" was not opened"));

    // A MONS file onto the PRGR editor, sent on to the MONS editor.
    std::vector<Question> asked;
    ui::setQuestionSink([&](QWidget*, const QString&, const Question& q) {
        asked.push_back(q);
        return Question::Choice::Alternative;
    });
    auto* prgr = dynamic_cast<ui::QtWindow*>(program.editor(Kind::Prgr)->window());
    ASSERT_NE(prgr, nullptr);
    EXPECT_TRUE(dropFile(prgr->widget(), unit));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].proceed, "Open Here");
    EXPECT_EQ(asked[0].alternative, "Open in the MONS Editor");
    EXPECT_EQ(program.editor(Kind::Prgr)->path(), group);
    ASSERT_NE(program.editor(Kind::Mons), nullptr);
    EXPECT_TRUE(program.editor(Kind::Mons)->window()->visible());
    EXPECT_EQ(program.editor(Kind::Mons)->path(), unit);
    EXPECT_EQ(messages.size(), 1);
    testing::installFailingDialogs();
}

// The program's table windows behind the main window: an entry asks for a folder and shows
// its kind's table of it; a folder dropped onto the main window or onto a table opens the
// table of each kind that has files in it; Return on a row's File cell, or a double-click,
// opens the file in its kind's editor; a file dropped onto a table opens in its editor.
TEST(ProgramTables, EntriesAndDroppedFoldersOpenTheTablesAndARowOpensItsEditor) {
    Program program(ui::makeQtWindow, [] {});
    addEditors(program);
    ui::TableWindows tables;
    addTables(program, tables);
    program.start();
    auto* main = dynamic_cast<ui::QtWindow*>(program.mainWindow());
    ASSERT_NE(main, nullptr);
    testing::TempFolder folder;
    const std::string unit = folder.file("U.MONS", testing::randomBytes(576, 4));
    const std::string group = folder.file("G.prgr", testing::randomBytes(576, 3));
    const std::string where = testing::utf8Of(folder.path());
    const QString caption = "%1 Table - " + ui::fromUtf8Text(testing::utf8Of(folder.path().filename()));
    const auto table = [&](const char* kind) -> ui::TableWindow& { return tables.window(*findKind(kind)); };

    QStringList offered;
    ui::setTableDialogs({.chooseFolder = [&](QWidget*, const QString& start) {
        offered << start;
        return std::optional<QString>(ui::fromUtf8Text(where));
    }});
    main->action("mnuPROJTable")->trigger();
    table("proj").waitForRows();
    EXPECT_TRUE(table("proj").isVisible());
    EXPECT_EQ(table("proj").windowTitle(), caption.arg("PROJ"));
    EXPECT_EQ(table("proj").model().rowCount(), 0) << "the folder holds no PROJ file";
    EXPECT_EQ(offered, QStringList({QString()}));
    table("proj").close();

    EXPECT_TRUE(dropFile(main->widget(), where));
    for (const char* kind : {"mons", "prgr"}) {
        SCOPED_TRACE(kind);
        table(kind).waitForRows();
        EXPECT_TRUE(table(kind).isVisible());
        EXPECT_EQ(table(kind).windowTitle(), caption.arg(QString::fromLatin1(findKind(kind)->title)));
        EXPECT_EQ(table(kind).model().rowCount(), 1);
    }
    EXPECT_FALSE(table("proj").isVisible()) << "no PROJ file in the folder";

    QTableView* view = table("mons").view();
    view->setCurrentIndex(table("mons").model().index(0, 0));
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_NE(program.editor(Kind::Mons), nullptr);
    EXPECT_TRUE(program.editor(Kind::Mons)->window()->visible());
    EXPECT_EQ(program.editor(Kind::Mons)->path(), unit);

    ui::TableWindow& groups = table("prgr");
    const QRect cell = groups.view()->visualRect(groups.model().index(0, 0));
    // A double click as the window system sends it: a click, then a press that is a double
    // click too, and its release.
    QWidget* cells = groups.view()->viewport();
    QTest::mouseClick(cells, Qt::LeftButton, {}, cell.center());
    QTest::mousePress(cells, Qt::LeftButton, {}, cell.center());
    QMouseEvent twice(QEvent::MouseButtonDblClick, cell.center(), cells->mapToGlobal(cell.center()), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cells, &twice);
    QTest::mouseRelease(cells, Qt::LeftButton, {}, cell.center());
    ASSERT_NE(program.editor(Kind::Prgr), nullptr);
    EXPECT_EQ(program.editor(Kind::Prgr)->path(), group);

    // A file dropped onto a table opens in its kind's editor.
    const std::string other = folder.file("V.mons", testing::randomBytes(576, 5));
    EXPECT_TRUE(dropFile(&groups, other));
    EXPECT_EQ(program.editor(Kind::Mons)->path(), other);
    ui::setTableDialogs({});
    testing::installFailingDialogs();
}

// Quit, from the main window, asks while a table window holds values that Apply has not
// written, as closing that window would: Cancel keeps the program and the values, the answer
// that lets them go ends the program, and nothing is written either way.
TEST(ProgramTables, QuitAsksWhileATableHoldsUnappliedValues) {
    ui::TableWindows tables;
    int quits = 0;
    Program program(ui::makeQtWindow, quitAfterTables(tables, [&] { ++quits; }));
    addEditors(program);
    addTables(program, tables);
    program.start();
    auto* main = dynamic_cast<ui::QtWindow*>(program.mainWindow());
    ASSERT_NE(main, nullptr);
    testing::TempFolder folder;
    const testing::Bytes bytes = testing::randomBytes(576, 4);
    const std::string unit = folder.file("U.MONS", bytes);

    // Nothing typed: Quit asks nothing.
    ui::TableWindow& table = tables.window(*findKind("mons"));
    ASSERT_TRUE(table.openFolder(ui::fromUtf8Text(testing::utf8Of(folder.path()))));
    table.waitForRows();
    main->action("mnuQuit")->trigger();
    EXPECT_EQ(quits, 1);

    const QModelIndex health = table.model().index(0, static_cast<int>(*table.table().columnOf("Health")));
    const QString typed = health.data().toString() == "7" ? "8" : "7";
    ASSERT_TRUE(table.model().setData(health, typed, Qt::EditRole));
    std::vector<Question> asked;
    Question::Choice answer = Question::Choice::Cancel;
    ui::setQuestionSink([&](QWidget*, const QString&, const Question& q) {
        asked.push_back(q);
        return answer;
    });
    main->action("mnuQuit")->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "1 file holds values that Apply has not written. Quit without writing them?");
    EXPECT_EQ(asked[0].proceed, "Quit Without Writing");
    EXPECT_EQ(quits, 1) << "Cancel keeps the program";
    EXPECT_TRUE(table.isVisible());
    EXPECT_EQ(health.data().toString(), typed);
    EXPECT_TRUE(table.table().rowMarked(0));

    answer = Question::Choice::Proceed;
    main->widget()->close();  // the main window's close control is Quit too
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(quits, 2);
    EXPECT_EQ(testing::contents(unit), bytes);
    testing::installFailingDialogs();
}

}  // namespace
}  // namespace tavo

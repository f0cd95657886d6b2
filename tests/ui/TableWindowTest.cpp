// The table window on real files, offscreen: the rows and the first current cell, keys that
// edit a cell and Ctrl+S that writes exactly its byte, a refused value named in the status
// line, a changed file asked about in a box, Export and Import through the File menu, and the
// header and the filter box, which keep every edit with its file.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <filesystem>

#ifdef __linux__
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "record/Journal.h"
#include "record/Notation.h"
#include "tests/support/FaultyFileOps.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/QtTestMain.h"
#include "ui/Dialogs.h"
#include "ui/PlotWindow.h"
#include "ui/QtText.h"
#include "ui/TableWindow.h"

namespace tavo {
namespace {

using testing::Bytes;
using testing::contents;

#ifdef __linux__
// While it lives, this thread, and each thread it starts, cannot pass over permission bits
// even as root: Linux keeps the capabilities that let root do so per thread, and a new thread
// takes its creator's. Whether it could take them away is `held()`.
class PermissionBitsHold {
public:
    PermissionBitsHold() {
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        changed_ = lowered[0].effective != saved_[0].effective && ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~PermissionBitsHold() {
        if (changed_) ::syscall(SYS_capset, &header_, saved_);
    }
    PermissionBitsHold(const PermissionBitsHold&) = delete;
    PermissionBitsHold& operator=(const PermissionBitsHold&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool changed_ = false;
};
#endif

std::size_t offsetOf(const char* field) { return findField(*findKind("mons"), field)->ref.offset(); }

class TableWindowTest : public ::testing::Test {
protected:
    TableWindowTest() : window_(*findKind("mons")) {
        for (const auto& [name, health] : {std::pair{"b.MONS", 30}, {"a.MONS", 20}, {"c.mons", 10}}) {
            Bytes bytes = testing::randomBytes(600, static_cast<unsigned>(health));
            bytes[offsetOf("Health")] = static_cast<std::uint8_t>(health);
            original_[name] = bytes;
            paths_[name] = folder_.file(name, bytes);
        }
        folder_.file("other.PROJ", testing::randomBytes(256, 1));
    }
    ~TableWindowTest() override {
        ui::setTableDialogs({});
        testing::installFailingDialogs();
    }

    void open() {
        ASSERT_TRUE(window_.openFolder(ui::fromUtf8Text(testing::utf8Of(folder_.path()))));
        window_.waitForRows();
        QApplication::setActiveWindow(&window_);
        QCoreApplication::processEvents();
    }
    QTableView& view() { return *window_.view(); }
    int column(const char* name) { return static_cast<int>(*window_.table().columnOf(name)); }
    int row(const std::string& file) {
        for (int r = 0; r < window_.model().rowCount(); ++r)
            if (window_.model().index(r, 0).data().toString() == QString::fromStdString(file)) return r;
        ADD_FAILURE() << file << " is no row";
        return 0;
    }
    QString cellText(int r, int c) { return window_.model().index(r, c).data().toString(); }
    QString status() { return window_.findChild<QLabel*>("status")->text(); }
    QAction* action(const char* name) { return window_.findChild<QAction*>(name); }
    // Types into the current cell and ends the edit with Return.
    void typeIntoCell(int r, int c, const QString& text) {
        view().setCurrentIndex(window_.model().index(r, c));
        view().setFocus();
        // Each key goes where the keyboard sends it: the first to the table, which opens a
        // box in the cell, the others to that box.
        for (const QChar ch : text) QTest::keyClicks(QApplication::focusWidget(), QString(ch));
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, &view()) << "typing opened no box in the cell";
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void pressApply() { QTest::keyClick(&view(), Qt::Key_S, Qt::ControlModifier); }

    testing::TempFolder folder_;
    std::map<std::string, Bytes> original_;
    std::map<std::string, std::string> paths_;
    ui::TableWindow window_;
};

TEST_F(TableWindowTest, ShowsARowPerFileByNameWithTheFirstFieldCellCurrent) {
    open();
    EXPECT_EQ(window_.windowTitle().toStdString(), "MONS Table - " + testing::utf8Of(folder_.path().filename()));
    ASSERT_EQ(window_.model().rowCount(), 3);
    EXPECT_EQ(cellText(0, 0), "a.MONS");
    EXPECT_EQ(cellText(1, 0), "b.MONS");
    EXPECT_EQ(cellText(2, 0), "c.mons");
    EXPECT_EQ(window_.model().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "File");
    EXPECT_EQ(cellText(1, column("Health")), "30");
    EXPECT_EQ(view().currentIndex(), window_.model().index(0, 1));
    EXPECT_TRUE(view().hasFocus());
    EXPECT_NE(status().indexOf("3 files read"), -1) << status().toStdString();

    // A folder named with a "." at its end is captioned with its own name.
    ASSERT_TRUE(window_.openFolder(ui::fromUtf8Text(testing::utf8Of(folder_.path() / "."))));
    window_.waitForRows();
    EXPECT_EQ(window_.windowTitle().toStdString(), "MONS Table - " + testing::utf8Of(folder_.path().filename()));
    EXPECT_EQ(window_.model().rowCount(), 3);
}

TEST_F(TableWindowTest, KeysEditACellAndCtrlSWritesOnlyItsByte) {
    open();
    typeIntoCell(row("b.MONS"), column("Health"), "123");
    EXPECT_EQ(cellText(row("b.MONS"), column("Health")), "123");
    EXPECT_TRUE(window_.table().marked(static_cast<std::size_t>(row("b.MONS")), static_cast<std::size_t>(column("Health"))));
    pressApply();
    Bytes expected = original_["b.MONS"];
    expected[offsetOf("Health")] = 123;
    EXPECT_EQ(contents(paths_["b.MONS"]), expected);
    EXPECT_EQ(contents(paths_["a.MONS"]), original_["a.MONS"]);
    EXPECT_EQ(contents(paths_["c.mons"]), original_["c.mons"]);
    EXPECT_NE(status().indexOf("1 file written"), -1) << status().toStdString();
    EXPECT_TRUE(action("mnuUndoApply")->isEnabled());

    action("mnuUndoApply")->trigger();
    EXPECT_EQ(contents(paths_["b.MONS"]), original_["b.MONS"]);
    EXPECT_TRUE(action("mnuRedoApply")->isEnabled());
}

// Ctrl+S that comes while a cell is still being typed in stores the cell first, as Return
// would, and writes it.
TEST_F(TableWindowTest, CtrlSWhileACellIsBeingTypedInWritesIt) {
    open();
    view().setCurrentIndex(window_.model().index(row("c.mons"), column("Health")));
    view().setFocus();
    QTest::keyClicks(&view(), "4");
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, &view()) << "typing opened no box in the cell";
    QTest::keyClicks(editor, "5");
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    Bytes expected = original_["c.mons"];
    expected[offsetOf("Health")] = 45;
    EXPECT_EQ(contents(paths_["c.mons"]), expected);
    QCoreApplication::processEvents();
    EXPECT_EQ(cellText(row("c.mons"), column("Health")), "45");
    EXPECT_FALSE(window_.table().rowMarked(static_cast<std::size_t>(row("c.mons")))) << "written, so no longer marked";
}

TEST_F(TableWindowTest, ARefusedValueKeepsTheCellAndTheStatusLineNamesFileAndColumn) {
    open();
    typeIntoCell(row("a.MONS"), column("Health"), "3x");
    EXPECT_EQ(cellText(row("a.MONS"), column("Health")), "20");
    EXPECT_EQ(status().toStdString(), "\"a.MONS\", Health: \"3x\" is not a whole number from 0 to 255.");
    typeIntoCell(row("a.MONS"), column("Spelling"), "abcde");
    EXPECT_NE(status().indexOf("\"a.MONS\", Spelling: \"abcde\" has 5 characters"), -1) << status().toStdString();
    pressApply();
    for (const auto& [name, bytes] : original_) EXPECT_EQ(contents(paths_[name]), bytes) << name;
}

TEST_F(TableWindowTest, AFileChangedOnDiskIsAskedAboutInABoxTitledWithTheCaption) {
    open();
    typeIntoCell(row("c.mons"), column("Health"), "99");
    Bytes other = original_["c.mons"];
    other[offsetOf("Ammo")] ^= 1;
    testing::writeFile(paths_["c.mons"], other);
    std::vector<std::string> asked;
    QString title;
    ui::setQuestionSink([&](QWidget*, const QString& t, const Question& q) {
        title = t;
        asked.push_back(q.text);
        return Question::Choice::Cancel;
    });
    pressApply();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("\"c.mons\" has changed on disk"), std::string::npos) << asked[0];
    EXPECT_EQ(title, window_.windowTitle());
    EXPECT_EQ(contents(paths_["c.mons"]), other);
    EXPECT_NE(status().indexOf("1 file left unwritten"), -1) << status().toStdString();

    // Closing now asks too, and Cancel keeps the window and the value.
    window_.close();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_TRUE(window_.isVisible());
    EXPECT_EQ(cellText(row("c.mons"), column("Health")), "99");
}

// Write My Changes, the question's default, writes the typed cell over what the other program
// wrote and keeps its change, as the editors' does.
TEST_F(TableWindowTest, WriteMyChangesKeepsTheOtherProgramsField) {
    open();
    typeIntoCell(row("c.mons"), column("Health"), "99");
    Bytes other = original_["c.mons"];
    other[offsetOf("Ammo")] ^= 1;
    testing::writeFile(paths_["c.mons"], other);
    std::vector<Question> asked;
    ui::setQuestionSink([&](QWidget*, const QString&, const Question& q) {
        asked.push_back(q);
        return q.defaultChoice;
    });
    pressApply();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].proceed, "Write My Changes");
    EXPECT_EQ(asked[0].defaultChoice, Question::Choice::Proceed);
    Bytes expected = other;
    expected[offsetOf("Health")] = 99;
    EXPECT_EQ(contents(paths_["c.mons"]), expected);
}

TEST_F(TableWindowTest, ExportThenImportThroughTheFileMenuIsByteExact) {
    open();
    const std::string csvPath = testing::utf8Of(folder_.path() / "t.csv");
    ui::setTableDialogs({.chooseSaveFile = [&](QWidget*, const QString&) {
        return std::optional<QString>(ui::fromUtf8Text(csvPath));
    }});
    action("mnuExport")->trigger();
    const Bytes exported = contents(csvPath);
    std::string csv(exported.begin(), exported.end());
    ASSERT_EQ(csv.substr(0, 5), "File,");
    // The table as edited in a spreadsheet: one number changed.
    const std::string from = "\r\na.MONS,", marker = ",20,";
    const std::size_t rowAt = csv.find(from);
    ASSERT_NE(rowAt, std::string::npos);
    const std::size_t cellAt = csv.find(marker, rowAt);
    ASSERT_NE(cellAt, std::string::npos);
    csv.replace(cellAt, marker.size(), ",21,");
    testing::writeFile(csvPath, Bytes(csv.begin(), csv.end()));
    ui::setFileChooser([&](QWidget*, const ui::OpenDialog&) { return std::optional<QString>(ui::fromUtf8Text(csvPath)); });
    action("mnuImport")->trigger();
    EXPECT_NE(status().indexOf("Imported"), -1) << status().toStdString();

    // Exported again, the table is the imported one byte for byte.
    const std::string again = testing::utf8Of(folder_.path() / "again.csv");
    ui::setTableDialogs({.chooseSaveFile = [&](QWidget*, const QString&) {
        return std::optional<QString>(ui::fromUtf8Text(again));
    }});
    action("mnuExport")->trigger();
    EXPECT_EQ(contents(again), Bytes(csv.begin(), csv.end()));
    pressApply();
    Bytes expected = original_["a.MONS"];
    expected[offsetOf("Health")] = 21;
    EXPECT_EQ(contents(paths_["a.MONS"]), expected);
}

// The View menu's options: the opaque fields as read-only hexadecimal columns, and the files
// of the folders below as rows named with their folder; a file that cannot be read is named
// in the status line, not a row.
TEST_F(TableWindowTest, ViewOptionsShowOpaqueFieldsAndSubfoldersAndUnreadFilesAreNamed) {
    folder_.file("short.MONS", {1, 2, 3});
    std::filesystem::create_directory(folder_.path() / "sub");
    folder_.file("sub/d.MONS", testing::randomBytes(576, 9));
    open();
    ASSERT_EQ(window_.model().rowCount(), 3);
    EXPECT_NE(status().indexOf("1 file could not be read"), -1) << status().toStdString();
    EXPECT_NE(status().indexOf("short.MONS"), -1) << status().toStdString();
    EXPECT_FALSE(window_.table().columnOf("Raw000"));

    const int shown = window_.model().columnCount();
    action("mnuOpaque")->trigger();
    EXPECT_GT(window_.model().columnCount(), shown);
    const int raw = column("Raw000");
    const QModelIndex cell = window_.model().index(row("a.MONS"), raw);
    EXPECT_FALSE(window_.model().flags(cell) & Qt::ItemIsEditable);
    QString hex;
    for (std::size_t i = 0; i < findField(*findKind("mons"), "Raw000")->ref.width(); ++i)
        hex += QString("%1").arg(original_["a.MONS"][i], 2, 16, QChar('0'));
    EXPECT_EQ(cell.data().toString(), hex);
    EXPECT_FALSE(window_.model().setData(cell, "00", Qt::EditRole));
    for (const auto& [name, bytes] : original_) EXPECT_EQ(contents(paths_[name]), bytes) << name;

    action("mnuSubfolders")->trigger();
    window_.waitForRows();
    ASSERT_EQ(window_.model().rowCount(), 4);
    EXPECT_EQ(cellText(3, 0), "sub/d.MONS");
}

// A subfolder that cannot be listed is named, with the reason, in the same list as the files
// that could not be read.
TEST_F(TableWindowTest, IncludeSubfoldersNamesASubfolderItCannotRead) {
#ifndef __linux__
    GTEST_SKIP() << "the permission bits that deny a folder are tested on Linux";
#else
    namespace fs = std::filesystem;
    folder_.file("short.MONS", {1, 2, 3});
    fs::create_directory(folder_.path() / "locked");
    folder_.file("locked/e.MONS", testing::randomBytes(576, 5));
    fs::permissions(folder_.path() / "locked", fs::perms::none);
    struct Unlock {
        fs::path path;
        ~Unlock() { fs::permissions(path, fs::perms::owner_all); }
    } unlock{folder_.path() / "locked"};
    const PermissionBitsHold hold;
    std::error_code denied;
    fs::directory_iterator(folder_.path() / "locked", denied);
    if (!denied) GTEST_SKIP() << "the permission bits do not bind this user";
    action("mnuSubfolders")->trigger();
    open();
    EXPECT_EQ(window_.model().rowCount(), 3);
    const std::string said = status().toStdString();
    EXPECT_NE(said.find("3 files read. 1 file and 1 folder could not be read"), std::string::npos) << said;
    const std::string listed = window_.findChild<QLabel*>("status")->toolTip().toStdString();
    const std::string locked = testing::utf8Of(folder_.path() / "locked");
    EXPECT_NE(listed.find("Cannot read the folder \"" + locked + "\": " + std::strerror(EACCES) + "."), std::string::npos)
        << listed;
    EXPECT_NE(listed.find("short.MONS"), std::string::npos) << listed;
#endif
}

// Each folder dialog starts in the folder last chosen in a dialog of its kind, in this table
// window or another, also when the folder chosen was then not opened; before any choice, in
// the table's own folder.
TEST_F(TableWindowTest, AFolderDialogStartsInTheFolderLastChosen) {
    testing::TempFolder other;
    const QString here = ui::fromUtf8Text(testing::utf8Of(folder_.path()));
    const QString there = ui::fromUtf8Text(testing::utf8Of(other.path()));
    QStringList offered;
    QString answer = here;
    ui::setTableDialogs({.chooseFolder = [&](QWidget*, const QString& start) {
        offered << start;
        return std::optional<QString>(answer);
    }});
    window_.chooseFolder();
    window_.waitForRows();
    EXPECT_EQ(window_.model().rowCount(), 3);
    // A value not yet written, and the question kept: the folder is not opened, but chosen.
    typeIntoCell(0, column("Health"), "7");
    ui::setQuestionSink([](QWidget*, const QString&, const Question&) { return Question::Choice::Cancel; });
    answer = there;
    window_.chooseFolder();
    EXPECT_EQ(window_.model().rowCount(), 3) << "the folder that was open stays";
    ui::TableWindow projects(*findKind("proj"));
    projects.chooseFolder();
    projects.waitForRows();
    EXPECT_EQ(offered, QStringList({QString(), here, there}));
    // The base game's folder has a memory of its own, from the table's folder at first.
    offered.clear();
    answer = here;
    for (int i = 0; i < 2; ++i) action("mnuCompareWithBase")->trigger();
    EXPECT_EQ(offered, QStringList({here, here}));
    ui::setQuestionSink([](QWidget*, const QString&, const Question&) { return Question::Choice::Proceed; });
    window_.close();
}

// Turning Include Subfolders on or off while values are not yet written asks in its own
// words; kept, the entry goes back and the values stay; agreed, the folder is read again.
TEST_F(TableWindowTest, IncludeSubfoldersAsksInItsOwnWordsBeforeReadingAgain) {
    std::filesystem::create_directory(folder_.path() / "sub");
    folder_.file("sub/d.MONS", testing::randomBytes(576, 9));
    open();
    typeIntoCell(0, column("Health"), "7");
    std::vector<Question> asked;
    Question::Choice answer = Question::Choice::Cancel;
    ui::setQuestionSink([&](QWidget*, const QString&, const Question& q) {
        asked.push_back(q);
        return answer;
    });
    QAction* subfolders = action("mnuSubfolders");
    subfolders->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text,
              "Including subfolders means reading the folder again, and 1 file holds values that Apply "
              "has not written. Read the folder again without writing them?");
    EXPECT_EQ(asked[0].proceed, "Read Again Without Writing");
    EXPECT_EQ(asked[0].alternative, "Apply");
    EXPECT_EQ(asked[0].defaultChoice, Question::Choice::Cancel);
    EXPECT_FALSE(subfolders->isChecked());
    EXPECT_EQ(window_.model().rowCount(), 3);
    EXPECT_EQ(window_.table().unappliedFiles(), 1u);

    answer = Question::Choice::Proceed;
    subfolders->trigger();
    window_.waitForRows();
    EXPECT_TRUE(subfolders->isChecked());
    EXPECT_EQ(window_.model().rowCount(), 4);
    typeIntoCell(0, column("Health"), "8");
    subfolders->trigger();
    window_.waitForRows();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2].text.substr(0, 38), "Leaving out subfolders means reading t");
    EXPECT_EQ(window_.model().rowCount(), 3);
    for (const auto& [name, bytes] : original_) EXPECT_EQ(contents(paths_[name]), bytes) << name;
}

// Import Table's dialog lists the CSV tables first, in the table's folder.
TEST_F(TableWindowTest, ImportTablesDialogListsCsvTablesFirst) {
    open();
    std::optional<ui::OpenDialog> shown;
    ui::setFileChooser([&](QWidget*, const ui::OpenDialog& d) {
        shown = d;
        return std::optional<QString>();
    });
    action("mnuImport")->trigger();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title, "Import Table");
    EXPECT_EQ(shown->folder, ui::fromUtf8Text(testing::utf8Of(folder_.path())));
    const QStringList filters = ui::nameFilters(*shown);
    ASSERT_EQ(filters.size(), 2);
    EXPECT_TRUE(filters[0].startsWith("CSV tables (*.")) << filters[0].toStdString();
    EXPECT_EQ(filters[1], "All Files (*)");
}

// The files that could not be read are listed in full in a window of their own, which Ctrl+U
// and the count's button in the status bar show with the focus in the list; the count stays
// when the status line says something else.
TEST_F(TableWindowTest, UnreadFilesAreListedByKeyboardAndTheirCountStays) {
    folder_.file("short.MONS", {1, 2, 3});
    folder_.file("tiny.MONS", {1});
    open();
    auto* count = window_.findChild<QPushButton*>("unreadCount");
    ASSERT_NE(count, nullptr);
    EXPECT_TRUE(count->isVisible());
    EXPECT_EQ(count->text(), "2 unread");
    EXPECT_EQ(count->focusPolicy(), Qt::StrongFocus) << "Tab reaches it";
    EXPECT_TRUE(action("mnuUnreadFiles")->isEnabled());
    EXPECT_EQ(window_.unreadList(), nullptr);

    typeIntoCell(0, column("Health"), "7");
    EXPECT_EQ(status(), QString()) << "an edit clears the status line";
    EXPECT_EQ(count->text(), "2 unread");

    QTest::keyClick(&view(), Qt::Key_U, Qt::ControlModifier);
    QWidget* list = window_.unreadList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    auto* text = list->findChild<QPlainTextEdit*>("unreadText");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    const QStringList lines = text->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 2) << text->toPlainText().toStdString();
    EXPECT_NE(lines[0].indexOf("short.MONS"), -1) << lines[0].toStdString();
    EXPECT_NE(lines[1].indexOf("tiny.MONS"), -1) << lines[1].toStdString();
    EXPECT_EQ(list->focusWidget(), text) << "the list has the focus in its window";
    QTest::keyClick(text, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());

    // The count's button, pressed by Space.
    count->setFocus(Qt::TabFocusReason);
    QTest::keyClick(count, Qt::Key_Space);
    EXPECT_TRUE(list->isVisible());
    list->hide();

    ui::setQuestionSink([](QWidget*, const QString&, const Question&) { return Question::Choice::Proceed; });
    window_.close();
    EXPECT_FALSE(count->isVisible()) << "a closed table has no unread files";
    EXPECT_FALSE(action("mnuUnreadFiles")->isEnabled());
}

// A batch of writes that stopped after writing b.MONS left its journal in the folder. Opening
// the folder offers to put it back, before the files are read; left, it is put back by the
// next Apply, which says so.
TEST_F(TableWindowTest, AnUnfinishedBatchIsOfferedWhenTheFolderOpensOrPutBackByTheNextApply) {
    const std::string folder = testing::utf8Of(folder_.path());
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        Bytes written = original_["b.MONS"];
        written[offsetOf("Health")] = 99;
        testing::writeFile(paths_["b.MONS"], written);
        JournalEntry entry;
        entry.path = "b.MONS";
        entry.before.assign(original_["b.MONS"].begin(), original_["b.MONS"].begin() + 576);
        entry.after.assign(written.begin(), written.begin() + 576);
        JournalWriter journal(systemFileOps());
        ASSERT_TRUE(journal.create(journalPlaces(folder)));
        ASSERT_TRUE(journal.add(entry));
        ASSERT_TRUE(journal.commit());

        std::vector<std::string> asked;
        ui::setQuestionSink([&](QWidget*, const QString&, const Question& q) {
            asked.push_back(q.text);
            return yes ? Question::Choice::Proceed : Question::Choice::Cancel;
        });
        QStringList said;
        ui::setMessageSink([&](QWidget*, const QString&, const QString& text) { said << text; });
        open();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], "A batch of writes in " + inQuotes(folder) +
                                " did not finish. Put back the files it changed? Cancel leaves them as they are,"
                                " and the next Apply there puts them back first.");
        if (yes) {
            ASSERT_EQ(said.size(), 1);
            EXPECT_TRUE(said[0].startsWith("A batch of 1 file did not finish; it is undone")) << said[0].toStdString();
            EXPECT_EQ(contents(paths_["b.MONS"]), original_["b.MONS"]);
            EXPECT_EQ(cellText(row("b.MONS"), column("Health")), "30") << "the file is read as it is put back";
            EXPECT_FALSE(std::filesystem::exists(folder_.path() / kJournalName));
            continue;
        }
        EXPECT_TRUE(said.empty());
        EXPECT_EQ(contents(paths_["b.MONS"]), written);
        typeIntoCell(row("a.MONS"), column("Health"), "21");
        pressApply();
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].startsWith("A batch of 1 file did not finish; it is undone")) << said[0].toStdString();
        EXPECT_EQ(contents(paths_["b.MONS"]), original_["b.MONS"]);
        EXPECT_EQ(contents(paths_["a.MONS"])[offsetOf("Health")], 21);
        EXPECT_NE(status().indexOf("Apply: 1 file written."), -1) << status().toStdString();
        EXPECT_FALSE(std::filesystem::exists(folder_.path() / kJournalName));
    }
}

// An Apply whose journal cannot be written writes nothing, says why, and keeps the value.
TEST(TableJournal, AnApplyWhoseJournalCannotBeWrittenWritesNothing) {
    testing::TempFolder folder;
    const Bytes original = testing::randomBytes(600, 5);
    const std::string path = folder.file("a.MONS", original);
    testing::FaultyFileOps files;
    ui::TableWindow window(*findKind("mons"), nullptr, files);
    ASSERT_TRUE(window.openFolder(ui::fromUtf8Text(testing::utf8Of(folder.path()))));
    window.waitForRows();
    ASSERT_EQ(window.table().setCell(0, *window.table().columnOf("Health"), "7"), std::nullopt);
    QStringList said;
    ui::setMessageSink([&](QWidget*, const QString&, const QString& text) { said << text; });
    files.writes = {testing::WriteStep::fails("Input/output error")};
    window.findChild<QAction*>("mnuApply")->trigger();
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said[0].toStdString(), "Cannot write the journal " +
                                         inQuotes(testing::utf8Of(folder.path()) + "/" + kJournalName) +
                                         ": Input/output error. Nothing was written.");
    EXPECT_EQ(window.findChild<QLabel*>("status")->text(), "Apply: nothing written.");
    EXPECT_EQ(contents(path), original);
    EXPECT_EQ(window.table().unappliedFiles(), 1u);
    testing::installFailingDialogs();
}

// A reading cancelled part way keeps the count of what could not be read so far, in the
// status line and on the count's button, and lists those files.
TEST(TableReading, CancelledKeepsTheCountOfUnreadFiles) {
    testing::TempFolder folder;
    folder.file("a.MONS", {1, 2});
    folder.file("b.MONS", testing::randomBytes(576, 1));
    folder.file("c.MONS", {3});
    folder.file("d.MONS", testing::randomBytes(576, 2));
    folder.file("e.MONS", {4});
    testing::FaultyFileOps files;
    ui::TableWindow window(*findKind("mons"), nullptr, files);
    auto* cancel = window.findChild<QPushButton*>("cancelReading");
    ASSERT_NE(cancel, nullptr);
    // Cancel is pressed while the third file opens, on the window's own thread, which the
    // reader waits for: the third file is read, and no later one.
    files.beforeOpen = [&](const std::string& path, FileOps::Access) {
        if (path.ends_with("c.MONS"))
            QMetaObject::invokeMethod(cancel, &QPushButton::click, Qt::BlockingQueuedConnection);
    };
    ASSERT_TRUE(window.openFolder(ui::fromUtf8Text(testing::utf8Of(folder.path()))));
    window.waitForRows();
    files.beforeOpen = nullptr;
    const QString said = window.findChild<QLabel*>("status")->text();
    EXPECT_TRUE(said.startsWith("Reading cancelled: 1 of 5 read. 2 files could not be read: "))
        << said.toStdString();
    EXPECT_EQ(window.findChild<QPushButton*>("unreadCount")->text(), "2 unread");
    window.showUnreadList();
    const QString listed = window.unreadList()->findChild<QPlainTextEdit*>("unreadText")->toPlainText();
    EXPECT_NE(listed.indexOf("a.MONS"), -1) << listed.toStdString();
    EXPECT_NE(listed.indexOf("c.MONS"), -1) << listed.toStdString();
    EXPECT_EQ(listed.indexOf("e.MONS"), -1) << listed.toStdString();
}

// The files are read beneath the folder as it was when the reading began: the folder moved
// part way and a link to another folder of the same names put at its name, the rows still
// come from the folder's own files (Windows, which checks each file's final path against the
// folder's, refuses the other folder's as leading out). Where the folder cannot be held, each
// file is opened beneath it by its name.
TEST(TableReading, ReadsBeneathTheFolderAsItWasWhenTheReadingBegan) {
    namespace fs = std::filesystem;
    testing::TempFolder root;
    const fs::path game = root.path() / "game", away = root.path() / "away";
    fs::create_directories(game);
    fs::create_directories(away);
    for (const char* name : {"a.MONS", "b.MONS", "c.MONS"}) {
        testing::writeFile(testing::utf8Of(game / name), Bytes(576, 10));
        testing::writeFile(testing::utf8Of(away / name), Bytes(576, 20));
    }
    testing::FaultyFileOps files;
    bool swapped = false;
    std::error_code linked;
    files.beforeOpen = [&](const std::string& path, FileOps::Access) {
        if (swapped || !path.ends_with("b.MONS")) return;
        swapped = true;
        fs::rename(game, root.path() / "moved");
        fs::create_directory_symlink("away", game, linked);
    };
    ui::TableWindow window(*findKind("mons"), nullptr, files);
    ASSERT_TRUE(window.openFolder(ui::fromUtf8Text(testing::utf8Of(game))));
    window.waitForRows();
    files.beforeOpen = nullptr;
    ASSERT_TRUE(swapped);
    if (linked) GTEST_SKIP() << "the system does not let this test make links: " << linked.message();
    const RecordTable& table = window.table();
    const std::size_t health = *table.columnOf("Health");
#ifdef _WIN32
    ASSERT_EQ(table.rowCount(), 1u);
    EXPECT_EQ(table.unread().size(), 2u);
#else
    ASSERT_EQ(table.rowCount(), 3u) << window.findChild<QLabel*>("status")->text().toStdString();
    for (std::size_t row = 0; row < 3; ++row) EXPECT_EQ(table.cellByte(row, health), 10) << table.fileName(row);
#endif
    EXPECT_EQ(table.cellByte(0, health), 10);

    // The folder cannot be held: each file is opened by its name, now through the link.
    files.folderOpenFailure = "Too many open files";
    ASSERT_TRUE(window.openFolder(ui::fromUtf8Text(testing::utf8Of(game))));
    window.waitForRows();
    ASSERT_EQ(table.rowCount(), 3u) << window.findChild<QLabel*>("status")->text().toStdString();
    for (std::size_t row = 0; row < 3; ++row) EXPECT_EQ(table.cellByte(row, health), 20) << table.fileName(row);
}

// View > Open All Kinds... asks for one folder and opens the table of each kind found in it;
// a table window of its own, outside the program's, has the entry greyed.
TEST(TableWindows, OpenAllKindsOpensATableOfEachKindFoundAfterOneDialog) {
    testing::TempFolder folder;
    folder.file("U.MONS", testing::randomBytes(576, 4));
    folder.file("G.prgr", testing::randomBytes(576, 3));
    int dialogs = 0;
    ui::setTableDialogs({.chooseFolder = [&](QWidget*, const QString&) {
        ++dialogs;
        return std::optional<QString>(ui::fromUtf8Text(testing::utf8Of(folder.path())));
    }});
    ui::TableWindows tables;
    ui::TableWindow& projects = tables.window(*findKind("proj"));
    projects.findChild<QAction*>("mnuOpenAllKinds")->trigger();
    EXPECT_EQ(dialogs, 1);
    for (const char* kind : {"mons", "prgr"}) {
        ui::TableWindow& w = tables.window(*findKind(kind));
        w.waitForRows();
        EXPECT_TRUE(w.isVisible()) << kind;
        EXPECT_EQ(w.model().rowCount(), 1) << kind;
    }
    EXPECT_FALSE(projects.isVisible()) << "no PROJ file in the folder";
    ui::TableWindow alone(*findKind("mons"));
    EXPECT_FALSE(alone.findChild<QAction*>("mnuOpenAllKinds")->isEnabled());
    ui::setTableDialogs({});
}

// The windows a table opens go wholly onto its screen when they show: the list of unread
// files, and the plot, each time they show again too.
TEST_F(TableWindowTest, ItsWindowsShowWhollyOnItsScreen) {
    folder_.file("short.MONS", {1});
    open();
    const QRect area = window_.screen()->availableGeometry();
    const auto placed = [&](const std::function<void()>& show, const std::function<QWidget*()>& shown) {
        show();
        QWidget* w = shown();
        ASSERT_NE(w, nullptr);
        w->hide();
        w->move(area.bottomRight() - QPoint(30, 20));
        show();
        QApplication::processEvents();
        EXPECT_TRUE(area.contains(w->frameGeometry()))
            << w->objectName().toStdString() << " at " << w->x() << ", " << w->y();
        w->hide();
    };
    placed([&] { window_.showUnreadList(); }, [&] { return window_.unreadList(); });
    placed([&] { window_.showPlot(); }, [&]() -> QWidget* { return window_.plotWindow(); });
}

// Every menu of a table window and every entry in it has an access key, and no two in one
// menu share a letter, so that each letter chooses at once (a shared one only moves between
// them).
TEST_F(TableWindowTest, EveryMenuAndEntryHasAnAccessKeyOfItsOwn) {
    open();  // the Sort entry names the current column
    const auto key = [](const QString& text) {
        const qsizetype at = text.indexOf('&');
        return at < 0 || at + 1 >= text.size() ? QChar() : text[at + 1].toUpper();
    };
    const auto distinct = [&](const QList<QAction*>& actions, const QString& where) {
        QString seen;
        for (QAction* a : actions) {
            if (a->isSeparator()) continue;
            const QChar k = key(a->text());
            EXPECT_FALSE(k.isNull()) << where.toStdString() << ": " << a->text().toStdString();
            EXPECT_FALSE(seen.contains(k)) << where.toStdString() << ": " << a->text().toStdString();
            seen += k;
        }
    };
    const QList<QAction*> menus = window_.menuBar()->actions();
    ASSERT_EQ(menus.size(), 3);
    distinct(menus, "the menu bar");
    for (QAction* m : menus) distinct(m->menu()->actions(), m->text());
}

// Screen readers hear each table by its window's name, each cell that takes typing as
// editable, and the bytes that Windows-1252 leaves unassigned as the editors' boxes describe
// them, in a cell and in the box that edits it; no cell is named with a raw control character.
TEST_F(TableWindowTest, ScreenReadersHearTheTableAsTheScreenShowsIt) {
    for (const RecordKind& kind : recordKinds()) {
        ui::TableWindow other(kind);
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(other.view());
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->text(QAccessible::Name).toStdString(), std::string(kind.title) + " Table");
        EXPECT_EQ(table->role(), QAccessible::Table);
    }

    Bytes unassigned = original_["a.MONS"];
    const std::size_t sprite = offsetOf("SpriteSet");
    const std::uint8_t kUnassigned[] = {0x81, 0x8D, 0x8F, 0x90};
    for (std::size_t i = 0; i < std::size(kUnassigned); ++i) unassigned[sprite + i] = kUnassigned[i];
    testing::writeFile(paths_["a.MONS"], unassigned);
    action("mnuOpaque")->trigger();
    open();
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&view());
    ASSERT_NE(table, nullptr);
    QAccessibleTableInterface* cells = table->tableInterface();
    ASSERT_NE(cells, nullptr);
    ASSERT_EQ(cells->rowCount(), 3);
    const int r = row("a.MONS");
    struct Column {
        const char* name;
        bool editable;
    };
    for (const Column& c : {Column{"Health", true}, Column{"SpriteSet", true}, Column{"Raw000", false}}) {
        QAccessibleInterface* cell = cells->cellAt(r, column(c.name));
        ASSERT_NE(cell, nullptr) << c.name;
        EXPECT_EQ(cell->role(), QAccessible::Cell);
        EXPECT_EQ(bool(cell->state().editable), c.editable) << c.name;
        ASSERT_NE(cell->tableCellInterface(), nullptr);
        EXPECT_EQ(cell->tableCellInterface()->rowIndex(), r);
        EXPECT_EQ(cell->tableCellInterface()->columnHeaderCells().value(0)->text(QAccessible::Name), c.name);
        EXPECT_EQ(table->child(table->indexOfChild(cell)), cell);
    }
    QAccessibleInterface* file = cells->cellAt(r, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->state().editable);
    EXPECT_EQ(file->text(QAccessible::Name), "a.MONS");
    EXPECT_EQ(file->text(QAccessible::Description), "") << "nothing to read twice";

    QAccessibleInterface* sprites = cells->cellAt(r, column("SpriteSet"));
    EXPECT_EQ(sprites->text(QAccessible::Name), "[0081][008D][008F][0090]");
    EXPECT_EQ(sprites->text(QAccessible::Description), "[0081][008D][008F][0090]");
    for (const QChar ch : sprites->text(QAccessible::Name)) EXPECT_GE(ch.unicode(), 0x20) << "a raw control character";

    // The box that edits the cell is described as the editors' boxes are.
    view().setCurrentIndex(window_.model().index(r, column("SpriteSet")));
    view().setFocus();
    view().edit(view().currentIndex());
    auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(box, nullptr) << "no box opened in the cell";
    box->setText(ui::toQString("\x9D"));
    EXPECT_EQ(box->accessibleDescription(), "[009D]");
    box->setText("Bone");
    EXPECT_EQ(box->accessibleDescription(), "");
    QTest::keyClick(box, Qt::Key_Escape);
}

TEST_F(TableWindowTest, TheHeaderSortsAndTheFilterBoxFiltersKeepingEditsWithTheirFiles) {
    open();
    typeIntoCell(row("a.MONS"), column("Ammo"), "7");
    QHeaderView* header = view().horizontalHeader();
    const int x = header->sectionViewportPosition(column("Health")) + header->sectionSize(column("Health")) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    ASSERT_EQ(window_.model().rowCount(), 3);
    std::vector<QString> healths;
    for (int r = 0; r < 3; ++r) healths.push_back(cellText(r, column("Health")));
    EXPECT_TRUE(healths == (std::vector<QString>{"10", "20", "30"}) || healths == (std::vector<QString>{"30", "20", "10"}));
    EXPECT_EQ(cellText(row("a.MONS"), column("Ammo")), "7");

    QTest::keyClick(&view(), Qt::Key_F, Qt::ControlModifier);
    auto* filter = window_.findChild<QLineEdit*>("filter");
    EXPECT_TRUE(filter->hasFocus());
    QTest::keyClicks(filter, "A.mo");
    ASSERT_EQ(window_.model().rowCount(), 1);
    EXPECT_EQ(cellText(0, 0), "a.MONS");
    EXPECT_EQ(cellText(0, column("Ammo")), "7");
    filter->clear();
    EXPECT_EQ(window_.model().rowCount(), 3);
    pressApply();
    EXPECT_EQ(contents(paths_["a.MONS"])[offsetOf("Ammo")], 7);
}

}  // namespace
}  // namespace tavo

// The table window as a workbench, offscreen on real files: a block pasted from a
// spreadsheet's clipboard, Fill Down over the rows a filter keeps, a refused block that
// stores nothing, Set Cells with an expression over a filtered selection, rounded or not,
// the statistics of a selection and the count of rows the filter keeps, the keys after a
// filter and the PRGR table's moves by spawn entry. Each ends in the bytes Apply writes or
// the cell it reaches.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QHelpEvent>
#include <map>
#include <set>
#include <tuple>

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

std::size_t offsetOf(const char* field) { return findField(*findKind("mons"), field)->ref.offset(); }

class TableWorkbenchTest : public ::testing::Test {
protected:
    TableWorkbenchTest() : window_(*findKind("mons")) {
        // name, Health, Cost, Walk
        for (const auto& [name, health, cost, walk] :
             {std::tuple{"a.MONS", 100, 150, 3}, {"b.MONS", 200, 50, 9}, {"c.MONS", 240, 101, 4},
              {"d.MONS", 10, 120, 7}, {"e.MONS", 30, 20, 1}}) {
            Bytes bytes = testing::randomBytes(600, static_cast<unsigned>(health));
            bytes[offsetOf("Health")] = static_cast<std::uint8_t>(health);
            bytes[offsetOf("Cost")] = static_cast<std::uint8_t>(cost);
            bytes[offsetOf("Walk")] = static_cast<std::uint8_t>(walk);
            original_[name] = bytes;
            paths_[name] = folder_.file(name, bytes);
        }
        ui::setMessageSink([this](QWidget*, const QString&, const QString& text) { messages_.push_back(text); });
    }
    ~TableWorkbenchTest() override { testing::installFailingDialogs(); }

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
    QString label(const char* name) { return window_.findChild<QLabel*>(name)->text(); }
    void filter(const QString& text) {
        auto* box = window_.findChild<QLineEdit*>("filter");
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QCoreApplication::processEvents();
    }
    // Selects the rectangle of cells from one corner to the other, as Shift+arrows would.
    void select(int top, int left, int bottom, int right) {
        view().setFocus();
        view().setCurrentIndex(window_.model().index(top, left));
        view().selectionModel()->select(QItemSelection(window_.model().index(top, left), window_.model().index(bottom, right)),
                                        QItemSelectionModel::ClearAndSelect);
    }
    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(k), modifiers);
        QCoreApplication::processEvents();
    }
    void apply() { QTest::keyClick(&view(), Qt::Key_S, Qt::ControlModifier); }
    Bytes with(const char* name, std::initializer_list<std::pair<const char*, std::uint8_t>> values) {
        Bytes b = original_[name];
        for (const auto& [field, value] : values) b[offsetOf(field)] = value;
        return b;
    }
    void expectUnwritten() {
        for (const auto& [name, bytes] : original_) EXPECT_EQ(contents(paths_[name]), bytes) << name;
    }

    testing::TempFolder folder_;
    std::map<std::string, Bytes> original_;
    std::map<std::string, std::string> paths_;
    std::vector<QString> messages_;
    ui::TableWindow window_;
};

TEST_F(TableWorkbenchTest, ABlockFromASpreadsheetsClipboardPastesAtTheCurrentCell) {
    open();
    // Three rows of four cells, as a spreadsheet puts them on the clipboard: Health, Hit,
    // Death, Spelling (three texts), a quoted cell with a doubled quote.
    ASSERT_EQ(column("Spelling"), column("Health") + 3);
    QApplication::clipboard()->setText("11\tH1\tD1\t\"S\"\"1\"\r\n12\tH2\tD2\tS2\r\n13\tH3\tD3\tS3\r\n");
    view().setFocus();
    view().setCurrentIndex(window_.model().index(row("b.MONS"), column("Health")));
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(cellText(row("b.MONS"), column("Health")), "11");
    EXPECT_EQ(cellText(row("c.MONS"), column("Health")), "12");
    EXPECT_EQ(cellText(row("d.MONS"), column("Spelling")), "S3  ");
    EXPECT_NE(label("status").indexOf("Paste: 12 cells changed in 3 files"), -1) << label("status").toStdString();
    apply();
    const auto texts = [&](const char* name, std::uint8_t health, const char* hit, const char* death, const char* spelling) {
        Bytes b = with(name, {{"Health", health}});
        const auto put = [&](const char* field, const char* text) {
            for (std::size_t i = 0; i < 4; ++i) b[offsetOf(field) + i] = static_cast<std::uint8_t>(i < std::strlen(text) ? text[i] : ' ');
        };
        put("Hit", hit);
        put("Death", death);
        put("Spelling", spelling);
        return b;
    };
    EXPECT_EQ(contents(paths_["b.MONS"]), texts("b.MONS", 11, "H1", "D1", "S\"1"));
    EXPECT_EQ(contents(paths_["c.MONS"]), texts("c.MONS", 12, "H2", "D2", "S2"));
    EXPECT_EQ(contents(paths_["d.MONS"]), texts("d.MONS", 13, "H3", "D3", "S3"));
    EXPECT_EQ(contents(paths_["a.MONS"]), original_["a.MONS"]);
    EXPECT_EQ(contents(paths_["e.MONS"]), original_["e.MONS"]);

    // The table's own copy of a block pastes back as it was.
    select(row("a.MONS"), column("Health"), row("b.MONS"), column("Spelling"));
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("100\t")) << QApplication::clipboard()->text().toStdString();
    EXPECT_NE(QApplication::clipboard()->text().indexOf("\"S\"\"1 \""), -1);
}

TEST_F(TableWorkbenchTest, ARefusedBlockStoresNothingAndNamesEveryBadCell) {
    open();
    QApplication::clipboard()->setText("1\n300\nabc\n7\n");
    view().setFocus();
    view().setCurrentIndex(window_.model().index(row("a.MONS"), column("Walk")));
    key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].indexOf("\"b.MONS\", Walk: \"300\" is not a whole number from 0 to 255."), -1)
        << messages_[0].toStdString();
    EXPECT_NE(messages_[0].indexOf("\"c.MONS\", Walk: \"abc\""), -1) << messages_[0].toStdString();
    EXPECT_NE(label("status").indexOf("Paste: nothing was stored; 2 cells refused."), -1) << label("status").toStdString();
    EXPECT_EQ(cellText(row("a.MONS"), column("Walk")), "3");
    EXPECT_EQ(window_.table().unappliedFiles(), 0u);
    apply();
    expectUnwritten();
}

TEST_F(TableWorkbenchTest, FillDownOverTheRowsAFilterKeeps) {
    open();
    filter("Cost > 100");
    ASSERT_EQ(window_.model().rowCount(), 3);  // a, c, d
    EXPECT_EQ(label("rowCount"), "3 of 5 rows");
    select(0, column("Health"), 2, column("Health"));
    view().selectionModel()->select(QItemSelection(window_.model().index(0, column("Walk")), window_.model().index(2, column("Walk"))),
                                    QItemSelectionModel::Select);
    key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(cellText(row("d.MONS"), column("Walk")), "3");
    apply();
    EXPECT_NE(label("status").indexOf("Apply: 2 files written"), -1) << label("status").toStdString();
    EXPECT_EQ(contents(paths_["c.MONS"]), with("c.MONS", {{"Health", 100}, {"Walk", 3}}));
    EXPECT_EQ(contents(paths_["d.MONS"]), with("d.MONS", {{"Health", 100}, {"Walk", 3}}));
    for (const char* name : {"a.MONS", "b.MONS", "e.MONS"}) EXPECT_EQ(contents(paths_[name]), original_[name]) << name;
}

TEST_F(TableWorkbenchTest, SetCellsSetsAFilteredSelectionFromAnExpressionByteForByte) {
    open();
    filter("Cost > 100");
    view().setFocus();
    view().setCurrentIndex(window_.model().index(0, column("Health")));
    key(Qt::Key_Space, Qt::ControlModifier);  // the column's cells of the rows kept
    ASSERT_EQ(window_.selectedCells().size(), 3u);

    // 240 * 1.1 is beyond a byte: refused with the file named, nothing stored.
    EXPECT_FALSE(window_.setCellsFrom("round(Health * 1.1)", {}));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].indexOf("\"c.MONS\", Health: the expression gives 264, beyond 0 to 255."), -1)
        << messages_[0].toStdString();
    EXPECT_EQ(window_.table().unappliedFiles(), 0u);

    // Through the dialog: its preview, then Clamp and OK.
    QString preview;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->findChild<QLineEdit*>("expression"), "round(Health * 1.1)");
        dialog->findChild<QCheckBox*>("clamp")->setChecked(true);
        preview = dialog->findChild<QLabel*>("preview")->text();
        dialog->accept();
    });
    key(Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(preview.startsWith("3 of 3 cells would change. a.MONS Health: 100 -> 110")) << preview.toStdString();
    QApplication::setActiveWindow(&window_);  // the dialog took it
    apply();
    EXPECT_NE(label("status").indexOf("Apply: 3 files written"), -1) << label("status").toStdString();
    EXPECT_EQ(window_.table().cell(static_cast<std::size_t>(row("a.MONS")), static_cast<std::size_t>(column("Health"))), "110");
    EXPECT_EQ(contents(paths_["a.MONS"]), with("a.MONS", {{"Health", 110}}));
    EXPECT_EQ(contents(paths_["c.MONS"]), with("c.MONS", {{"Health", 255}}));
    EXPECT_EQ(contents(paths_["d.MONS"]), with("d.MONS", {{"Health", 11}}));
    EXPECT_EQ(contents(paths_["b.MONS"]), original_["b.MONS"]);
    EXPECT_EQ(contents(paths_["e.MONS"]), original_["e.MONS"]);
}

TEST_F(TableWorkbenchTest, TheStatusLineGivesTheStatisticsOfTheSelectedNumberCells) {
    open();
    EXPECT_EQ(label("rowCount"), "5 rows");
    // Health and Walk of a and b, and a text column that counts for nothing.
    view().selectionModel()->select(QItemSelection(window_.model().index(0, column("Health")),
                                                   window_.model().index(1, column("Health"))),
                                    QItemSelectionModel::ClearAndSelect);
    view().selectionModel()->select(QItemSelection(window_.model().index(0, column("Walk")),
                                                   window_.model().index(1, column("Walk"))),
                                    QItemSelectionModel::Select);
    view().selectionModel()->select(window_.model().index(0, column("Spelling")), QItemSelectionModel::Select);
    EXPECT_EQ(label("statistics"), "Count 4  Sum 312  Min 3  Max 200  Mean 78");
    view().selectionModel()->select(window_.model().index(0, column("Spelling")), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(label("statistics"), "");

    // An "=" filter that is no expression keeps every row and says why.
    filter("=Cost >");
    EXPECT_EQ(window_.model().rowCount(), 5);
    EXPECT_NE(label("status").indexOf("Filter: \"Cost >\" is not an expression"), -1) << label("status").toStdString();
}

// A filter that leaves the current row out makes the first row it shows current, in the
// column the keys were in, so that the next keys go on from there; so it does after a filter
// that showed no row at all, as typing one passes through.
TEST_F(TableWorkbenchTest, TheKeysGoOnInTheFirstRowAFilterShowsWhenItLeavesTheCurrentRowOut) {
    open();
    view().setFocus();
    view().setCurrentIndex(window_.model().index(row("b.MONS"), column("Health")));  // Cost 50
    for (const char* text : {"Cost > 100", "nothing of the kind", "Cost > 100"}) {
        SCOPED_TRACE(text);
        key(Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), text);
        key(Qt::Key_Return);
        if (window_.model().rowCount() == 0) continue;
        ASSERT_EQ(window_.model().rowCount(), 3);  // a, c, d
        EXPECT_EQ(view().currentIndex(), window_.model().index(0, column("Health")));
        EXPECT_EQ(QApplication::focusWidget(), &view());
    }
    QTest::keyClicks(&view(), "7");
    key(Qt::Key_Down);  // stores it
    apply();
    EXPECT_EQ(contents(paths_["a.MONS"]), with("a.MONS", {{"Health", 7}}));
    for (const char* name : {"b.MONS", "c.MONS", "d.MONS", "e.MONS"}) EXPECT_EQ(contents(paths_[name]), original_[name]) << name;
}

// Set Cells by keys alone: Round (Alt+R) makes a value that is not whole the nearest whole
// number, halves away from zero, before it is stored.
TEST_F(TableWorkbenchTest, SetCellsRoundsToWholeNumbersWhenRoundIsTicked) {
    open();
    filter("Cost > 100");
    view().setFocus();
    view().setCurrentIndex(window_.model().index(0, column("Health")));
    key(Qt::Key_Space, Qt::ControlModifier);
    QString refused, preview;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QApplication::setActiveWindow(dialog);
        auto* expression = dialog->findChild<QLineEdit*>("expression");
        ASSERT_EQ(QApplication::focusWidget(), expression) << "the expression's box has the keys";
        QTest::keyClicks(expression, "Health * 1.05");  // 105, 252, 10.5
        refused = dialog->findChild<QLabel*>("preview")->text();
        QTest::keyClick(expression, Qt::Key_R, Qt::AltModifier);
        EXPECT_TRUE(dialog->findChild<QCheckBox*>("round")->isChecked()) << "ticked at once, ready for Return";
        preview = dialog->findChild<QLabel*>("preview")->text();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(dialog->isVisible()) << "Return is OK";
        if (dialog->isVisible()) dialog->reject();
    });
    key(Qt::Key_E, Qt::ControlModifier);
    EXPECT_NE(refused.indexOf("\"d.MONS\", Health: the expression gives 10.5, not a whole number."), -1)
        << refused.toStdString();
    EXPECT_TRUE(preview.startsWith("3 of 3 cells would change.")) << preview.toStdString();
    QApplication::setActiveWindow(&window_);
    apply();
    EXPECT_EQ(contents(paths_["a.MONS"]), with("a.MONS", {{"Health", 105}}));
    EXPECT_EQ(contents(paths_["c.MONS"]), with("c.MONS", {{"Health", 252}}));
    EXPECT_EQ(contents(paths_["d.MONS"]), with("d.MONS", {{"Health", 11}}));
    for (const char* name : {"b.MONS", "e.MONS"}) EXPECT_EQ(contents(paths_[name]), original_[name]) << name;
}

// In the PRGR table Ctrl+Right and Ctrl+Left move by spawn entry, as they move by word in a
// text: to the next entry's first column, to this entry's or the one before's; in a cell's
// box they still move by word. The other tables keep them as the view has them.
TEST(TableSpawnEntryKeysTest, CtrlRightAndCtrlLeftMoveBySpawnEntry) {
    testing::TempFolder folder;
    folder.file("G.PRGR", testing::randomBytes(576, 11));
    ui::TableWindow window(*findKind("prgr"));
    ASSERT_TRUE(window.openFolder(ui::fromUtf8Text(testing::utf8Of(folder.path()))));
    window.waitForRows();
    QApplication::setActiveWindow(&window);
    QTableView& view = *window.view();
    const auto at = [&](const std::string& name) { return static_cast<int>(*window.table().columnOf(name)); };
    struct Move {
        const char* from;
        Qt::Key key;
        const char* to;
    };
    const Move moves[] = {
        {"Number", Qt::Key_Right, "Spawn1.Name"},         {"Sound", Qt::Key_Right, "Spawn1.Name"},
        {"Spawn1.Name", Qt::Key_Right, "Spawn2.Name"},    {"Spawn2.SecondNum", Qt::Key_Right, "Spawn3.Name"},
        {"Spawn15.Name", Qt::Key_Right, "Spawn15.Mark2"}, {"Spawn3.SecondNum", Qt::Key_Left, "Spawn3.Name"},
        {"Spawn3.Name", Qt::Key_Left, "Spawn2.Name"},     {"Spawn1.Name", Qt::Key_Left, "Number"},
        {"Spawn1.FirstNum", Qt::Key_Left, "Spawn1.Name"},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(std::string(m.from) + (m.key == Qt::Key_Right ? " Ctrl+Right" : " Ctrl+Left"));
        view.setFocus();
        view.setCurrentIndex(window.model().index(0, at(m.from)));
        QTest::keyClick(&view, m.key, Qt::ControlModifier);
        EXPECT_EQ(window.table().columnName(static_cast<std::size_t>(view.currentIndex().column())), m.to);
        EXPECT_EQ(view.currentIndex().row(), 0);
    }
    view.setCurrentIndex(window.model().index(0, at("Number")));
    QTest::keyClick(&view, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(view.currentIndex().column(), 0) << "from the head to the File column";

    // Typing in a Name cell, Ctrl+Left goes to the start of the box's text.
    view.setCurrentIndex(window.model().index(0, at("Spawn2.Name")));
    QTest::keyClick(&view, 'R');  // opens the box
    QTest::keyClicks(QApplication::focusWidget(), "C");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "O");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();  // the box is stored after the key
    EXPECT_EQ(window.table().cell(0, static_cast<std::size_t>(at("Spawn2.Name"))), "ORC ");

    ui::TableWindow units(*findKind("mons"));
    EXPECT_EQ(units.findChild<QAction*>("mnuNextEntry"), nullptr);
    EXPECT_NE(window.findChild<QAction*>("mnuNextEntry"), nullptr);
}

// The warnings Qt writes while it lives.
class Warnings {
public:
    Warnings() { previous_ = qInstallMessageHandler(&Warnings::keep); }
    ~Warnings() { qInstallMessageHandler(previous_); }
    static std::vector<std::string>& kept() {
        static std::vector<std::string> all;
        return all;
    }

private:
    static void keep(QtMsgType, const QMessageLogContext&, const QString& text) { kept().push_back(text.toStdString()); }
    QtMessageHandler previous_;
};

TEST_F(TableWorkbenchTest, ReturnStoresAndMovesDownTabMovesRightAndNoKeysWarnOfCommitData) {
    open();
    Warnings::kept().clear();
    const Warnings warnings;
    view().setFocus();
    view().setCurrentIndex(window_.model().index(row("a.MONS"), column("Health")));
    for (const char* value : {"1", "2", "3"}) {
        QTest::keyClicks(&view(), value);
        key(Qt::Key_Return);
    }
    EXPECT_EQ(cellText(row("a.MONS"), column("Health")), "1");
    EXPECT_EQ(cellText(row("b.MONS"), column("Health")), "2");
    EXPECT_EQ(cellText(row("c.MONS"), column("Health")), "3");
    EXPECT_EQ(view().currentIndex(), window_.model().index(row("d.MONS"), column("Health")));

    // Tab stores and goes on to the next cell to the right.
    QTest::keyClicks(&view(), "9");
    key(Qt::Key_Tab);
    EXPECT_EQ(cellText(row("d.MONS"), column("Health")), "9");
    EXPECT_EQ(view().currentIndex().column(), column("Health") + 1);
    key(Qt::Key_Escape);

    // Keys that store, move, filter, sort and apply while a cell is open, in turn.
    view().setFocus();
    view().setCurrentIndex(window_.model().index(0, column("Walk")));
    QTest::keyClicks(&view(), "5");
    key(Qt::Key_S, Qt::ControlModifier);  // Apply, the open cell first
    QTest::keyClicks(&view(), "6");
    key(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_D, Qt::ControlModifier);
    QTest::keyClicks(&view(), "7");
    key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);  // sort while typing
    QTest::keyClicks(QApplication::focusWidget(), "8");
    key(Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "Walk > 1");
    key(Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), "4");
    ui::setQuestionSink([](QWidget*, const QString&, const Question&) { return Question::Choice::Proceed; });
    key(Qt::Key_W, Qt::ControlModifier);  // Close, dropping what is not written
    EXPECT_FALSE(window_.isVisible());
    for (const std::string& w : Warnings::kept()) EXPECT_EQ(w.find("commitData"), std::string::npos) << w;
}

TEST_F(TableWorkbenchTest, TheFileColumnStaysAtTheLeftAndSortingGoesByTheCurrentColumnFromTheKeyboard) {
    open();
    window_.resize(500, 300);
    QCoreApplication::processEvents();
    QTableView* frozen = window_.frozenColumn();
    ASSERT_NE(frozen, nullptr);
    // Scrolled to the last column, the File column still shows each row's name at the left.
    view().setFocus();
    view().setCurrentIndex(window_.model().index(0, window_.model().columnCount() - 1));
    QCoreApplication::processEvents();
    ASSERT_GT(view().horizontalScrollBar()->value(), 0);
    EXPECT_TRUE(frozen->isVisible());
    EXPECT_EQ(frozen->geometry().left(), view().verticalHeader()->width() + view().frameWidth());
    EXPECT_EQ(frozen->width(), view().columnWidth(0));
    const QPoint inRow1(5, frozen->rowViewportPosition(1) + 2);
    EXPECT_EQ(frozen->indexAt(inRow1), window_.model().index(1, 0));
    EXPECT_GT(view().indexAt(inRow1).column(), 0) << "the table itself is scrolled under it";
    // A grab of the window shows the name there, not the cell beneath: a pixel of text.
    const QImage image = frozen->viewport()->grab().toImage();
    bool ink = false;
    for (int x = 0; x < std::min(image.width(), 40); ++x)
        ink = ink || image.pixelColor(x, inRow1.y() + 4).lightness() < 128;
    EXPECT_TRUE(ink);
    // Moving back left brings the cells out from under it.
    view().setCurrentIndex(window_.model().index(0, 1));
    QCoreApplication::processEvents();
    EXPECT_GE(view().visualRect(view().currentIndex()).left(), frozen->width());

    // View > Sort by COLUMN names the current column and sorts by it, the other way the second time.
    view().setCurrentIndex(window_.model().index(0, column("Health")));
    QAction* sort = window_.findChild<QAction*>("mnuSortByColumn");
    EXPECT_EQ(sort->text(), "&Sort by Health");
    key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(cellText(0, 0), "d.MONS");  // Health 10
    key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(cellText(0, 0), "c.MONS");  // Health 240
    EXPECT_EQ(view().horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST_F(TableWorkbenchTest, ThePlotDrawsEachRowWhereItsValuesSayAndARectangleOnItSelectsThoseRows) {
    open();
    view().setFocus();
    view().setCurrentIndex(window_.model().index(0, column("Health")));
    key(Qt::Key_P, Qt::ControlModifier);
    ui::PlotWindow* plot = window_.plotWindow();
    ASSERT_NE(plot, nullptr);
    EXPECT_TRUE(plot->isVisible());
    EXPECT_EQ(plot->windowTitle().toStdString(), "MONS Plot - " + testing::utf8Of(folder_.path().filename()));
    ui::PlotArea* area = plot->area();
    plot->resize(700, 500);
    QCoreApplication::processEvents();

    // The histogram of Health: a bar of one file at each of its five values, none elsewhere.
    ASSERT_FALSE(area->scatter());
    EXPECT_EQ(area->countTop(), 1);
    const QImage bars = area->grab().toImage();
    const auto inked = [](const QImage& image, QPointF at) {
        const QColor c = image.pixelColor(at.toPoint());
        return c.lightness() < 200;
    };
    const double half = area->pointAt(0, 0.5).y();  // halfway up a bar of one file
    EXPECT_TRUE(inked(bars, QPointF(area->pointAt(200, 0).x(), half)));
    EXPECT_FALSE(inked(bars, QPointF(area->pointAt(180, 0).x(), half)));
    EXPECT_EQ(area->rowsAt(QPointF(area->pointAt(240, 0).x(), half).toPoint()),
              std::vector<std::size_t>{static_cast<std::size_t>(row("c.MONS"))});

    // The scatter plot of Health against Cost: each file's point on its pixel.
    plot->setColumns(static_cast<std::size_t>(column("Health")), static_cast<std::size_t>(column("Cost")));
    ASSERT_TRUE(area->scatter());
    const QImage points = area->grab().toImage();
    for (const auto& [health, cost] : {std::pair{100, 150}, {200, 50}, {240, 101}, {10, 120}, {30, 20}})
        EXPECT_TRUE(inked(points, area->pointAt(health, cost))) << health << ", " << cost;
    EXPECT_FALSE(inked(points, area->pointAt(150, 150)));
    // A hovered point names its file.
    const QPoint hovered = area->pointAt(200, 50).toPoint() + QPoint(1, -1);
    QHelpEvent help(QEvent::ToolTip, hovered, area->mapToGlobal(hovered));
    QApplication::sendEvent(area, &help);
    EXPECT_EQ(QToolTip::text(), "b.MONS\nHealth 200, Cost 50");

    // A rectangle around the points of Health over 90 and Cost over 90: a and c.
    const QPoint from = area->pointAt(90, 250).toPoint(), to = area->pointAt(250, 90).toPoint();
    QTest::mousePress(area, Qt::LeftButton, {}, from);
    QTest::mouseMove(area, to);
    QTest::mouseRelease(area, Qt::LeftButton, {}, to);
    std::set<int> selected;
    for (const QModelIndex& i : view().selectionModel()->selectedRows()) selected.insert(i.row());
    EXPECT_EQ(selected, (std::set<int>{row("a.MONS"), row("c.MONS")}));
    // A click on one point selects its row.
    QTest::mouseClick(area, Qt::LeftButton, {}, area->pointAt(10, 120).toPoint());
    ASSERT_EQ(view().selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(view().selectionModel()->selectedRows().front().row(), row("d.MONS"));
    EXPECT_EQ(view().currentIndex().row(), row("d.MONS"));

    // The plot follows the filter.
    filter("Cost > 100");
    EXPECT_TRUE(area->rowsAt(area->pointAt(200, 50).toPoint()).empty());
    // And goes with the table.
    window_.close();
    EXPECT_FALSE(plot->isVisible());
}

}  // namespace
}  // namespace tavo

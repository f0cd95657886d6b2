// The table window's commands over many cells at once: Set Cells from an expression, the
// count of rows the filter keeps, Copy, Paste, Fill Down and Fill Right of blocks, the
// selection by rows and columns, and the statistics of the selected number cells.
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QScrollBar>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QStatusBar>
#include <QTableView>
#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <tuple>

#include "exchange/Expression.h"
#include "ui/Dialogs.h"
#include "ui/FileDrop.h"
#include "ui/OnScreen.h"
#include "ui/PlotWindow.h"
#include "ui/QtText.h"
#include "ui/SetCellsDialog.h"
#include "ui/TableWindow.h"

namespace tavo::ui {
namespace {

QString cellsWord(std::size_t n) { return n == 1 ? QString("1 cell") : QString("%1 cells").arg(n); }

// 10000 as "10,000".
QString grouped(std::size_t n) {
    // Commas go in from the right end, so an insertion never shifts the places still to come. For
    // 1234567 the first goes in at 4, giving "1234,567", and the next at 1, giving "1,234,567".
    // The test at > 0 keeps a number of three or six digits from getting a comma in front.
    QString digits = QString::number(n);
    for (int at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, ',');
    return digits;
}

// The first faults of a refused block, one a line, and how many more there were.
QString faultLines(const RecordTable::Block& block) {
    constexpr std::size_t kShown = 10;
    QString text;
    for (std::size_t i = 0; i < block.faults.size() && i < kShown; ++i) text += fromUtf8Text(block.faults[i]) + "\n";
    // A block holds some faults as text and counts the others in moreFaults, so both the unshown
    // texts and that count belong here: with 12 texts and moreFaults at 3, ten lines are shown and
    // the last says 5 more.
    const std::size_t more = block.faults.size() - std::min(block.faults.size(), kShown) + block.moreFaults;
    if (more > 0) text += QString("... and %1 more.\n").arg(more);
    return text.trimmed();
}

}  // namespace

// The view needs its model, delegate and selection model before this runs, because the connections
// are made to those very objects. Giving the view another model or delegate later would leave the
// connections on the old ones.
void TableWindow::setUpWorkbench(QMenu* edit, QMenu* viewMenu) {
    // Builds one command of the edit menu. The action is added to the view as well as the menu,
    // since a shortcut limited to a widget and its children works only for widgets the action
    // belongs to.
    const auto entry = [this, edit](const char* name, const QString& text, const QKeySequence& keys, auto slot) {
        QAction* a = edit->addAction(text);
        a->setObjectName(name);
        a->setShortcut(keys);
        // The keys work in the table, not in the filter box, which has its own Copy and Paste.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        view_->addAction(a);
        connect(a, &QAction::triggered, this, [this, slot] {
            // Text still being typed in a cell is not yet in the table, so it is stored first;
            // otherwise Copy or a fill would work on the old value.
            storeOpenCell();
            slot();
        });
        return a;
    };
    edit->addSeparator();
    entry("mnuCopy", "&Copy", QKeySequence::Copy, [this] { copyCells(); });
    entry("mnuPaste", "&Paste", QKeySequence::Paste, [this] { pasteCells(); });
    entry("mnuFillDown", "Fill &Down", QKeySequence("Ctrl+D"), [this] { fillDown(); });
    entry("mnuFillRight", "Fill R&ight", QKeySequence("Ctrl+R"), [this] { fillRight(); });
    entry("mnuSetCells", "Set C&ells...", QKeySequence("Ctrl+E"), [this] { chooseSetCells(); });
    edit->addSeparator();
    entry("mnuSelectColumn", "Select Co&lumn", QKeySequence("Ctrl+Space"), [this] {
        if (view_->currentIndex().isValid()) view_->selectColumn(view_->currentIndex().column());
    });
    entry("mnuSelectRow", "Select Ro&w", QKeySequence("Shift+Space"), [this] {
        if (view_->currentIndex().isValid()) view_->selectRow(view_->currentIndex().row());
    });
    entry("mnuSelectAll", "Select &All", QKeySequence::SelectAll, [this] { view_->selectAll(); });

    viewMenu->addSeparator();
    // The text is left empty here because updateSortEntry writes it, now and at each change of the
    // current cell. The action must therefore exist before the first call of that method below.
    sortAction_ = viewMenu->addAction(QString());
    sortAction_->setObjectName("mnuSortByColumn");
    sortAction_->setShortcut(QKeySequence("Ctrl+Shift+S"));
    connect(sortAction_, &QAction::triggered, this, [this] { sortByCurrentColumn(); });
    QAction* plot = viewMenu->addAction("&Plot");
    plot->setObjectName("mnuPlot");
    plot->setShortcut(QKeySequence("Ctrl+P"));
    connect(plot, &QAction::triggered, this, [this] { showPlot(); });
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& at) {
        // An invalid index leaves lastColumn_ alone. When the filter takes away the current row,
        // the column is thus still known to the filter's handler further down.
        if (at.isValid()) lastColumn_ = at.column();
        updateSortEntry();
    });
    updateSortEntry();
    // In a table of spawn groups, Ctrl+Right and Ctrl+Left move by spawn entry, as they move
    // by word in a text.
    if (table_.kind().id == Kind::Prgr) {
        for (const auto& [name, text, keys, forward] :
             {std::tuple{"mnuNextEntry", "&Next Spawn Entry", "Ctrl+Right", true},
              {"mnuPreviousEntry", "Pre&vious Spawn Entry", "Ctrl+Left", false}}) {
            QAction* a = viewMenu->addAction(text);
            a->setObjectName(name);
            a->setShortcut(QKeySequence(keys));
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);  // in the table; a text box moves by word
            view_->addAction(a);
            // The flag is copied into the closure, because the loop's variables are gone by the
            // time the action is triggered.
            connect(a, &QAction::triggered, this, [this, forward = forward] { moveByEntry(forward); });
        }
    }

    // Return stores the cell and moves down, as in a spreadsheet; Tab stores it and moves
    // right, as the view does of itself.
    connect(view_->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                // Return closes the editor with the SubmitModelCache hint. Other ways of closing,
                // such as Tab or Escape, bring other hints and must not move the cell down.
                if (hint != QAbstractItemDelegate::SubmitModelCache) return;
                const QModelIndex at = view_->currentIndex();
                // In the last row the current cell stays where it is.
                if (at.isValid() && at.row() + 1 < model_->rowCount())
                    view_->setCurrentIndex(model_->index(at.row() + 1, at.column()));
            });
    freezeFileColumn();

    rowCount_ = new QLabel(this);
    rowCount_->setObjectName("rowCount");
    statistics_ = new QLabel(this);
    statistics_->setObjectName("statistics");
    statusBar()->insertPermanentWidget(1, statistics_);
    statusBar()->insertPermanentWidget(2, rowCount_);
    const auto counted = [this] { rowCount_->setText(rowCountText()); };
    connect(model_, &QAbstractItemModel::rowsInserted, this, counted);
    connect(model_, &QAbstractItemModel::layoutChanged, this, counted);
    connect(model_, &QAbstractItemModel::modelReset, this, counted);
    // Both a new selection and a changed value alter the figures, so both signals lead here. The
    // whole selection is counted again each time.
    const auto statistics = [this] { statistics_->setText(selectionStatistics()); };
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, statistics);
    connect(model_, &QAbstractItemModel::dataChanged, this, statistics);
    // The filter as it changes: the current row kept in view, an expression's fault told. A
    // current row that the filter leaves out gives its place to the first row shown, in the
    // same column, so that the keys go on from there; the selection stays as it is.
    connect(filter_, &QLineEdit::textChanged, this, [this] {
        if (!table_.filterProblem().empty()) say("Filter: " + fromUtf8Text(table_.filterProblem()));
        if (!view_->currentIndex().isValid() && model_->rowCount() > 0)
            view_->selectionModel()->setCurrentIndex(model_->index(0, std::min(lastColumn_, model_->columnCount() - 1)),
                                                     QItemSelectionModel::NoUpdate);
        if (view_->currentIndex().isValid()) view_->scrollTo(view_->currentIndex());
    });
}

// Take columns 0 File, 1-2 head, 3-5 Spawn1, 6-8 Spawn2. Forward from 4 runs to the group's end at
// 5 and steps to 6; from 7 it stops at 8, the last column. Back from 7 goes to 6, the start of its
// own group, and from 6 to 3, the start of the group before.
void TableWindow::moveByEntry(bool forward) {
    const QModelIndex at = view_->currentIndex();
    if (!at.isValid()) return;
    // An entry's columns are a group, named by what comes before the dot ("Spawn3"); so are
    // the head's columns, which have none; the File column is one of its own.
    const auto group = [this](int c) -> std::optional<std::string> {
        // No value at all, rather than an empty name, keeps File apart from the head's columns,
        // whose group is the empty string. With an empty name here, going back from the head would
        // not stop at its first column.
        if (c == 0) return std::nullopt;
        const std::string name = table_.columnName(static_cast<std::size_t>(c));
        const std::size_t dot = name.find('.');
        return dot == std::string::npos ? std::string() : name.substr(0, dot);
    };
    const auto startOf = [&](int c) {
        while (c > 0 && group(c - 1) == group(c)) --c;
        return c;
    };
    int to = at.column();
    if (forward) {
        while (to + 1 < model_->columnCount() && group(to + 1) == group(to)) ++to;
        to = std::min(to + 1, model_->columnCount() - 1);
    } else {
        // Inside a group, back means its start; already at the start, it means the start of the
        // group to the left. The max keeps column 0 in place.
        to = startOf(to) < to ? startOf(to) : startOf(std::max(to - 1, 0));
    }
    view_->setCurrentIndex(model_->index(at.row(), to));
}

void TableWindow::storeOpenCell() {
    // An open cell editor is a child of the view's viewport and has the focus. Any other focused
    // widget, such as the filter box, fails this test and is left alone.
    if (QWidget* editor = QApplication::focusWidget(); editor && editor->parentWidget() == view_->viewport()) {
        // The slot commitData is protected in the view, so it is called by name. The direct
        // connection makes it finish before this returns, and the callers read the table right
        // afterwards.
        QMetaObject::invokeMethod(view_, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
        view_->setFocus();
    }
}

void TableWindow::updateSortEntry() {
    const QModelIndex at = view_->currentIndex();
    // With no current cell the entry names column 0, the column sortByCurrentColumn then sorts by.
    const std::size_t column = at.isValid() ? static_cast<std::size_t>(at.column()) : 0;
    sortAction_->setText("&Sort by " + (column < table_.columnCount() ? fromUtf8Text(table_.columnName(column)) : QString("File")));
}

void TableWindow::sortByCurrentColumn() {
    const QModelIndex at = view_->currentIndex();
    const int column = at.isValid() ? at.column() : 0;
    QHeaderView* header = view_->horizontalHeader();
    // The header's indicator is the only memory of the last sort. Calling this again on the same
    // column turns ascending to descending and back, while another column starts ascending.
    const bool again = header->sortIndicatorSection() == column && header->sortIndicatorOrder() == Qt::AscendingOrder;
    header->setSortIndicator(column, again ? Qt::DescendingOrder : Qt::AscendingOrder);
    if (view_->currentIndex().isValid()) view_->scrollTo(view_->currentIndex());
}

// The File column drawn a second time by a view of its own over the left of the table, with
// the same model and selection, scrolled up and down with it: the Qt documentation's frozen
// column. The cell under it that the keys move to is scrolled out from under it.
void TableWindow::freezeFileColumn() {
    // As a child of view_ it is deleted with it, and its geometry is measured in the coordinates
    // of view_.
    frozen_ = new QTableView(view_);
    frozen_->setObjectName("frozenFileColumn");
    frozen_->setFont(view_->font());  // before the model, as in the view
    frozen_->setModel(model_);
    // This has to follow setModel, which gives a view a new selection model of its own. Sharing
    // one makes a row selected in either view show as selected in both.
    frozen_->setSelectionModel(view_->selectionModel());
    // Clicks here leave the focus where it was, so keys and shortcuts keep going to the main view.
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->verticalHeader()->hide();
    frozen_->horizontalHeader()->setSectionsClickable(true);
    frozen_->horizontalHeader()->setSortIndicatorShown(true);
    connect(view_->horizontalHeader(), &QHeaderView::sortIndicatorChanged, frozen_->horizontalHeader(),
            &QHeaderView::setSortIndicator);
    frozen_->setSelectionMode(view_->selectionMode());
    frozen_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scroll bar values count rows or pixels depending on this mode. The two bars copy each
    // other's values below, so both views must count alike.
    frozen_->setVerticalScrollMode(view_->verticalScrollMode());
    frozen_->setWordWrap(false);
    frozen_->setFrameShape(QFrame::NoFrame);  // no style sheet: one costs every start and every paint
    // Row heights are fixed and equal to those of the main view; any difference would add up row
    // by row until the names stood beside the wrong records.
    frozen_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen_->verticalHeader()->setDefaultSectionSize(view_->verticalHeader()->defaultSectionSize());
    frozen_->setAccessibleName("File column");
    // Hides everything but column 0. It is run again after a model reset, which can bring the
    // hidden columns back or change how many there are.
    const auto columns = [this] {
        for (int c = 1; c < model_->columnCount(); ++c) frozen_->setColumnHidden(c, true);
        placeFrozenColumn();
    };
    columns();
    connect(model_, &QAbstractItemModel::modelReset, this, columns);
    // Only the width of column 0 matters to the overlay, which has to cover exactly that column of
    // the main view.
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section != 0) return;
        frozen_->setColumnWidth(0, size);
        placeFrozenColumn();
    });
    connect(frozen_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int) {
        QHeaderView* header = view_->horizontalHeader();
        // The order is read from the main view's header, not from the one clicked, because the
        // frozen header's indicator only follows that one and may change by itself on a click.
        const bool again = header->sortIndicatorSection() == 0 && header->sortIndicatorOrder() == Qt::AscendingOrder;
        header->setSortIndicator(0, again ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
    // The two bars drive each other without an endless loop, since a slider sends valueChanged
    // only when its value really changes.
    connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, view_->verticalScrollBar(), &QAbstractSlider::setValue);
    connect(view_->verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(), &QAbstractSlider::setValue);
    connect(frozen_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { openRowFile(i); });
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& at) {
        QScrollBar* bar = view_->horizontalScrollBar();
        // Scrolls left a step at a time, measuring the cell anew after each, until its left edge
        // clears the frozen column or the bar is at 0. Cells of column 0 need none of this, as the
        // overlay itself draws them.
        while (at.isValid() && at.column() > 0 && bar->value() > 0 && view_->visualRect(at).left() < frozen_->width())
            bar->setValue(bar->value() - 1);
    });
    view_->viewport()->installEventFilter(this);  // placeFrozenColumn on each resize
    // The overlay covers part of the main viewport and gets the mouse and drop events there, so
    // the filter has to be installed on it too.
    frozen_->viewport()->installEventFilter(drops_);
    // Both are children of view_, and the later in stacking order is painted on top; the overlay
    // must stay above the viewport it covers.
    view_->viewport()->stackUnder(frozen_);
    frozen_->show();
}

void TableWindow::placeFrozenColumn() {
    const int width = view_->columnWidth(0);
    frozen_->setColumnWidth(0, width);
    // The overlay starts right of the row header and inside the frame. With a row header of 40, a
    // frame of 1 and a column of 120 it begins at x 41 and is 120 wide. Its height takes in the
    // column header, as it draws a header of its own.
    frozen_->setGeometry(view_->verticalHeader()->width() + view_->frameWidth(), view_->frameWidth(), width,
                         view_->viewport()->height() + view_->horizontalHeader()->height());
    frozen_->horizontalHeader()->setFixedHeight(view_->horizontalHeader()->height());
}

// Takes row positions as shown in the view, best in ascending order: 2, 3, 4, 7 becomes the ranges
// 2-4 and 7. Rows out of order are still selected, only in more ranges. An empty list clears the
// selection and leaves the current cell alone.
void TableWindow::selectRows(const std::vector<std::size_t>& rows) {
    QItemSelection selection;
    const int last = model_->columnCount() - 1;
    // Runs of rows one after the other as one range each.
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i + 1;
        while (j < rows.size() && rows[j] == rows[j - 1] + 1) ++j;
        selection.select(model_->index(static_cast<int>(rows[i]), 0), model_->index(static_cast<int>(rows[j - 1]), last));
        i = j;
    }
    // One select call for all ranges gives one selectionChanged, so the statistics are worked out
    // once and not for each range.
    view_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (rows.empty()) return;
    const QModelIndex current = view_->currentIndex();
    const QModelIndex first = model_->index(static_cast<int>(rows.front()), current.isValid() ? current.column() : 1);
    // The view's own setCurrentIndex would replace the selection just made; NoUpdate moves only
    // the current cell.
    view_->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    view_->scrollTo(first);
    say(QString("%1 selected.").arg(rows.size() == 1 ? QString("1 row") : QString("%1 rows").arg(grouped(rows.size()))));
}

void TableWindow::showPlot() {
    // The plot window is made at first use and then kept, so later calls give the same window a
    // new column.
    if (!plot_) plot_ = new PlotWindow(*this);
    const QModelIndex at = view_->currentIndex();
    std::size_t column = at.isValid() ? static_cast<std::size_t>(at.column()) : 1;
    // A column without numbers cannot be plotted, so Health takes its place, or column 1 in a
    // table that has no Health.
    if (table_.columnKind(column) != RecordTable::CellKind::Number) column = table_.columnOf("Health").value_or(1);
    plot_->setColumns(column, std::nullopt);
    // Only a hidden window is placed; one already open stays where the user put it.
    if (!plot_->isVisible()) keepOnScreen(plot_, this);
    plot_->show();
    plot_->raise();
    plot_->activateWindow();
}

QString TableWindow::rowCountText() const {
    const std::size_t all = table_.recordCount();
    const QString rows = all == 1 ? QString("row") : QString("rows");
    // With a filter the text is like "12 of 1,000 rows". The word follows the number of all
    // records, so one record of one reads "1 of 1 row".
    if (table_.filter().empty()) return grouped(all) + " " + rows;
    return QString("%1 of %2 %3").arg(grouped(table_.rowCount()), grouped(all), rows);
}

QString TableWindow::selectionStatistics() const {
    std::size_t count = 0;
    double sum = 0;
    // The start values are the ends of a byte's range turned round, so the first value replaces
    // both. Cells of 10, 20 and 60 give Count 3, Sum 90, Min 10, Max 60 and Mean 30.
    unsigned low = 255, high = 0;
    for (const QItemSelectionRange& range : view_->selectionModel()->selection()) {
        for (int c = range.left(); c <= range.right(); ++c) {
            const auto column = static_cast<std::size_t>(c);
            // Tested once for a column, before its rows, so a long column of text costs a single
            // check.
            if (table_.columnKind(column) != RecordTable::CellKind::Number) continue;
            for (int r = range.top(); r <= range.bottom(); ++r) {
                const unsigned v = table_.cellByte(static_cast<std::size_t>(r), column);
                ++count;
                sum += v;
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
    }
    // With no number cells the label is emptied, which also keeps the mean from dividing by zero.
    if (count == 0) return {};
    return QString("Count %1  Sum %2  Min %3  Max %4  Mean %5")
        .arg(grouped(count), grouped(static_cast<std::size_t>(sum)))
        .arg(low)
        .arg(high)
        .arg(QString::number(sum / static_cast<double>(count), 'g', 6));
}

std::vector<std::pair<std::size_t, std::size_t>> TableWindow::selectedCells() const {
    // From the ranges, not an index for each cell: Ctrl+A over 100,000 rows is millions.
    std::vector<std::pair<std::size_t, std::size_t>> cells;
    for (const QItemSelectionRange& range : view_->selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            for (int c = range.left(); c <= range.right(); ++c)
                cells.emplace_back(static_cast<std::size_t>(r), static_cast<std::size_t>(c));
    // Sorting puts cells in order of row, then column, and brings equal ones together, which
    // unique needs as it drops only neighbours. A cell lying in two overlapping ranges is then
    // computed and counted once.
    std::ranges::sort(cells);
    cells.erase(std::ranges::unique(cells).begin(), cells.end());
    return cells;
}

// The result stands for a full grid, whatever the shape of the selection: cells (1, 1) and (3, 4)
// give rows 1, 3 and columns 1, 4, so four cells are meant.
std::pair<std::vector<std::size_t>, std::vector<std::size_t>> TableWindow::selectedRowsAndColumns() const {
    std::set<std::size_t> rows, columns;
    for (const QItemSelectionRange& range : view_->selectionModel()->selection()) {
        for (int r = range.top(); r <= range.bottom(); ++r) rows.insert(static_cast<std::size_t>(r));
        for (int c = range.left(); c <= range.right(); ++c) columns.insert(static_cast<std::size_t>(c));
    }
    // With nothing selected the current cell stands in. Copy then takes that one cell, while the
    // fills find fewer than two rows or columns and do nothing.
    if (rows.empty() && view_->currentIndex().isValid()) {
        rows.insert(static_cast<std::size_t>(view_->currentIndex().row()));
        columns.insert(static_cast<std::size_t>(view_->currentIndex().column()));
    }
    return {{rows.begin(), rows.end()}, {columns.begin(), columns.end()}};
}

void TableWindow::showBlockRefusal(const RecordTable::Block& block, const QString& what) {
    const std::size_t refused = block.faults.size() + block.moreFaults;
    showMessage(this, windowTitle(), QString("%1: nothing was stored.\n\n").arg(what) + faultLines(block));
    say(QString("%1: nothing was stored; %2 refused.").arg(what, cellsWord(refused)));
}

// The last step of paste, fill and Set Cells. The table has already taken or refused the block
// when it comes here; this tells the user and brings the window up to date. The result is false
// for a refusal.
bool TableWindow::storeBlock(const RecordTable::Block& block, const QString& what) {
    if (!block) {
        showBlockRefusal(block, what);
        return false;
    }
    // The block was stored in the table directly, so the model has to be refreshed before the
    // views show the new values.
    model_->refresh();
    updateCommands();
    say(QString("%1: %2 changed in %3; Apply writes them.")
            .arg(what, cellsWord(block.cellsChanged),
                 block.filesChanged == 1 ? QString("1 file") : QString("%1 files").arg(block.filesChanged)));
    return true;
}

void TableWindow::copyCells() {
    const auto [rows, columns] = selectedRowsAndColumns();
    if (rows.empty()) return;
    QApplication::clipboard()->setText(fromUtf8Text(table_.copyCells(rows, columns)));
    // The copied block is the full grid, hence the product and not the number of cells selected.
    say(QString("Copied %1.").arg(cellsWord(rows.size() * columns.size())));
}

// The current cell is the top left corner of the pasted block; the selection plays no part.
bool TableWindow::pasteCells() {
    const QModelIndex at = view_->currentIndex();
    if (!at.isValid()) return false;
    const QString text = QApplication::clipboard()->text();
    // A clipboard that holds only a picture, say, also gives an empty text and ends here.
    if (text.isEmpty()) {
        say("Paste: the clipboard holds no text.");
        return false;
    }
    return storeBlock(table_.pasteCells(static_cast<std::size_t>(at.row()), static_cast<std::size_t>(at.column()),
                                        text.toStdString()),
                      "Paste");
}

bool TableWindow::fillDown() {
    const auto [rows, columns] = selectedRowsAndColumns();
    // Filling needs a row to fill from and at least one other to fill; with less, nothing happens
    // and nothing is said.
    if (rows.size() < 2) return false;
    return storeBlock(table_.fillDown(rows, columns), "Fill Down");
}

bool TableWindow::fillRight() {
    const auto [rows, columns] = selectedRowsAndColumns();
    if (columns.size() < 2) return false;
    return storeBlock(table_.fillRight(rows, columns), "Fill Right");
}

void TableWindow::chooseSetCells() {
    const auto cells = selectedCells();
    if (cells.empty()) {
        say("Set Cells: select the cells to set first.");
        return;
    }
    // The dialog gets only the count and a way to ask for previews. The cells themselves are read
    // from the selection again for each preview and for the final store; exec blocks the window
    // meanwhile, so the selection stays the one counted here.
    SetCellsDialog dialog(this, static_cast<int>(cells.size()),
                          [this](const QString& e, RecordTable::Fitting fitting) { return previewSetCells(e, fitting); });
    keepOnScreen(&dialog, this);
    if (dialog.exec() == QDialog::Accepted) setCellsFrom(dialog.expression(), dialog.fitting());
}

// Parses and computes exactly as setCellsFrom does but never stores, so the dialog can call it for
// each change of the expression. Whatever goes wrong comes back as the text to show.
QString TableWindow::previewSetCells(const QString& expression, RecordTable::Fitting fitting) const {
    std::string why;
    const std::optional<exchange::Expression> e = exchange::Expression::parse(table_.kind(), expression.toStdString(), why);
    if (!e) return fromUtf8Text(why);
    const auto cells = selectedCells();
    const RecordTable::Block block = table_.computeCells(cells, *e, fitting);
    if (!block) {
        const std::size_t refused = block.faults.size() + block.moreFaults;
        // One refused cell holds back the whole block. The texts go into a single arg call, so a
        // "%1" inside a fault is not taken for a place to fill. Taking the first fault relies on a
        // refused block carrying at least one.
        return QString("%1 of %2 refused, so none would be set: %3")
            .arg(QString::number(refused), cellsWord(cells.size()), fromUtf8Text(block.faults.front()));
    }
    QString text = QString("%1 of %2 would change.").arg(QString::number(block.cellsChanged), cellsWord(cells.size()));
    QStringList first;
    // Goes on past unchanged cells until five real changes are found, so the examples are not used
    // up on cells that keep their text.
    for (std::size_t i = 0; i < block.cells.size() && first.size() < 5; ++i) {
        const RecordTable::CellText& c = block.cells[i];
        const QString now = fromUtf8Text(table_.cell(c.row, c.column));
        if (now == fromUtf8Text(c.text)) continue;
        first << QString("%1 %2: %3 -> %4")
                     .arg(fromUtf8Text(table_.fileName(c.row)), fromUtf8Text(table_.columnName(c.column)), now,
                          fromUtf8Text(c.text));
    }
    // The dots follow only when more than five cells change: with 8 changed, five examples and
    // then ", ...".
    if (!first.isEmpty()) text += " " + first.join(", ") + (block.cellsChanged > 5 ? ", ..." : "");
    return text;
}

bool TableWindow::setCellsFrom(const QString& expression, RecordTable::Fitting fitting) {
    std::string why;
    const std::optional<exchange::Expression> e = exchange::Expression::parse(table_.kind(), expression.toStdString(), why);
    if (!e) {
        showMessage(this, windowTitle(), "Set Cells: nothing was stored.\n\n" + fromUtf8Text(why));
        say("Set Cells: nothing was stored.");
        return false;
    }
    RecordTable::Block block = table_.computeCells(selectedCells(), *e, fitting);
    // Storing is tried only when every cell could be computed. A block refused at either step
    // reaches storeBlock with its faults, and the refusal is shown there.
    if (block) block = table_.setCells(block.cells);
    return storeBlock(block, "Set Cells");
}

}  // namespace tavo::ui

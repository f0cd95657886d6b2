/*
 * Shows the records of a folder as a table that can be sorted, filtered and edited, and writes the
 * changes back when the user applies them. RecordTableModel passes Qt's calls on to the window's
 * RecordTable, which holds values and row order, and wraps changes in the signals that views need.
 * A reader thread reads the files and posts them in batches to the window's thread, where a
 * generation number tells whether they still count. Opening a folder asks about unwritten values,
 * stops the old reader, resets the table and starts a new reader. TableWindows keeps one window
 * per record kind and shares a folder out among them.
 */
#include "ui/TableWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "exchange/ByteReader.h"
#include "record/CharMap.h"
#include "record/Notation.h"
#include "record/Utf8.h"
#include "ui/Accessible.h"
#include "ui/Dialogs.h"
#include "ui/FileDrop.h"
#include "ui/Fonts.h"
#include "ui/LayersWindow.h"
#include "ui/PlotWindow.h"
#include "ui/OnScreen.h"
#include "ui/QtText.h"

namespace tavo::ui {
namespace {

// One set of replaceable dialogs for the whole program, made on first use. askForFolder and
// exportTable call a function of this set when it is there and otherwise open a Qt file dialog.
TableDialogs& dialogs() {
    static TableDialogs current;
    return current;
}

// The rows a reader hands over at once, and how long it gathers them at most, so that the
// window fills steadily without a call to the user-interface thread for every file.
constexpr std::size_t kBatchRows = 4096;
// The time is compared after a file has been read, so one slow file can hold a batch back for
// longer than this.
constexpr auto kBatchTime = std::chrono::milliseconds(100);
// How long reading runs before the progress bar and Cancel show.
constexpr int kProgressAfterMs = 500;
// True on the window from the start of a reading until every row is in the table (or the
// reading stopped), for a tool outside the program that waits for the rows, as the
// benchmark's quitting library does.
constexpr const char* kReadingProperty = "readingRows";

// A text as screen readers are told it is drawn, when that differs from the text itself.
QString describedAsDrawn(const QString& text) {
    const QString shown = shownText(text);
    return shown == text ? QString() : shown;
}

// Each cell's box takes only the characters of the map, and is described to screen readers
// as it draws its text, as the editors' boxes are.
class CellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setValidator(new MappedTextValidator(line));
            line->setMaxLength(32767);
            // The line is also the context of the connection, so the lambda cannot run after the
            // box is deleted. Qt fills the box after createEditor returns; that fires textChanged
            // and gives a cell that is not empty its first description.
            connect(line, &QLineEdit::textChanged, line,
                    [line](const QString& text) { line->setAccessibleDescription(describedAsDrawn(text)); });
        }
        return editor;
    }
};

// Joins up to ten sentences, one to a line, and counts the rest together with `more`, those the
// caller has already left out. With 13 sentences and more = 5, ten are shown and left is 3 + 5, so
// the text ends in "... and 8 more."
QString listed(const std::vector<std::string>& sentences, std::size_t more = 0) {
    constexpr std::size_t kShown = 10;
    QString text;
    for (std::size_t i = 0; i < sentences.size() && i < kShown; ++i) text += fromUtf8Text(sentences[i]) + "\n";
    const std::size_t left = sentences.size() > kShown ? sentences.size() - kShown + more : more;
    if (left > 0) text += QString("... and %1 more.\n").arg(left);
    return text.trimmed();
}

QString filesWord(std::size_t n) { return n == 1 ? QString("1 file") : QString("%1 files").arg(n); }

}  // namespace

// Replaces the whole set at once: a function left empty in `d` brings back the Qt dialog in its
// place.
void setTableDialogs(TableDialogs d) { dialogs() = std::move(d); }

// --- the item model ---------------------------------------------------------------------

RecordTableModel::RecordTableModel(RecordTable& table, QObject* parent) : QAbstractTableModel(parent), table_(table) {}

// A valid parent is a cell, and cells have no children. Answering 0 for it keeps Qt from treating
// the table as a tree.
int RecordTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(table_.rowCount());
}

int RecordTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(table_.columnCount());
}

// Works out each role from the table when a view asks and keeps no copy. A change in the table
// therefore shows once a signal makes the view ask again.
QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const auto row = static_cast<std::size_t>(index.row());
    const auto column = static_cast<std::size_t>(index.column());
    const RecordTable::CellKind kind = table_.columnKind(column);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (kind == RecordTable::CellKind::File) return fromUtf8Text(table_.fileName(row));
        // The bytes of the field become characters here; setData goes the other way with toBytes,
        // which can fail.
        if (kind == RecordTable::CellKind::Text) return toQString(table_.cell(row, column));
        return QString::fromLatin1(table_.cell(row, column));
    case Qt::AccessibleTextRole:
    case Qt::AccessibleDescriptionRole: {
        // Read as drawn: a cell names no raw control character.
        const QString text = data(index, Qt::DisplayRole).toString();
        return role == Qt::AccessibleTextRole ? shownText(text) : describedAsDrawn(text);
    }
    case Qt::TextAlignmentRole:
        if (kind == RecordTable::CellKind::Number) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::FontRole:
        // A marked cell takes precedence over one that differs from the base, both here and for
        // the background. A cell that is both is bold on yellow, not underlined on blue; its
        // tooltip still gives the base's value.
        if (table_.marked(row, column)) {
            QFont font = withSymbols(QApplication::font());
            font.setBold(true);
            return font;
        }
        // A value that differs from the base's: underlined as well as coloured.
        if (base_ && base_->differing(table_, row, column)) {
            QFont font = withSymbols(QApplication::font());
            font.setUnderline(true);
            return font;
        }
        return {};
    case Qt::BackgroundRole:
        if (table_.marked(row, column)) return QColor(255, 236, 160);
        if (base_ && base_->differing(table_, row, column)) return QColor(200, 225, 255);
        return {};
    case Qt::ToolTipRole:
        if (base_) {
            if (const std::optional<std::string> value = base_->differing(table_, row, column))
                return "Base: " + (kind == RecordTable::CellKind::Text ? toQString(*value) : QString::fromLatin1(*value));
        }
        if (kind == RecordTable::CellKind::File && table_.rowMarked(row))
            return QString("Values not yet written: File > Apply writes them");
        if (kind == RecordTable::CellKind::Opaque) return QString("Shown in hexadecimal only");
        return {};
    default:
        return {};
    }
}

// Runs when a cell's box is committed, and revertToBase calls it directly. The text must first
// turn into bytes, then setCell may still refuse them. Either way the reason goes out through
// refused, which the window shows in its status line, and the table keeps its old value.
bool RecordTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    const auto row = static_cast<std::size_t>(index.row());
    const auto column = static_cast<std::size_t>(index.column());
    const std::optional<std::string> bytes = toBytes(value.toString());
    std::optional<std::string> why;
    if (!bytes)
        why = inQuotes(table_.fileName(row)) + ", " + table_.columnName(column) + ": " +
              inQuotes(value.toString().toStdString()) + " holds a character that the field cannot store.";
    else
        why = table_.setCell(row, column, *bytes);
    if (why) {
        emit refused(fromUtf8Text(*why));
        return false;
    }
    // The whole row is announced, because the File cell's tooltip depends on marks elsewhere in
    // the row. No move is announced: a new value that belongs elsewhere in the sort stays where it
    // was typed until the next sort, filter or refresh.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    emit edited();
    return true;
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    // Numbers the places in the current order from 1, so a number does not stay with its file when
    // the rows are sorted.
    if (orientation == Qt::Vertical) return section + 1;
    return fromUtf8Text(table_.columnName(static_cast<std::size_t>(section)));
}

Qt::ItemFlags RecordTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    const RecordTable::CellKind kind = table_.columnKind(static_cast<std::size_t>(index.column()));
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // File names and opaque fields lack this flag, so the view opens no box on them.
    if (kind == RecordTable::CellKind::Number || kind == RecordTable::CellKind::Text) f |= Qt::ItemIsEditable;
    return f;
}

// Runs a change that may move, add or leave out rows, and keeps the persistent indexes, such as
// the current cell, on their records. Row numbers mean nothing afterwards, so each index is turned
// into its record number before change() and looked up again after it. If the record at row 2 is
// sorted to row 5, its index moves from row 2 to row 5 in the same column.
void RecordTableModel::reorder(const std::function<void()>& change) {
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<std::size_t> records;
    for (const QModelIndex& i : before) records.push_back(table_.recordAt(static_cast<std::size_t>(i.row())));
    change();
    QModelIndexList after;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const std::optional<std::size_t> row = table_.rowOf(records[k]);
        // A record that the filter leaves out has no row. Its index becomes invalid, and the views
        // let go of it.
        after.push_back(row ? index(static_cast<int>(*row), before[static_cast<int>(k)].column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void RecordTableModel::sort(int column, Qt::SortOrder order) {
    // A negative column names no column, and the order stays as it is.
    if (column < 0) return;
    reorder([&] {
        // Ascending by file is passed on as no sort at all, the state in which addRecords can
        // append. Descending by file remains a sort of column 0.
        table_.sortBy(column == 0 && order == Qt::AscendingOrder ? std::nullopt
                                                                 : std::optional<std::size_t>(column),
                      order == Qt::DescendingOrder);
    });
}

void RecordTableModel::addRecords(std::vector<std::pair<std::string, std::vector<std::uint8_t>>> records) {
    // An empty batch would give beginInsertRows a last row before its first.
    if (records.empty()) return;
    // Without a sort or a filter, new records go after the last row, so announcing the new rows is
    // enough and nothing else is laid out again. With 4096 rows present and 100 arriving, rows
    // 4096 to 4195 are announced. This relies on addRecord appending in that state.
    if (!table_.sortColumn() && !table_.sortDescending() && table_.filter().empty()) {
        const int first = static_cast<int>(table_.rowCount());
        beginInsertRows({}, first, first + static_cast<int>(records.size()) - 1);
        for (auto& [name, bytes] : records) table_.addRecord(std::move(name), bytes);
        endInsertRows();
        return;
    }
    // Where the sort puts each new row, or nowhere when the filter leaves it out.
    reorder([&] {
        for (auto& [name, bytes] : records) table_.addRecord(std::move(name), bytes);
    });
}

void RecordTableModel::setFilter(const QString& text) {
    reorder([&] { table_.setFilter(text.toStdString()); });
}

void RecordTableModel::refresh() {
    // The values changed under the sort and the filter: the rows are put in order again, each
    // view's current cell staying with its file, and every cell is drawn anew.
    reorder([&] { table_.sortBy(table_.sortColumn(), table_.sortDescending()); });
    // An empty table has no cell to name as a corner of the changed area.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// For changes that replace the rows or the set of columns. Unlike reorder, it ends the persistent
// indexes, so the selection and the current cell are lost, and a caller that needs a current cell
// sets it again.
void RecordTableModel::resetAround(const std::function<void()>& change) {
    beginResetModel();
    change();
    endResetModel();
}

// --- the window -------------------------------------------------------------------------

TableWindow::TableWindow(const RecordKind& kind, QWidget* parent, FileOps& files)
    : QMainWindow(parent), table_(kind, files) {
    setObjectName(QString::fromLatin1(kind.title) + "Table");
    // TableWindows holds the window in a unique_ptr and shows it again later. Deletion on close
    // would leave that pointer dangling.
    setAttribute(Qt::WA_DeleteOnClose, false);
    model_ = new RecordTableModel(table_, this);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 0);
    filter_ = new QLineEdit(central);
    filter_->setObjectName("filter");
    filter_->setPlaceholderText("Filter: the rows whose file name or any cell holds this text (Ctrl+F)");
    filter_->setClearButtonEnabled(true);
    filter_->setAccessibleName("Filter");
    layout->addWidget(filter_);
    view_ = new QTableView(central);
    view_->setObjectName("table");
    installAccessibleInterfaces();  // its cells that take typing read as editable
    view_->setAccessibleName(QString::fromLatin1(kind.title) + " Table");
    // The font before the model: set after it, it would have every heading measured again.
    view_->setFont(withSymbols(view_->font()));  // the cells show the bytes of records
    view_->setModel(model_);
    view_->setItemDelegate(new CellDelegate(view_));
    view_->setSortingEnabled(true);
    // The view passes each change of the indicator to the model's sort. Column 0 ascending stands
    // for no sort there, which is what lets the first batches simply be appended.
    view_->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    view_->horizontalHeader()->setSectionsClickable(true);
    view_->horizontalHeader()->setHighlightSections(true);
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One height for the whole table, the line height of the font plus 6 pixels, so that no row
    // needs measuring as thousands come in.
    view_->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 6);
    view_->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::DoubleClicked);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setWordWrap(false);
    // eventFilter needs the view's key presses for Return on a File cell.
    view_->installEventFilter(this);
    layout->addWidget(view_);
    setCentralWidget(central);

    status_ = new QLabel(this);
    status_->setObjectName("status");
    statusBar()->addWidget(status_, 1);
    progress_ = new QProgressBar(this);
    progress_->setObjectName("progress");
    progress_->setMaximumWidth(200);
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("cancelReading");
    statusBar()->addPermanentWidget(progress_);
    statusBar()->addPermanentWidget(cancel_);
    progress_->hide();
    cancel_->hide();
    connect(cancel_, &QPushButton::clicked, this, [this] {
        // The reader looks at the flag between files, so the file in progress is still finished.
        // Nothing waits here: the last batch arrives as usual and reports the reading as
        // cancelled.
        if (cancelled_) *cancelled_ = true;
    });

    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("mnuFile");
    // Adds a menu entry under a fixed object name. The triggered signal carries the checked state,
    // so a slot that takes a bool receives the new tick, and one without parameters ignores it.
    const auto entry = [this](QMenu* menu, const QString& name, const QString& text, auto slot,
                              const QKeySequence& keys = {}) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        if (!keys.isEmpty()) a->setShortcut(keys);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    entry(file, "mnuOpenFolder", "&Open Folder...", [this] { chooseFolder(); }, QKeySequence::Open);
    // A base and its mods, in a window of their own (LayersWindow.h).
    entry(file, "mnuOpenMods", "Open &Mods...", [this] {
        // Each use makes another window. It deletes itself on closing, and one still open goes
        // with its parent.
        auto* layers = new LayersWindow(table_.files(), this);
        layers->setWindowFlag(Qt::Window);
        layers->setAttribute(Qt::WA_DeleteOnClose);
        keepOnScreen(layers, this);
        layers->chooseLayers();
    });
    entry(file, "mnuCompareWithBase", "Compare with &Base...", [this] {
        // Offers the base folder read before, or this window's own folder when there is none. A
        // folder already chosen in a dialog of this title comes before both in askForFolder.
        const QString start = base_.folder().empty() ? folder_ : fromUtf8Text(base_.folder());
        if (const std::optional<QString> chosen = askForFolder("Base Game Folder", start))
            compareWithBase(*chosen);
    });
    entry(file, "mnuApply", "&Apply", [this] { apply(); }, QKeySequence("Ctrl+S"));
    file->addSeparator();
    entry(file, "mnuExport", "&Export Table...", [this] { exportTable(); });
    entry(file, "mnuImport", "&Import Table...", [this] { importTable(); });
    file->addSeparator();
    entry(file, "mnuClose", "&Close", [this] { close(); }, QKeySequence("Ctrl+W"));
    QMenu* edit = menuBar()->addMenu("&Edit");
    edit->setObjectName("mnuEdit");
    undoAction_ = entry(edit, "mnuUndoApply", "&Undo Apply", [this] { undoApply(); }, QKeySequence("Ctrl+Z"));
    redoAction_ = entry(edit, "mnuRedoApply", "&Redo Apply", [this] { redoApply(); }, QKeySequence("Ctrl+Y"));
    entry(edit, "mnuRevertToBase", "Revert to &Base", [this] { revertToBase(); });
    edit->addSeparator();
    entry(edit, "mnuFind", "&Filter", [this] {
        filter_->setFocus(Qt::ShortcutFocusReason);
        filter_->selectAll();
    }, QKeySequence("Ctrl+F"));
    QMenu* viewMenu = menuBar()->addMenu("&View");
    viewMenu->setObjectName("mnuView");
    opaqueAction_ = entry(viewMenu, "mnuOpaque", "&Opaque Fields", [this](bool on) {
        // Showing or hiding opaque fields changes the number of columns, which reorder does not
        // announce, so the model is reset.
        model_->resetAround([&] { table_.setOpaqueShown(on); });
        // The arrow is set again from the table, which decides what the sort is after the columns
        // changed. No sort is drawn as column 0.
        view_->horizontalHeader()->setSortIndicator(static_cast<int>(table_.sortColumn().value_or(0)),
                                                    table_.sortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
        fitColumns();
        setFirstCellCurrent();
    });
    opaqueAction_->setCheckable(true);
    subfoldersAction_ =
        entry(viewMenu, "mnuSubfolders", "Include Su&bfolders", [this](bool on) { includeSubfolders(on); });
    subfoldersAction_->setCheckable(true);
    changedOnlyAction_ = entry(viewMenu, "mnuChangedOnly", "&Changed Only", [this](bool on) { showChangedOnly(on); });
    changedOnlyAction_->setCheckable(true);

    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) { model_->setFilter(text); });
    connect(filter_, &QLineEdit::returnPressed, this, [this] { view_->setFocus(); });
    connect(model_, &RecordTableModel::refused, this, [this](const QString& why) { say(why); });
    // Changed Only follows the rows as they come, sort and filter.
    const auto followChangedOnly = [this] {
        // The view hides rows by their number, not by their record, so after a move or an
        // insertion the hidden ones must be worked out afresh.
        if (changedOnlyAction_ && changedOnlyAction_->isChecked()) showChangedOnly(true);
    };
    connect(model_, &QAbstractItemModel::modelReset, this, followChangedOnly);
    connect(model_, &QAbstractItemModel::layoutChanged, this, followChangedOnly);
    connect(model_, &QAbstractItemModel::rowsInserted, this, followChangedOnly);
    connect(model_, &RecordTableModel::edited, this, [this] {
        // An accepted edit clears the reason for an earlier refusal from the status line.
        say(QString());
        updateCommands();
    });
    connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        // File cells cannot be edited, so a double click on one opens no box and is free to open
        // the file.
        if (i.column() == 0) openRowFile(i);
    });

    // One filter serves the window and the table's viewport: a drop over the cells arrives at the
    // viewport, not at the window.
    drops_ = new FileDropFilter(this);
    setAcceptDrops(true);
    installEventFilter(drops_);
    view_->viewport()->installEventFilter(drops_);
    view_->setAcceptDrops(true);
    view_->viewport()->setAcceptDrops(true);
    view_->setDragDropMode(QAbstractItemView::DropOnly);

    setUpWorkbench(edit, viewMenu);
    setUpUnreadList(viewMenu);
    setUpAllKinds(viewMenu);
    resize(900, 500);
    updateCaption();
    updateCommands();
}

TableWindow::~TableWindow() {
    // The reader uses this window, so it must end first. Destroying a std::thread that is still
    // joinable would end the program.
    stopReading();
    // The item model and the views read the table, which goes before the widgets do: they are
    // parted from it here, while the whole window still stands. Deleted, the model leaves each
    // view with an empty one (setModel would undo its connections one by one first), so that
    // the window hides as it goes without measuring the headings of every row and column again.
    delete model_;
    model_ = nullptr;
}

void TableWindow::setFolderDropHandler(std::function<void(const std::string&)> handler) {
    drops_->setHandler(std::move(handler));
}

void TableWindow::updateCaption() {
    const QString title = QString::fromLatin1(table_.kind().title) + " Table";
    if (folder_.isEmpty()) {
        setWindowTitle(title);
        return;
    }
    // "." and ".." are named by the folder they stand for.
    const QString name = QFileInfo(QDir::cleanPath(QFileInfo(folder_).absoluteFilePath())).fileName();
    // A root such as "/" has no file name, so the caption shows the path itself.
    setWindowTitle(title + " - " + (name.isEmpty() ? QDir::toNativeSeparators(folder_) : name));
}

// Apply stays enabled: Ctrl+S may come while a cell is still being typed in, before its
// value is stored, and Apply stores it first.
void TableWindow::updateCommands() {
    undoAction_->setEnabled(table_.canUndo());
    redoAction_->setEnabled(table_.canRedo());
}

void TableWindow::say(const QString& text) { status_->setText(text); }

Question::Choice TableWindow::ask(const Question& question) { return askQuestion(this, windowTitle(), question); }

// True means that the caller may go on: nothing was unwritten, the user gave the values up, or
// Apply wrote them all. Otherwise it asks and waits for the answer. `doing` serves both as the
// start of the question and as part of the button's text.
bool TableWindow::mayDropEdits(const QString& doing) {
    const std::size_t files = table_.unappliedFiles();
    if (files == 0) return true;
    const QString hold = files == 1 ? " holds" : " hold";
    return mayDropEdits(
        filesWord(files) + hold + " values that Apply has not written. " + doing + " without writing them?",
        doing + " Without Writing");
}

bool TableWindow::mayDropEdits(const QString& text, const QString& proceed) {
    switch (ask({text.toStdString(), proceed.toStdString(), Question::Choice::Cancel, "Apply"})) {
    case Question::Choice::Cancel:
    case Question::Choice::Further:  // not offered
        return false;
    case Question::Choice::Alternative:
        // Apply can fail or be cancelled for some files, so the number still unwritten gives the
        // answer, not the choice of the button.
        apply();
        return table_.unappliedFiles() == 0;
    case Question::Choice::Proceed:
        return true;
    }
    return false;
}

bool TableWindow::openFolder(const QString& folder, std::optional<FolderListing> listing) {
    // A window that already shows comes to the front first, so that a question about its values
    // appears over it.
    if (isVisible()) {
        raise();
        activateWindow();
    }
    if (table_.unappliedFiles() > 0) listing.reset();  // the folder may change while the question waits
    // False tells the caller that the user kept the values. The folder shown and its rows have not
    // been touched at this point.
    if (!mayDropEdits("Open Folder")) return false;
    readFolder(folder, std::move(listing));
    return true;
}

// View > Include Subfolders reads the folder again, first asking in words of its own when
// values are not yet written; kept, the entry goes back as it was.
void TableWindow::includeSubfolders(bool on) {
    // Without a folder the tick alone changes; startReading looks at it when the next folder is
    // opened.
    if (folder_.isEmpty()) return;
    if (const std::size_t files = table_.unappliedFiles(); files > 0) {
        const QString text =
            QString("%1 subfolders means reading the folder again, and %2 %3 values that Apply has not "
                    "written. Read the folder again without writing them?")
                .arg(on ? "Including" : "Leaving out", filesWord(files), files == 1 ? "holds" : "hold");
        if (!mayDropEdits(text, "Read Again Without Writing")) {
            const QSignalBlocker quiet(subfoldersAction_);
            // The entry already holds its new state when its slot runs, so it is set back to the
            // opposite of `on`.
            subfoldersAction_->setChecked(!on);
            return;
        }
    }
    readFolder(folder_);
}

// Expects the question about unwritten values to be settled, as openFolder and includeSubfolders
// do. The order matters: the old reader is stopped before the table is reset, or its rows could
// land among those of the new folder, and recovery is offered before the new reader opens a file.
void TableWindow::readFolder(const QString& folder, std::optional<FolderListing> listing) {
    stopReading();
    folder_ = folder;
    // Lets the first rows of the new folder place the current cell again.
    firstCellSet_ = false;
    // This fires textChanged, which clears the model's filter too, so the new rows are not held
    // against the old text.
    filter_->clear();
    model_->resetAround([&] {
        // The tick in the menu decides, so the choice carries over from one folder to the next.
        table_.setOpaqueShown(opaqueAction_->isChecked());
        table_.reset(pathFromQString(folder));
    });
    updateCaption();
    updateCommands();
    // A batch of writes here that did not finish is offered to be undone before the files are read.
    if (const std::vector<std::string> recovered = table_.offerRecovery([this](const Question& q) { return ask(q); });
        !recovered.empty())
        showMessage(this, windowTitle(), listed(recovered));
    // The reader starts before the window shows, so that the files are read while it is laid
    // out and drawn. Shown the first time, it goes wholly onto the screen of the window it was
    // opened from.
    startReading(std::move(listing));
    if (!isVisible()) keepOnScreen(this, QApplication::activeWindow());
    show();
}

// Returns true when the base folder as a whole was read, even if single files in it were not;
// those are counted in the status line. On failure the comparison is switched off and the user is
// told why.
bool TableWindow::compareWithBase(const QString& folder) {
    const bool read = base_.read(table_, folder.toUtf8().toStdString());
    // The model gets a pointer to the window's own base_, or null after a failed reading, which
    // takes the base's colours and tooltips off the cells.
    model_->setBase(read ? &base_ : nullptr);
    model_->refresh();
    if (changedOnlyAction_->isChecked()) showChangedOnly(true);
    if (!read) {
        // Relies on a failed read leaving at least one fault behind.
        showMessage(this, "Compare with Base", fromUtf8Text(base_.faults().front()));
        return false;
    }
    std::size_t rows = 0;
    // Adds one for each row that differs. The loop covers the rows that the filter lets through,
    // so with a filter set both numbers in the message refer to those rows.
    for (std::size_t row = 0; row < table_.rowCount(); ++row) rows += base_.rowDiffers(table_, row);
    QString text = QString("%1 of %2 files differ from the base %3").arg(rows).arg(table_.rowCount()).arg(folder);
    if (!base_.faults().empty())
        text += QString("; %1 could not be read: %2").arg(base_.faults().size()).arg(fromUtf8Text(base_.faults().front()));
    say(text);
    return true;
}

// Hides the rows and columns that agree with the base. With `on` false or no base active,
// filtering is false and the same loops show them all again. Only the view changes: the model and
// its row count stay the same.
void TableWindow::showChangedOnly(bool on) {
    // The menu entry listens to triggered, which setChecked does not emit, so this does not lead
    // back here.
    changedOnlyAction_->setChecked(on);
    const bool filtering = on && base_.active();
    for (std::size_t row = 0; row < table_.rowCount(); ++row)
        view_->setRowHidden(static_cast<int>(row), filtering && !base_.rowDiffers(table_, row));
    // Starts at 1, so the File column stays visible and the remaining rows can be told apart.
    for (std::size_t column = 1; column < table_.columnCount(); ++column)
        view_->setColumnHidden(static_cast<int>(column), filtering && !base_.columnDiffers(table_, column));
}

// Puts the base's values back into the selected cells that differ. They go through setData like
// typed values, so they can be refused in the same way, and Apply is still needed to write them.
// The plain indexes hold during the loop because setData announces no move of rows.
void TableWindow::revertToBase() {
    if (!base_.active()) return;
    for (const QModelIndex& index : view_->selectionModel()->selectedIndexes()) {
        const auto row = static_cast<std::size_t>(index.row()), column = static_cast<std::size_t>(index.column());
        // An opaque field shows hexadecimal digits, not text that setData could store, so it keeps
        // its value.
        if (table_.columnKind(column) == RecordTable::CellKind::Opaque) continue;
        if (const std::optional<std::string> value = base_.differing(table_, row, column))
            model_->setData(index, toQString(*value), Qt::EditRole);
    }
    // A row or column may have lost its last difference and must now be hidden.
    if (changedOnlyAction_->isChecked()) showChangedOnly(true);
}

void TableWindow::chooseFolder() {
    if (const std::optional<QString> chosen = askForFolder("Open Folder", folder_)) openFolder(*chosen);
}

// A folder dialog starts in the folder last chosen in a dialog of its title, in any table
// window (the tables' folders, or the base game's); before the first choice, in `fallback`.
std::optional<QString> TableWindow::askForFolder(const QString& title, const QString& fallback) {
    // Shared by the table windows and kept in memory for the life of the program. `last` refers
    // into the map while the dialog runs; references into a std::map hold even if another title is
    // added meanwhile.
    static std::map<QString, QString> lastChosen;
    QString& last = lastChosen[title];
    const QString start = last.isEmpty() ? fallback : last;
    std::optional<QString> chosen;
    if (dialogs().chooseFolder) {
        chosen = dialogs().chooseFolder(this, start);
    } else {
        QFileDialog box(this, title, start);
        box.setFileMode(QFileDialog::Directory);
        box.setOption(QFileDialog::ShowDirsOnly);
        // Before the window shows, the dialog goes onto the screen of the window it came from.
        chosen = runFileDialog(box, isVisible() ? this : QApplication::activeWindow());
    }
    // A cancelled dialog leaves the remembered folder as it was.
    if (chosen) last = *chosen;
    return chosen;
}

// Starts the thread that reads folder_. The previous thread must already be joined, as readFolder
// sees to through stopReading: assigning to a joinable std::thread ends the program. A listing
// passed in saves the thread from listing the folder again.
void TableWindow::startReading(std::optional<FolderListing> listed) {
    // The timer and the posted calls keep this number and do nothing once generation_ has moved
    // on. If this reading is 5, stopReading makes the number 6, and a batch still queued with 5 is
    // dropped.
    const unsigned generation = ++generation_;
    // A new flag for each reading, shared with the thread. Setting the old one back to false could
    // let a cancelled reader carry on.
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
    readDone_ = false;
    setProperty(kReadingProperty, true);
    toRead_ = 0;
    unreadFolders_ = 0;
    updateUnreadList();
    progress_->hide();
    cancel_->hide();
    say("Reading " + QDir::toNativeSeparators(folder_) + " ...");
    // What the thread needs is taken from the window here. The thread must not look at folder_ or
    // the menu's tick itself, since they belong to the window's thread and may change while it
    // reads.
    const RecordKind& kind = table_.kind();
    const std::string folder = pathFromQString(folder_);
    const bool subfolders = subfoldersAction_->isChecked();
    FileOps& files = table_.files();
    QTimer::singleShot(kProgressAfterMs, this, [this, generation] {
        if (generation != generation_ || readDone_) return;
        progress_->show();
        cancel_->show();
    });
    // The reader touches nothing of the window: it posts what it read to the window's thread,
    // which drops posts of an earlier reading by their generation.
    if (subfolders) listed.reset();
    // With subfolders on, the listing passed in has been dropped, and the thread makes one that
    // includes them.
    reader_ = std::thread([this, generation, cancelled = cancelled_, &kind, folder, subfolders, &files,
                           listed = std::move(listed)]() mutable {
        // Queued calls run later in the window's event loop, and the thread does not wait for
        // them. That is why stopReading can join on the window's thread without a deadlock. Calls
        // still queued when the window is destroyed are dropped by Qt.
        const auto post = [&](auto fn) { QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection); };
        // Every file is opened beneath the folder as it was when the reading began.
        const std::shared_ptr<const OpenFolder> within = holdFolder(files, folder);
        FolderListing listing = listed ? std::move(*listed) : listFolder(kind, folder, subfolders);
        post([this, generation, total = listing.names.size(), failure = listing.failure,
              unread = std::move(listing.unread)] {
            if (generation != generation_) return;
            toRead_ = total;
            // A range of 0 to 0 would turn the bar into a moving busy sign, so an empty folder
            // gets a range of 1.
            progress_->setRange(0, static_cast<int>(std::max<std::size_t>(total, 1)));
            progress_->setValue(0);
            if (!failure.empty()) table_.addUnread(pathFromQString(folder_), failure);
            for (const auto& [name, why] : unread) table_.addUnread(name, why);
            // The table keeps unread folders and files in one list, and readerDone subtracts this
            // number to tell them apart. Two unlisted subfolders count 2; a failure to list the
            // chosen folder itself adds 1.
            unreadFolders_ = unread.size() + (failure.empty() ? 0 : 1);
        });
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> batch;
        std::vector<std::pair<std::string, std::string>> unread;
        RecordImage image(*kind.layout);
        auto last = std::chrono::steady_clock::now();
        bool stopped = false;
        // The last batch ends the reading in the same call, so that the rows are drawn once
        // more, not twice, when they are all in.
        const auto hand = [&](bool end) {
            post([this, generation, rows = std::move(batch), bad = std::move(unread), end, stopped]() mutable {
                if (generation != generation_) return;
                const std::size_t n = rows.size() + bad.size();
                for (auto& [name, why] : bad) table_.addUnread(std::move(name), std::move(why));
                model_->addRecords(std::move(rows));
                // Counts unread files as well as read ones, so the bar reaches its end when each
                // listed file has been tried.
                progress_->setValue(progress_->value() + static_cast<int>(n));
                if (!firstCellSet_) setFirstCellCurrent();
                if (end) readerDone(generation, stopped);
            });
            // The contents have moved into the posted call, so the two threads share no vector. A
            // vector that was moved from is not guaranteed to be empty, and clear() makes it so
            // before it is filled again.
            batch.clear();
            unread.clear();
            last = std::chrono::steady_clock::now();
        };
        for (std::string& name : listing.names) {
            // Looked at before each file. What was read up to here still goes out with the last
            // batch, and after Cancel those rows stay in the table.
            if (*cancelled) {
                stopped = true;
                break;
            }
            // A file that cannot be read is noted with its reason, and the reading goes on. The
            // image is used again for the next file, so its bytes are copied into the batch.
            if (FileResult read = readTableFile(kind, folder, name, image, files, within); !read)
                unread.emplace_back(std::move(name), std::move(read.message));
            else
                batch.emplace_back(std::move(name), std::vector<std::uint8_t>(image.bytes().begin(), image.bytes().end()));
            // Unread files count towards the size of a batch too, so the bar moves on even through
            // a folder of files that cannot be read.
            if (batch.size() + unread.size() >= kBatchRows || std::chrono::steady_clock::now() - last > kBatchTime)
                hand(false);
        }
        // Sent even when nothing is left to hand over, because its `end` is what makes the window
        // finish the reading.
        hand(true);
    });
}

// Ends the reading and returns when the thread is gone. The flag is seen between files, so the
// join can wait for a listing or a file in progress. Without a reader it still moves the
// generation on and hides the progress bar.
void TableWindow::stopReading() {
    if (cancelled_) *cancelled_ = true;
    if (reader_.joinable()) reader_.join();
    ++generation_;  // what it posted and the window has not taken yet is dropped
    // Lets waitForRows return, and keeps the timer of a short reading from showing the bar.
    readDone_ = true;
    setProperty(kReadingProperty, false);
    progress_->hide();
    cancel_->hide();
}

// Finishes a reading on the window's thread, called from the post of the last batch. The thread
// has nothing to read after that post, so the join here is short.
void TableWindow::readerDone(unsigned generation, bool cancelled) {
    if (generation != generation_) return;
    if (reader_.joinable()) reader_.join();
    readDone_ = true;
    progress_->hide();
    cancel_->hide();
    // Counts records, not rows, so a filter set during the reading does not lower the number.
    QString text = cancelled ? QString("Reading cancelled: %1 of %2 read.").arg(table_.recordCount()).arg(toRead_)
                             : QString("%1 read.").arg(filesWord(table_.recordCount()));
    if (!table_.unread().empty()) {
        // The folders that could not be listed are counted apart from the files.
        const std::size_t files = table_.unread().size() - unreadFolders_;
        const QString folders = unreadFolders_ == 1 ? QString("1 folder") : QString("%1 folders").arg(unreadFolders_);
        // With 5 entries unread, 2 of them folders, files is 3 and this reads "3 files and 2
        // folders". A part that is zero is left out.
        const QString what = unreadFolders_ == 0 ? filesWord(files)
                             : files == 0        ? folders
                                                 : filesWord(files) + " and " + folders;
        text += QString(" %1 could not be read: ").arg(what);
        std::vector<std::string> reasons;
        for (const auto& [name, why] : table_.unread()) reasons.push_back(why);
        text += fromUtf8Text(reasons.front());
        if (reasons.size() > 1) text += QString(" (and %1 more)").arg(reasons.size() - 1);
        // The status line has room for the first reason; the tooltip lists up to ten.
        status_->setToolTip(listed(reasons));
    } else {
        status_->setToolTip(QString());
    }
    updateUnreadList();
    fitColumns();
    if (!firstCellSet_) setFirstCellCurrent();
    say(text);
    // Cleared last, once the rows, the column widths and the status line are in place, since a
    // waiting tool may look at them straight away.
    setProperty(kReadingProperty, false);
}

// Must run on the window's thread. It handles events while it waits, because the batches arrive as
// events and readDone_ would otherwise stay false.
void TableWindow::waitForRows() {
    while (!readDone_) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

// Once the rows come, whatever cell the view made current when it took the focus: the view
// puts the first cell of all, the File cell, there.
void TableWindow::setFirstCellCurrent() {
    // firstCellSet_ stays false while there are no rows, for instance when the filter leaves out
    // the whole first batch, so that a later batch tries again.
    if (model_->rowCount() == 0) return;
    firstCellSet_ = true;
    view_->setCurrentIndex(model_->index(0, model_->columnCount() > 1 ? 1 : 0));
    view_->setFocus(Qt::OtherFocusReason);
}

// Estimates the widths from samples, since measuring each cell of a large folder would take long:
// the first 200 file names, three digits for a number, and the length of the first row's cell for
// text and opaque fields. A column is at least as wide as its heading needs.
void TableWindow::fitColumns() {
    const QFontMetrics metrics(view_->font());
    const QFontMetrics header(view_->horizontalHeader()->font());
    const int pad = 16;
    for (int c = 0; c < model_->columnCount(); ++c) {
        const auto column = static_cast<std::size_t>(c);
        int width = header.horizontalAdvance(fromUtf8Text(table_.columnName(column))) + pad + 12;
        switch (table_.columnKind(column)) {
        case RecordTable::CellKind::File: {
            int widest = 0;
            for (int r = 0; r < std::min(model_->rowCount(), 200); ++r)
                widest = std::max(widest, metrics.horizontalAdvance(fromUtf8Text(table_.fileName(static_cast<std::size_t>(r)))));
            // A widest name of 300 pixels gives 316, and one of 500 is held to 320. A heading
            // wider than that still gets its full width.
            width = std::max(width, std::min(widest + pad, 320));
            break;
        }
        case RecordTable::CellKind::Number:
            width = std::max(width, metrics.horizontalAdvance("000") + pad);
            break;
        case RecordTable::CellKind::Text:
        case RecordTable::CellKind::Opaque: {
            // The first row's cell stands for the column, measured as that many letters W, or 4 of
            // them when there are no rows. If a W is 10 pixels wide, 12 characters need 136
            // pixels, while 60 would need 616 and are held to 400.
            const std::size_t chars = model_->rowCount() > 0 ? table_.cell(0, column).size() : 4;
            width = std::max(width, std::min(metrics.horizontalAdvance(QString(static_cast<int>(chars), 'W')) + pad, 400));
            break;
        }
        }
        view_->setColumnWidth(c, width);
    }
}

// Tells the user how Apply, Undo or Redo went. Files recovered from an earlier batch are named
// first. An outcome that was stopped ends the report there; otherwise the counts go to the status
// line, and a message box appears as well for failures or warnings.
void TableWindow::report(const RecordTable::Outcome& outcome, const QString& what) {
    if (!outcome.recovered.empty()) showMessage(this, windowTitle(), listed(outcome.recovered));
    if (!outcome.stopped.empty()) {
        showMessage(this, windowTitle(), fromUtf8Text(outcome.stopped));
        say(what + ": nothing written.");
        return;
    }
    QString text = QString("%1: %2 written.").arg(what, filesWord(outcome.written));
    if (outcome.reloaded > 0) text += QString(" %1 read again.").arg(filesWord(outcome.reloaded));
    if (outcome.cancelled > 0) text += QString(" %1 left unwritten.").arg(filesWord(outcome.cancelled));
    if (!outcome.failures.empty()) {
        text += QString(" %1 could not be written; their values are kept.").arg(filesWord(outcome.failures.size()));
        // Failures go before warnings in the same box, so they take the ten places that listed()
        // shows first.
        std::vector<std::string> all = outcome.failures;
        all.insert(all.end(), outcome.warnings.begin(), outcome.warnings.end());
        showMessage(this, windowTitle(),
                    text + "\n\n" + listed(all));
    } else if (!outcome.warnings.empty()) {
        showMessage(this, windowTitle(), listed(outcome.warnings));
    }
    say(text);
    // The batch may have read files again and changed which cells are marked, so order, filter and
    // drawing are brought up to date.
    model_->refresh();
    updateCommands();
}

void TableWindow::apply() {
    storeOpenCell();
    // Questions that come up on the way are asked over this window through the callback, and the
    // table waits for the answer.
    const RecordTable::Outcome outcome = table_.apply([this](const Question& q) { return ask(q); });
    report(outcome, "Apply");
}

void TableWindow::undoApply() {
    const RecordTable::Outcome outcome = table_.undoApply([this](const Question& q) { return ask(q); });
    if (outcome.asked) return;
    report(outcome, "Undo Apply");
}

void TableWindow::redoApply() {
    const RecordTable::Outcome outcome = table_.redoApply([this](const Question& q) { return ask(q); });
    if (outcome.asked) return;
    report(outcome, "Redo Apply");
}

void TableWindow::exportTable() {
    const QString suggested =
        QDir(folder_.isEmpty() ? QDir::currentPath() : folder_).filePath(QString::fromLatin1(table_.kind().title) + " table.csv");
    std::optional<QString> path;
    if (dialogs().chooseSaveFile) {
        path = dialogs().chooseSaveFile(this, suggested);
    } else {
        QFileDialog box(this, "Export Table", QFileInfo(suggested).path());
        box.setNameFilters(nameFilters({.filesName = "CSV tables", .extension = "csv"}));
        box.setAcceptMode(QFileDialog::AcceptSave);
        box.selectFile(QFileInfo(suggested).fileName());
        path = runFileDialog(box, this);
    }
    if (!path) return;
    // Built before the file is opened, because opening empties a file that is already there.
    const std::string csv = table_.exportTable();
    QFile out(*path);
    // Opening, writing the full length and flushing must all succeed before the export is
    // reported. write() may only fill QFile's buffer, so a full disk can first show at flush().
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(csv.data(), static_cast<qint64>(csv.size())) != static_cast<qint64>(csv.size()) || !out.flush()) {
        showMessage(this, windowTitle(),
                    QString("Cannot write %1: %2.").arg(fromUtf8Text(inQuotes(pathFromQString(*path))), out.errorString()));
        return;
    }
    out.close();
    say(QString("Exported %1 to %2.").arg(filesWord(table_.recordCount()), QDir::toNativeSeparators(*path)));
}

void TableWindow::importTable() {
    const std::optional<QString> path = chooseFile(this, {"Import Table", folder_, "CSV tables", "csv"});
    if (!path) return;
    const std::string source = pathFromQString(*path);
    exchange::ByteReader reader(source, table_.files());
    const RecordTable::ImportResult result = table_.importTable(reader, exchange::documentName(source));
    if (!result) {
        // moreFaults counts faults that the result does not list, so the closing "... and n more"
        // covers them too.
        showMessage(this, windowTitle(), "Nothing was imported.\n\n" + listed(result.faults, result.moreFaults));
        say("Nothing was imported.");
        return;
    }
    // The import changed the table without going through the model, so the rows must be sorted,
    // filtered and drawn again.
    model_->refresh();
    updateCommands();
    say(QString("Imported: %1 changed in %2; Apply writes them.")
            .arg(result.cellsChanged == 1 ? QString("1 cell") : QString("%1 cells").arg(result.cellsChanged),
                 filesWord(result.filesChanged)));
}

void TableWindow::openRowFile(const QModelIndex& index) {
    // Does nothing until a file opener has been set. The row is turned into a path at once, so a
    // later sort cannot change which file is meant.
    if (!index.isValid() || !openFile_) return;
    openFile_(table_.path(static_cast<std::size_t>(index.row())));
}

// Watches the view for two events, a resize of its viewport and Return on a File cell, and passes
// others on to QMainWindow.
bool TableWindow::eventFilter(QObject* watched, QEvent* event) {
    // The frozen column has to follow the new size. The event is not taken, so the viewport still
    // handles it.
    if (frozen_ && watched == view_->viewport() && event->type() == QEvent::Resize) placeFrozenColumn();
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Keys reach the view itself only while no cell is being typed in.
        if (enter && view_->currentIndex().isValid() &&
            view_->currentIndex().column() == 0) {
            openRowFile(view_->currentIndex());
            // Taken here, so that the view does not act on Return as well.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TableWindow::closeEvent(QCloseEvent* event) {
    if (!mayDropEdits("Close")) {
        event->ignore();
        return;
    }
    // The window is kept, as the editors are; what it showed goes, and so does its reader.
    if (plot_) plot_->hide();
    // Stopped before the reset, so that no batch on its way puts rows back into the emptied table.
    stopReading();
    model_->resetAround([&] { table_.reset({}); });
    // An empty folder_ also tells includeSubfolders that there is nothing to read again.
    folder_.clear();
    updateCaption();
    updateCommands();
    updateUnreadList();
    if (unreadList_) unreadList_->hide();
    say(QString());
    event->accept();
}

// --- the files that could not be read, and all kinds at once ---------------------------

void TableWindow::setUpUnreadList(QMenu* view) {
    view->addSeparator();
    unreadAction_ = view->addAction("&Unread Files");
    unreadAction_->setObjectName("mnuUnreadFiles");
    unreadAction_->setShortcut(QKeySequence("Ctrl+U"));
    connect(unreadAction_, &QAction::triggered, this, [this] { showUnreadList(); });
    // The count stays in the status bar, whatever the status line says later, and its button
    // is reached by Tab as well as by the mouse.
    unreadCount_ = new QPushButton(this);
    unreadCount_->setObjectName("unreadCount");
    unreadCount_->setFlat(true);
    unreadCount_->setFocusPolicy(Qt::StrongFocus);
    // Place 0 puts the button before the progress bar and Cancel.
    statusBar()->insertPermanentWidget(0, unreadCount_);
    connect(unreadCount_, &QPushButton::clicked, this, [this] { showUnreadList(); });
    updateUnreadList();
}

void TableWindow::setUpAllKinds(QMenu* view) {
    allKindsAction_ = view->addAction("Open &All Kinds...");
    allKindsAction_->setObjectName("mnuOpenAllKinds");
    connect(allKindsAction_, &QAction::triggered, this, [this] {
        const std::optional<QString> chosen = askForFolder("Open Folder", folder_);
        if (chosen && openAllKinds_) openAllKinds_(pathFromQString(*chosen));
    });
    // Stays off until setAllKindsOpener supplies a function that can open the chosen folder.
    allKindsAction_->setEnabled(false);
}

void TableWindow::setAllKindsOpener(std::function<void(const std::string&)> open) {
    openAllKinds_ = std::move(open);
    allKindsAction_->setEnabled(static_cast<bool>(openAllKinds_));
}

// Brings the menu entry, the count and, once it exists, the list into line with the table. The
// batches of a reading do not call this; readerDone does when they are all in.
void TableWindow::updateUnreadList() {
    const std::size_t n = table_.unread().size();
    unreadAction_->setEnabled(n > 0);
    unreadCount_->setVisible(n > 0);
    unreadCount_->setText(QString("%1 unread").arg(n));
    unreadCount_->setToolTip("The files and folders that could not be read (Ctrl+U)");
    // showUnreadList makes the dialog on first use, and until then there is no text to fill.
    if (!unreadList_) return;
    QString text;
    for (const auto& [name, why] : table_.unread()) text += fromUtf8Text(why) + "\n";
    // The box is found by its object name. showUnreadList creates it before it first calls this
    // method, so findChild has something to return; the two names must stay the same.
    unreadList_->findChild<QPlainTextEdit*>("unreadText")->setPlainText(text.trimmed());
    unreadList_->setWindowTitle(windowTitle() + " - Unread Files");
}

// Builds the dialog on the first call and shows the same one again after that. It may be opened
// while a reading is still running.
void TableWindow::showUnreadList() {
    if (!unreadList_) {
        unreadList_ = new QDialog(this);
        unreadList_->setObjectName("unreadFiles");
        auto* layout = new QVBoxLayout(unreadList_);
        auto* text = new QPlainTextEdit(unreadList_);
        text->setObjectName("unreadText");
        text->setReadOnly(true);
        text->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
        text->setLineWrapMode(QPlainTextEdit::NoWrap);
        text->setAccessibleName("Files that could not be read");
        layout->addWidget(text);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, unreadList_);
        // Close has the reject role, so it arrives as rejected. The dialog is hidden, not deleted,
        // because unreadList_ goes on pointing to it.
        connect(buttons, &QDialogButtonBox::rejected, unreadList_, &QWidget::hide);
        layout->addWidget(buttons);
        unreadList_->resize(640, 300);
        // Earlier calls passed over the missing dialog, so its text and title are filled in now.
        updateUnreadList();
    }
    if (!unreadList_->isVisible()) keepOnScreen(unreadList_, this);
    unreadList_->show();
    unreadList_->raise();
    unreadList_->activateWindow();
    // The text takes the focus, so that the keyboard can scroll and select in it at once.
    unreadList_->findChild<QPlainTextEdit*>("unreadText")->setFocus(Qt::OtherFocusReason);
}

// --- the program's table windows --------------------------------------------------------

TableWindows::TableWindows() = default;

TableWindows::~TableWindows() = default;

// Returns the window of a kind, made on first use and kept as long as this object. The handlers
// look at openFile_ when they run, so an opener that is set later also reaches windows made
// before.
TableWindow& TableWindows::window(const RecordKind& kind) {
    // The lookup leaves an empty pointer for a new kind, which is filled below. mayQuit uses the
    // pointers without a test, so none may stay empty.
    std::unique_ptr<TableWindow>& w = windows_[kind.id];
    if (!w) {
        w = std::make_unique<TableWindow>(kind);
        w->setFileOpener([this](const std::string& path) {
            if (openFile_) openFile_(path);
        });
        w->setAllKindsOpener([this](const std::string& folder) { openFolder(folder); });
        // A folder dropped onto a table opens as one named at the start does; a file in the
        // editor of its kind.
        w->setFolderDropHandler([this](const std::string& path) {
            const std::optional<std::filesystem::path> p = pathFromUtf8(path);
            std::error_code error;
            // With `error` passed, a path that cannot be examined does not throw; it counts as no
            // folder and goes to the file opener.
            if (p && std::filesystem::is_directory(*p, error))
                openFolder(path);
            else if (openFile_)
                openFile_(path);
        });
    }
    return *w;
}

void TableWindows::choose(const RecordKind& kind) {
    TableWindow& w = window(kind);
    if (w.isVisible()) {
        w.raise();
        w.activateWindow();
    }
    // The window shows once a folder is chosen; a cancelled dialog leaves it as it was.
    w.chooseFolder();
}

// Lists the folder once for all kinds and hands each window its own share, which saves every
// window a listing. Returns false only when that listing fails, after telling the user why.
bool TableWindows::openFolder(const std::string& folder) {
    std::string failure;
    std::optional<std::vector<FolderListing>> listings = listFolderByKind(folder, failure);
    if (!listings) {
        // Shown without a parent, as this may run before a table window exists.
        showMessage(nullptr, "TAVO Unit Editor", fromUtf8Text(failure));
        return false;
    }
    // Each window reads its kind's files from this listing; the table of MONS when no kind has any.
    const std::span<const RecordKind> kinds = recordKinds();
    // The listing at place k belongs to the kind at place k. If files of kinds 0 and 3 are there,
    // found holds 0 and 3, and two windows open.
    std::vector<std::size_t> found;
    for (std::size_t k = 0; k < kinds.size(); ++k)
        if (!(*listings)[k].names.empty()) found.push_back(k);
    if (found.empty()) found.push_back(0);
    // A window whose user keeps unwritten values stays on its old folder, and the others still
    // open the new one. Each k occurs once, so no listing is moved twice.
    for (const std::size_t k : found) window(kinds[k]).openFolder(fromUtf8Text(folder), std::move((*listings)[k]));
    return true;
}

// Asks in turn about each window that holds unwritten values and stops at the first refusal. Going
// on without writing changes nothing in a table, so if a later window refuses, the values of the
// earlier ones are still there.
bool TableWindows::mayQuit() {
    for (auto& [kind, w] : windows_) {
        if (w->table().unappliedFiles() == 0) continue;
        w->raise();  // the question is asked over the window whose values it names
        w->activateWindow();
        if (!w->mayDropEdits("Quit")) return false;
    }
    return true;
}

}  // namespace tavo::ui

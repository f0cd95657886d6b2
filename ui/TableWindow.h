// The table window: every record of one kind in a folder, a row per file, edited with the
// editors' rules (editor/RecordTable.h). Plain Qt: a menu, a filter box, a QTableView over a
// QAbstractTableModel that formats the visible cells on demand from the raw records, and a
// status line. The folder is read on a worker thread that hands the rows over in batches;
// once reading takes longer than half a second a progress bar with Cancel shows in the
// status line, and the table can be used while it fills.
#pragma once

#include <QAbstractTableModel>
#include <QMainWindow>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "editor/RecordTable.h"
#include "editor/TableBase.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QAction;
class QMenu;

namespace tavo::ui {

class FileDropFilter;
class PlotWindow;

// The table as Qt's item model: the cells of RecordTable, with the marks of cells not yet
// written; sorting and filtering are the table's own, so that they keep each edit with its
// file.
class RecordTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecordTableModel(RecordTable& table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order) override;

    // Rows read from the folder, each a name and the record's bytes.
    void addRecords(std::vector<std::pair<std::string, std::vector<std::uint8_t>>> records);
    void setFilter(const QString& text);
    // After values changed in many rows (an Apply, an Import, Undo Apply), keeping each
    // view's current cell with its file.
    void refresh();
    // Runs a change of the whole table (its folder, its columns) as a reset of the model.
    void resetAround(const std::function<void()>& change);

    RecordTable& table() const { return table_; }
    // The base that File > Compare with Base... chose: its differing cells are marked.
    void setBase(const TableBase* base) { base_ = base; }

signals:
    // A value was refused: the sentence that says why, naming the file and the column.
    void refused(const QString& why);
    void edited();

private:
    // Runs a change of the rows' order, keeping the persistent indexes on their files.
    void reorder(const std::function<void()>& change);

    RecordTable& table_;
    const TableBase* base_ = nullptr;
};

// The modal choices of the window that Dialogs.h does not cover; tests replace them.
struct TableDialogs {
    std::function<std::optional<QString>(QWidget* parent, const QString& start)> chooseFolder;
    std::function<std::optional<QString>(QWidget* parent, const QString& suggested)> chooseSaveFile;
};
void setTableDialogs(TableDialogs dialogs);

class TableWindow final : public QMainWindow {
    Q_OBJECT
public:
    // The files are read and written through `files`.
    explicit TableWindow(const RecordKind& kind, QWidget* parent = nullptr, FileOps& files = systemFileOps());
    ~TableWindow() override;

    // Shows the window (raising it when visible) and reads that folder into it, first asking
    // when values are not yet written. False when the user kept the folder that was open.
    // `listing`, the folder's files of the window's kind as listFolder gave them just now,
    // spares the reader listing the folder again (unless subfolders are included).
    bool openFolder(const QString& folder, std::optional<FolderListing> listing = std::nullopt);
    // File > Open Folder...: the folder dialog, then openFolder.
    void chooseFolder();
    void apply();
    void undoApply();
    void redoApply();
    void exportTable();
    void importTable();
    // File > Compare with Base...: reads the base's counterparts of the table's files from that
    // folder; the cells that differ are marked, with the base's value in their tool tips.
    bool compareWithBase(const QString& folder);
    // View > Changed Only: only the rows and columns with a cell that differs from the base.
    void showChangedOnly(bool on);
    // Edit > Revert to Base: the selected cells take the base's values, as edits.
    void revertToBase();
    const TableBase& base() const { return base_; }

    // The row's file opens in its kind's editor (double-click or Return on a File cell).
    void setFileOpener(std::function<void(const std::string& path)> open) { openFile_ = std::move(open); }
    // A folder or file dropped onto the window, in UTF-8.
    void setFolderDropHandler(std::function<void(const std::string& folder)> handler);

    RecordTable& table() { return table_; }
    RecordTableModel& model() { return *model_; }
    QTableView* view() const { return view_; }
    bool reading() const { return reader_.joinable() && !readDone_; }
    // While a reading runs, the window's dynamic property "readingRows" is true; it turns
    // false once every row is in the table or the reading stopped (for the benchmark).
    // Waits until the reader has handed over every row (for tests and the benchmark).
    void waitForRows();
    // --- many cells at once (TableWorkbench.cpp) ---------------------------------------
    // The selected cells, row by row, each as a row and a column of the table.
    std::vector<std::pair<std::size_t, std::size_t>> selectedCells() const;
    // Edit > Set Cells... (Ctrl+E): the expression asked for, then setCellsFrom.
    void chooseSetCells();
    // Edit > Copy, Paste, Fill Down, Fill Right over the selection (the bounding rows and
    // columns of it); Paste at the current cell. A refused block is shown and stores nothing.
    void copyCells();
    bool pasteCells();
    bool fillDown();
    bool fillRight();
    // Selects these rows (of the rows shown), the first made current and scrolled to.
    void selectRows(const std::vector<std::size_t>& rows);
    // View > Plot (Ctrl+P): the plot window, shown and raised, plotting the current column.
    void showPlot();
    PlotWindow* plotWindow() const { return plot_; }
    // The File column that stays at the left while the others scroll.
    QTableView* frozenColumn() const { return frozen_; }
    // "6,063 of 10,000 rows", or "10,000 rows" unfiltered.
    QString rowCountText() const;
    // The statistics of the selected number cells, as the status line shows them:
    // "Count 4  Sum 410  Min 20  Max 200  Mean 102.5"; empty when none is selected.
    QString selectionStatistics() const;
    // What setCellsFrom would do, in a sentence or two.
    QString previewSetCells(const QString& expression, RecordTable::Fitting fitting) const;
    // Sets every selected number cell to the expression's value over its row, or, when the
    // expression or any cell's value is refused, none (the refusal is shown); true when set.
    bool setCellsFrom(const QString& expression, RecordTable::Fitting fitting);

    // View > Unread Files (Ctrl+U), or the count's button in the status bar: the window that
    // lists every file and folder that could not be read, each with the reason, shown and
    // raised. Nothing before the first.
    void showUnreadList();
    QWidget* unreadList() const { return unreadList_; }
    // View > Open All Kinds...: the folder dialog, then the table of each kind found in it.
    void setAllKindsOpener(std::function<void(const std::string& folder)> open);

    // Before the rows' values go: true when none is unwritten or the user agrees; `doing`
    // names what drops them ("Close", "Open Folder", "Quit").
    bool mayDropEdits(const QString& doing);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A folder dialog with that title, placed on the window's screen: the folder chosen, which
    // the next dialog of that title in any table window starts in; nothing when cancelled.
    std::optional<QString> askForFolder(const QString& title, const QString& fallback);
    // The question before values that Apply has not written go: Apply, `proceed` or Cancel.
    bool mayDropEdits(const QString& text, const QString& proceed);
    void includeSubfolders(bool on);
    // Shows the window and reads that folder into it, asking nothing.
    void readFolder(const QString& folder, std::optional<FolderListing> listing = std::nullopt);
    // The entry and the status bar's button of the unread files, and the list they show,
    // kept up to date with the table's unread files (a reading cancelled keeps its count).
    void setUpUnreadList(QMenu* view);
    void updateUnreadList();
    QAction* unreadAction_ = nullptr;
    QPushButton* unreadCount_ = nullptr;
    QWidget* unreadList_ = nullptr;  // made on first use
    // View > Open All Kinds..., greyed until the window has an opener for it.
    void setUpAllKinds(QMenu* view);
    QAction* allKindsAction_ = nullptr;
    std::function<void(const std::string&)> openAllKinds_;
    void startReading(std::optional<FolderListing> listing);
    void stopReading();
    void readerDone(unsigned generation, bool cancelled);
    void updateCaption();
    void updateCommands();
    void say(const QString& text);
    void report(const RecordTable::Outcome& outcome, const QString& what);
    Question::Choice ask(const Question& question);
    void openRowFile(const QModelIndex& index);
    void setFirstCellCurrent();
    void fitColumns();
    // The workbench's entries in the Edit and View menus, its labels in the status bar, the
    // File column kept at the left and what keeps them up to date (TableWorkbench.cpp).
    void setUpWorkbench(QMenu* edit, QMenu* view);
    void freezeFileColumn();
    void placeFrozenColumn();
    // A cell still being typed in is stored, as Return would store it.
    void storeOpenCell();
    // View > Sort by COLUMN: by the current cell's column, the other way round when sorted by
    // it already.
    void sortByCurrentColumn();
    void updateSortEntry();
    // View > Next Spawn Entry and Previous Spawn Entry: the first column of the next entry,
    // or of this one (of the one before when there already), in the current row.
    void moveByEntry(bool forward);
    int lastColumn_ = 1;  // of the last current cell, for the first row a filter shows
    QAction* sortAction_ = nullptr;
    QTableView* frozen_ = nullptr;  // the File column, over the left of the view
    PlotWindow* plot_ = nullptr;    // made on first use
    void showBlockRefusal(const RecordTable::Block& block, const QString& what);
    bool storeBlock(const RecordTable::Block& block, const QString& what);
    std::pair<std::vector<std::size_t>, std::vector<std::size_t>> selectedRowsAndColumns() const;
    QLabel* rowCount_ = nullptr;
    QLabel* statistics_ = nullptr;

    RecordTable table_;
    RecordTableModel* model_;
    QTableView* view_;
    QLineEdit* filter_;
    QLabel* status_;
    QProgressBar* progress_;
    QPushButton* cancel_;
    QAction* undoAction_;
    QAction* redoAction_;
    QAction* opaqueAction_;
    QAction* subfoldersAction_;
    QAction* changedOnlyAction_ = nullptr;
    TableBase base_;
    FileDropFilter* drops_;
    std::function<void(const std::string&)> openFile_;

    QString folder_;
    std::thread reader_;
    std::shared_ptr<std::atomic<bool>> cancelled_;
    unsigned generation_ = 0;
    bool readDone_ = true;
    bool firstCellSet_ = false;  // the first row's first field cell was made current
    std::size_t toRead_ = 0;
    std::size_t unreadFolders_ = 0;  // of the table's unread, the folders that could not be listed
};

// The program's table windows, one of each kind, made on first use and kept.
class TableWindows {
public:
    TableWindows();
    ~TableWindows();

    // A row's file opens in its kind's editor through this.
    void setFileOpener(std::function<void(const std::string& path)> open) { openFile_ = std::move(open); }

    TableWindow& window(const RecordKind& kind);
    // File > Open KIND Table...: the kind's window with the folder dialog.
    void choose(const RecordKind& kind);
    // The table of each kind that has files in the folder, shown and read, each from the one
    // listing of the folder made here; the table of MONS when none has. False when nothing
    // could be listed (the message is shown).
    bool openFolder(const std::string& folder);
    // Before the program ends: asks in each window that holds values Apply has not written,
    // as closing it would; false as soon as one is kept.
    bool mayQuit();

private:
    std::function<void(const std::string&)> openFile_;
    std::map<Kind, std::unique_ptr<TableWindow>> windows_;
};

}  // namespace tavo::ui

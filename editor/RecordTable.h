// The table window's model, in plain C++20: the records of one kind in a folder, a row per
// file in the order of the file names, the File column and then the fields in the order of
// tavo-record's table. Nothing is kept per cell: each row holds the record bytes as the file
// gave them, and a row that was edited a second image and the fields that differ.
//
// A cell takes what the editors' box for that field takes, through the same binding rows and
// rules (FieldBinding.h): a number field a whole number from 0 to 255 (flags and choices show
// and take their byte, as tavo-record show writes it), a text field at most its width in
// characters, filled with spaces; opaque fields are shown in hexadecimal and never edited.
// Texts are single-byte texts, as in the window model; messages are UTF-8.
//
// Apply writes every edited record as the editors' Apply does, through the same write policy
// (WritePolicy.h) with its questions, a PRGR record with the PRGR editor's marks; a file that
// fails is named and the others are written. The files of an Apply go out as one batch through
// the journal of the folder (WindowJournal.h), as tavo-record's apply-table writes them. Undo
// Apply and Redo Apply go back and forth over the Applies, each through the same policy.
// Export and Import write and read the CSV of tavo-record's table and apply-table, with the
// same checks of every cell.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editor/FieldBinding.h"
#include "editor/WindowModel.h"
#include "editor/WritePolicy.h"
#include "record/FileNames.h"
#include "record/FileOps.h"
#include "record/RecordFile.h"
#include "record/RecordImage.h"
#include "record/RecordKinds.h"

namespace tavo {

namespace exchange {
class ByteReader;
class Expression;
}

// The files of a kind in a folder: those whose extension names the kind (any letter case), in
// the folder itself or, with `subfolders`, below it too; their names relative to the folder
// with / between the parts, in the table's order. `failure` says why the folder could not be
// listed; `unread` holds the subfolders that could not be listed.
struct FolderListing {
    std::vector<std::string> names;
    std::vector<std::pair<std::string, std::string>> unread;  // name, reason
    std::string failure;
};
FolderListing listFolder(const RecordKind& kind, const std::string& folder, bool subfolders);

// Every kind's files in the folder itself, from one pass over it: a listing for each kind of
// recordKinds(), in that order, as listFolder(kind, folder, false) gives it; the kinds with
// names are those that have a file there. Nothing, with `failure` set, when the folder cannot
// be opened.
std::optional<std::vector<FolderListing>> listFolderByKind(const std::string& folder, std::string& failure);

// Puts names in fileNameBefore's order, as std::sort with it would, at a fraction of its cost
// over the names of a large folder: most names compare by a key made once for each.
void sortFileNames(std::vector<std::string>& names);

// The path of a file of the table is pathInFolder (record/FileOps.h) of the folder and the
// name relative to it. Every file of the table is opened beneath the folder, so that no step
// of its name leads out (a link to a file elsewhere is refused), and only a file whose name as
// finally opened is the kind's is read or written. `within`, when given, is the folder held
// open (holdFolder), beneath which the file is opened instead of beneath the folder opened
// again by its name.
RecordTarget tableFile(const RecordKind& kind, const std::string& folder, const std::string& name,
                       std::shared_ptr<const OpenFolder> within = nullptr);
// Reads the record of the table's file `name` in `folder`, as tableFile opens it.
FileResult readTableFile(const RecordKind& kind, const std::string& folder, const std::string& name,
                         RecordImage& image, FileOps& files, std::shared_ptr<const OpenFolder> within = nullptr);
// The folder held open for one read of it or one batch of writes in it (FileOps::openFolder),
// so that each of its files is opened beneath the folder as it was when the read or the batch
// began, without opening the folder again for each. Nothing where it cannot be held: each file
// is then opened beneath the folder by its name, and its open tells why it cannot be.
std::shared_ptr<const OpenFolder> holdFolder(FileOps& files, const std::string& folder);

// The order of the table's file names is fileNameBefore's (record/FileNames.h), as file
// managers list names.

class RecordTable {
public:
    using Asker = tavo::Asker;

    enum class CellKind { File, Number, Text, Opaque };

    // Every file access goes through `files`, which must outlive the table.
    explicit RecordTable(const RecordKind& kind, FileOps& files = systemFileOps());
    ~RecordTable();
    RecordTable(const RecordTable&) = delete;
    RecordTable& operator=(const RecordTable&) = delete;

    const RecordKind& kind() const { return kind_; }
    FileOps& files() const { return files_; }

    // The columns: File, then the value fields, the opaque ones only while they are shown.
    void setOpaqueShown(bool shown);
    std::size_t columnCount() const { return columns_.size() + 1; }
    std::string columnName(std::size_t column) const;
    CellKind columnKind(std::size_t column) const;
    // The column of a field by its name ("Health"), or nothing when it is not a column now.
    std::optional<std::size_t> columnOf(std::string_view field) const;

    // Drops every row, every edit and the history, and starts over on that folder.
    void reset(std::string folder);
    const std::string& folder() const { return folder_; }
    // A row for a file read from the folder, by its name relative to the folder; `bytes` is
    // the record's size. Returns the row at which it now stands, or nothing when the filter
    // leaves it out.
    std::optional<std::size_t> addRecord(std::string name, std::span<const std::uint8_t> bytes);
    // A file that could not be read: listed with its reason, not a row.
    void addUnread(std::string name, std::string reason) { unread_.emplace_back(std::move(name), std::move(reason)); }
    const std::vector<std::pair<std::string, std::string>>& unread() const { return unread_; }

    // The rows shown (the filter's), in the order of the sort.
    std::size_t rowCount() const { return order_.size(); }
    std::size_t recordCount() const { return records_.size(); }
    // The record shown in a row, and the row of a record (nothing when the filter hides it).
    std::size_t recordAt(std::size_t row) const { return order_[row]; }
    std::optional<std::size_t> rowOf(std::size_t record) const;
    const std::string& recordName(std::size_t record) const { return records_[record].name; }
    const std::string& fileName(std::size_t row) const { return records_[order_[row]].name; }
    std::string path(std::size_t row) const { return pathInFolder(folder_, fileName(row)); }
    // The text of a cell as its box shows it: a single-byte text, a decimal number, or the
    // hexadecimal of an opaque field.
    std::string cell(std::size_t row, std::size_t column) const;
    // The same in UTF-8, as a block of cells holds it: a text through the character map.
    std::string cellUtf8(std::size_t row, std::size_t column) const;
    // The value of a number cell, for the plots and the statistics.
    std::uint8_t cellByte(std::size_t row, std::size_t column) const;
    // Changed and not yet written.
    bool marked(std::size_t row, std::size_t column) const;
    bool rowMarked(std::size_t row) const;

    // Stores a cell's new text; nothing when it was taken, or the sentence that says why it
    // was not ("\"A.MONS\", Health: \"3x\" is not a whole number from 0 to 255."), the cell
    // then as it was.
    std::optional<std::string> setCell(std::size_t row, std::size_t column, const std::string& text);
    // The number of files with values that Apply has not written.
    std::size_t unappliedFiles() const;

    // Sorts the rows by a column (nothing: by file name), keeping each edit with its file.
    void sortBy(std::optional<std::size_t> column, bool descending = false);
    std::optional<std::size_t> sortColumn() const { return sortColumn_; }
    bool sortDescending() const { return descending_; }
    // Keeps the rows whose file name or any shown cell holds the text, UTF-8 (letter case
    // aside); an empty text keeps every row. A text that begins with "=", or one that reads
    // as an expression naming a number column with a comparison (< > == != <= >=) or and/or
    // in it, is an expression over the row's number fields instead (exchange/Expression.h):
    // the rows kept are those where it is not 0. An "=" text that is no expression keeps
    // every row, and filterProblem() says why.
    void setFilter(std::string text);
    const std::string& filter() const { return filter_; }
    bool filterIsExpression() const { return filterExpression_ != nullptr; }
    const std::string& filterProblem() const { return filterProblem_; }

    // What an Apply, an Undo Apply or a Redo Apply came to.
    struct Outcome {
        std::size_t written = 0;             // files written
        std::size_t cancelled = 0;           // files the user chose not to write
        std::size_t reloaded = 0;            // files whose record was read again instead
        std::vector<std::string> failures;   // a sentence for each file that failed, naming it
        std::vector<std::string> warnings;   // written, but the flush or the close failed
        bool asked = false;                  // the user cancelled before anything was written
        // What the recovery of a batch in the folder that did not finish did first.
        std::vector<std::string> recovered;
        // The batch could not begin (the folder's lock, that recovery, the journal): why; then
        // nothing was written and every value is kept.
        std::string stopped;
    };
    // When a batch of writes in the folder did not finish, asks whether to put back the files
    // it changed, and on yes does (WindowJournal.h): the sentences that say what came of it,
    // nothing when nothing was done. The window asks when it opens the folder, before the read.
    std::vector<std::string> offerRecovery(const Asker& ask);
    Outcome apply(const Asker& ask);
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    Outcome undoApply(const Asker& ask);
    Outcome redoApply(const Asker& ask);

    // The table as tavo-record's table writes it (every file in the order of the names, the
    // opaque fields while they are shown), with the values the cells show.
    std::string exportTable() const;
    // Reads a table as apply-table does, with the same checks of every cell; its File cells
    // name files of this table by their names. Any fault takes nothing; otherwise each cell
    // that differs becomes an edit, marked until written. `tableName` names the table in the
    // messages, as documentName does.
    struct ImportResult {
        std::vector<std::string> faults;  // one sentence each, at most the first hundred
        std::size_t moreFaults = 0;
        std::size_t filesChanged = 0;
        std::size_t cellsChanged = 0;
        explicit operator bool() const { return faults.empty(); }
    };
    ImportResult importTable(exchange::ByteReader& source, const std::string& tableName);

    // The text that a field column (not File) would show for another record of the kind, as
    // cell() shows the row's: to set a cell to another record's value, a base's.
    std::string cellOf(const RecordImage& image, std::size_t column) const { return cellText(image, field(column)); }
    // --- many cells at once: Set Cells, Paste, Fill ----------------------------------------
    struct CellText {
        std::size_t row = 0, column = 0;
        std::string text;  // UTF-8, as a table's cell
    };
    // What a block of cells came to, or would come to; any fault takes nothing.
    struct Block {
        std::vector<CellText> cells;      // computeCells: the cells with their new texts
        std::vector<std::string> faults;  // one sentence each, naming the cell; the first hundred
        std::size_t moreFaults = 0;
        std::size_t cellsChanged = 0;
        std::size_t filesChanged = 0;
        explicit operator bool() const { return faults.empty(); }
    };
    // Stores every cell's text by the cell's rules (setCell's, a text in UTF-8), or, when any
    // cell is refused, none: the faults name every refused cell.
    Block setCells(std::span<const CellText> cells);
    // Stores a block of tab-separated text (rows ended by line feeds, as spreadsheets copy
    // them, cells in double quotes where they hold a tab, a line end or a quote) with its
    // first cell at the row and column: setCells over its cells. A block that reaches beyond
    // the last row or column is refused whole too.
    Block pasteCells(std::size_t row, std::size_t column, std::string_view block);
    // The cells of these rows and columns as such a block, each cell's text as it shows it
    // (a text in UTF-8, a number in decimal, a file's name).
    std::string copyCells(std::span<const std::size_t> rows, std::span<const std::size_t> columns) const;
    // Fill Down: each column's cell in the first of the rows stored into the same column of
    // the others; Fill Right likewise along each row. As setCells, all or nothing.
    Block fillDown(std::span<const std::size_t> rows, std::span<const std::size_t> columns);
    Block fillRight(std::span<const std::size_t> rows, std::span<const std::size_t> columns);
    // How an expression's value becomes a byte: with `round`, it is rounded to the nearest
    // whole number first (halves away from zero); with `clamp`, a value beyond 0 to 255
    // becomes 0 or 255.
    struct Fitting {
        bool round = false;
        bool clamp = false;
    };
    // The texts that an expression gives the cells, each over its own row's fields as shown;
    // nothing is stored. A cell that is not a number cell, and a value that fitByte refuses
    // after the fitting, is a fault.
    Block computeCells(std::span<const std::pair<std::size_t, std::size_t>> cells, const exchange::Expression& expression,
                       Fitting fitting) const;

private:
    struct Edit;
    struct Record {
        std::string name;
        RecordImage disk;  // the bytes last read from or written to the file
        std::unique_ptr<Edit> edit;
        bool partWritten = false;  // the last write failed part way
    };
    struct Step {
        std::size_t record;
        std::vector<std::uint8_t> before, after;
    };

    const ValueField& field(std::size_t column) const { return *columns_[column - 1]; }
    const RecordImage& shown(const Record& r) const;
    std::size_t fieldIndex(const ValueField& f) const;
    bool keeps(const Record& r) const;
    // setCell's rules: stores a cell's text (single-byte) into `next`, or says why not.
    std::optional<std::string> checkCell(const Record& r, const ValueField& f, const std::string& text,
                                         RecordImage& next) const;
    bool rowBefore(std::size_t a, std::size_t b) const;
    void refreshOrder();
    // Stores the new image of a record, marking the fields that differ from the disk bytes.
    void store(Record& r, const RecordImage& next);
    // The text of a field's cell in that record.
    std::string cellText(const RecordImage& image, const ValueField& f) const;
    // A record's new image for a write, its changes counted from `changesFrom`.
    struct PendingWrite {
        std::size_t record;
        RecordImage image;
        std::vector<std::uint8_t> changesFrom;
    };
    // Writes each image over its record's file by the write policy, `what` its name in the
    // questions: first every file that still holds the record's disk bytes, as one batch
    // through the folder's journal, then each of the others after its question, a batch of
    // its own. Each record then holds what its file holds (written or reloaded), and `outcome`
    // counts what came of it. The reports, in order; none when the batch could not begin.
    std::vector<WriteReport> write(std::span<const PendingWrite> pending, const std::string& what, const Asker& ask,
                                   Outcome& outcome);
    // The record and `outcome` after the report of a write of the record's file.
    void settle(Record& r, WriteReport& report, Outcome& outcome);
    Outcome move(std::vector<std::vector<Step>>& from, std::vector<std::vector<Step>>& to, bool back,
                 const Asker& ask);

    const RecordKind& kind_;
    FileOps& files_;
    std::vector<FieldBinding> bindings_;  // one a value field, in the order of kind_.fields
    std::vector<const ValueField*> columns_;
    bool opaqueShown_ = false;
    std::string folder_;
    // A deque: a row read in while Apply waits on a question moves none that it holds.
    std::deque<Record> records_;
    std::vector<std::size_t> order_;
    std::vector<std::pair<std::string, std::string>> unread_;
    std::optional<std::size_t> sortColumn_;
    bool descending_ = false;
    std::string filter_;
    std::string nameNeedle_;                // filter_ in lower case
    std::optional<std::string> cellNeedle_;  // filter_ as the cells' bytes, in lower case
    std::array<bool, 256> numberHolds_{};    // whether the decimal of each byte holds cellNeedle_
    std::unique_ptr<exchange::Expression> filterExpression_;
    std::string filterProblem_;
    std::vector<std::vector<Step>> undo_, redo_;
};

}  // namespace tavo

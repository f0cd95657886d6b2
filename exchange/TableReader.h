// A table read back, as apply-table and the table window's Import read it: a text in another
// encoding refused at its start, the header row, then each row checked (checkRow) and, once
// the caller has the record that the row is for, checked against it (checkRewrites), with the
// same messages for both. A table ends early at malformed CSV, text beyond its bounds, a cell
// that is not UTF-8, or a source that fails; every other fault is told and the reading goes
// on, so that one pass names them all. What a row's file is and what is done with it is the
// caller's: it tells its own faults of a row (the file cannot be read, a row named it before)
// in the reader's words.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "exchange/Csv.h"
#include "exchange/TableFormat.h"
#include "record/RecordImage.h"
#include "record/RecordKinds.h"

namespace tavo::exchange {

class ByteReader;

class TableReader {
public:
    // Takes each fault of a row, as its sentence, when the reader finds it.
    using Tell = std::function<void(const std::string& sentence)>;

    // Reads `source` as a table of `kind`, which the messages name as `table` (as
    // documentName gives it); `doing` says what the table is read for ("apply": "Cannot
    // apply TABLE: ..."). `pad` as checkRow takes it.
    TableReader(ByteReader& source, const RecordKind& kind, std::string table, std::string_view doing,
                bool pad, Tell tell);

    // The next row that names a file, every cell checked against the table's rules; its
    // faults are told by checkAgainst. Its good cells are for applyRow, and any fault (in
    // row->faults as well) means the table is not to be taken. Nothing at the end of the
    // table, or where it ended early: stopped() then says why. A repeated header row is
    // skipped, and a row that names no file is told and skipped. The row holds until the next
    // call.
    const TableRow* next();

    // Checks the row that next() gave last against `old`, the record that its file holds as
    // read (checkRewrites), and tells each fault of its cells; nullptr where the caller has no
    // record for it (its file cannot be read), whose cells are told as next() checked them.
    // True when the row has no fault. Once for each row; next() tells the faults of a row left
    // unchecked as checkAgainst(nullptr) does.
    bool checkAgainst(const RecordImage* old);

    // Empty while the table is read, and after it was read to its end; otherwise the sentence
    // that says why it ended early: the source's failure() where it failed, else "Cannot
    // DOING TABLE: reason".
    const std::string& stopped() const { return stopped_; }

    // The sentence for a fault that the caller finds in the row next() gave last.
    std::string message(const RowFault& fault) const;
    // The one for a row that names the same file as the row numbered `first`.
    std::string namedBefore(std::size_t first) const;

private:
    bool start();
    void stop(const std::string& why);  // ends the reading early, for `why`

    ByteReader& source_;
    const RecordKind& kind_;
    CsvReader csv_;
    std::string table_;
    std::string cannot_;  // "Cannot apply TABLE: "
    bool pad_;
    Tell tell_;
    std::optional<Columns> columns_;
    CsvRow header_, row_;
    TableRow checked_;
    bool told_ = true;  // the faults of checked_
    std::string stopped_;
    bool ended_ = false;
};

}  // namespace tavo::exchange

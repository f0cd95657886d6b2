// The CSV reader and the table header over any text. The reader gives the rows that a
// reference reader written here from the table rules gives, and stops where it stops; its
// rows keep to the limits, are numbered from 1 on in increasing order (a row spans at least
// one line), none is all empty cells, and their cells, each written back quoted by the CSV
// writer, read again as the same rows. The header reader takes a row exactly when the
// header rule holds: one column "File", every other cell the name of a field of the kind
// and none twice; the columns it gives are those cells' fields in their order. Under a header
// it takes, each later row is checked as apply-table checks it, with --pad and without: a row
// that names a file stores, of each cell without a fault, the bytes that set's assignment of
// that cell stores (of an opaque field's, of its digits after 0x), and nothing else; any other
// row stores nothing.
//
// Input: one byte that sets the limits, then the text. Its low five bits are the most rows
// (0 to 31); the next two choose the kind whose table sets the most cells of a row as
// apply-table sets it, a column for the file and one for each field; the high bit bounds a
// row to 256 bytes.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/Csv.h"
#include "cli/FileAccess.h"
#include "exchange/TableFormat.h"
#include "exchange/FieldValues.h"
#include "fuzz/FuzzSupport.h"
#include "record/RecordImage.h"
#include "record/RecordKinds.h"

namespace {

using namespace tavo;
using namespace tavo::exchange;
using tavo::fuzz::require;

constexpr std::size_t kLongestMessage = 1024;
constexpr std::size_t kShortRow = 256;

void refusedWithMessage(const std::string& why, const std::string& who) {
    require(!why.empty() && tavo::fuzz::printableMessage(why, kLongestMessage), who + " message: " + why);
}

bool blank(const CsvRow& row) {
    return std::ranges::all_of(row.cells, [](const std::string& cell) { return cell.empty(); });
}

// What the rules read from a text: the rows up to the first fault, and whether there is one.
// A byte-order mark at the start is skipped. A row ends at LF (a CR before it is dropped),
// and the last also at the end of the text or at a CR that ends it; a cell ends at a comma.
// A cell that starts with a double quote runs to the next one that is not doubled, line
// ends included, and a line end, a comma or the end must follow; any other cell holds no
// double quote. Rows of empty cells are left out, but counted. More cells in a row, or
// more rows, than the limits allow are a fault. The bound on a row's bytes is not modelled.
struct Rows {
    std::vector<CsvRow> rows;
    bool fault = false;
};

Rows referenceRows(std::string_view text, CsvLimits limits) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    Rows out;
    const auto fault = [&out] {
        out.fault = true;
        return out;
    };
    std::size_t i = 0;
    for (std::size_t number = 1;; ++number) {
        CsvRow row{number, {}};
        for (bool rowEnds = false; !rowEnds;) {
            std::string cell;
            if (i < text.size() && text[i] == '"') {
                for (++i;; ++i) {
                    if (i == text.size()) return fault();
                    if (text[i] != '"') {
                        cell += text[i];
                    } else if (i + 1 < text.size() && text[i + 1] == '"') {
                        cell += text[++i];
                    } else {
                        ++i;
                        break;
                    }
                }
            } else {
                for (; i < text.size() && text[i] != ',' && text[i] != '\n'; ++i) {
                    if (text[i] == '"') return fault();
                    cell += text[i];
                }
                if ((i == text.size() || text[i] == '\n') && cell.ends_with('\r')) cell.pop_back();
            }
            row.cells.push_back(std::move(cell));
            if (row.cells.size() > limits.cells) return fault();
            const std::string_view after = text.substr(i);
            if (after.starts_with(',')) {
                ++i;
                continue;
            }
            rowEnds = true;
            if (after.empty() || after == "\r") {
                i = text.size();
            } else if (after.starts_with('\n') || after.starts_with("\r\n")) {
                i += after.starts_with('\n') ? 1 : 2;
            } else {
                return fault();
            }
        }
        if (!blank(row)) {
            if (out.rows.size() == limits.rows) return fault();
            out.rows.push_back(std::move(row));
        }
        if (i == text.size()) return out;
    }
}

// The rows the reader gives, one row object taken again for each, until it stops; whether it
// stopped at a fault, whose reason must then be said.
Rows readRows(std::string_view text, CsvLimits limits) {
    ByteReader source(ByteReader::InMemory{text});
    CsvReader reader(source, limits);
    Rows out;
    CsvRow row;
    std::string why;
    while (reader.next(row, why)) {
        require(why.empty(), "a row given with a reason: " + why);
        out.rows.push_back(row);
    }
    out.fault = !why.empty();
    if (out.fault) refusedWithMessage(why, "CSV");
    std::string again;
    require(!reader.next(row, again) && again.empty(), "a reader that stopped gives more");
    return out;
}

// The rows within the limits, numbered upwards from 1 on and no further than the text's
// lines reach, none all empty.
void rowsAreSound(const std::vector<CsvRow>& rows, CsvLimits limits, std::size_t lines) {
    require(rows.size() <= limits.rows, "more rows than the limit");
    std::size_t last = 0;
    for (const CsvRow& row : rows) {
        const std::string which = "row " + std::to_string(row.number);
        require(row.number > last, which + " after row " + std::to_string(last));
        last = row.number;
        require(row.number <= lines, which + " of a text of fewer lines");
        require(!row.cells.empty() && row.cells.size() <= limits.cells,
                which + " has " + std::to_string(row.cells.size()) + " cells");
        std::size_t bytes = row.cells.size() - 1;  // the commas
        for (const std::string& cell : row.cells) bytes += cell.size();
        require(bytes <= limits.rowBytes, which + " is longer than the limit");
        require(!blank(row), which + " of empty cells is kept");
    }
}

// Every cell written back in quotes, a row a line, reads again as the same cells, the rows
// now numbered 1, 2, 3 ... as nothing blank stands between them.
void rowsSurviveWriting(const std::vector<CsvRow>& rows, CsvLimits limits) {
    std::string text;
    for (const CsvRow& row : rows) {
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            if (c > 0) text += ',';
            appendCsvCell(text, row.cells[c], true);
        }
        text += "\r\n";
    }
    limits.rowBytes = CsvLimits{}.rowBytes;  // quotes make a row longer than it was read
    const Rows again = readRows(text, limits);
    require(!again.fault && again.rows.size() == rows.size(), "rows written back read as other rows");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        require(again.rows[r].number == r + 1, "rows written back are numbered with a gap");
        require(again.rows[r].cells == rows[r].cells,
                "row " + std::to_string(rows[r].number) + " written back reads as other cells");
    }
}

// readHeader against the rule of a table's header row.
void headerFollowsTheRule(const RecordKind& kind, const CsvRow& row) {
    std::optional<std::size_t> file;
    std::vector<const ValueField*> fields;
    bool sound = true;
    for (std::size_t c = 0; c < row.cells.size() && sound; ++c) {
        const std::string& cell = row.cells[c];
        if (cell == "File") {
            sound = !file;
            file = c;
            fields.push_back(nullptr);
            continue;
        }
        const auto named = std::ranges::find(kind.fields, cell, &ValueField::name);
        sound = named != kind.fields.end() && std::ranges::find(fields, &*named) == fields.end();
        if (sound) fields.push_back(&*named);
    }
    sound = sound && file;

    std::string why;
    const std::optional<Columns> columns = readHeader(kind, row, why);
    const std::string who = std::string(kind.name) + " header of row " + std::to_string(row.number);
    require(columns.has_value() == sound, who + (columns ? " taken against the rule" : " refused: " + why));
    if (!columns) return refusedWithMessage(why, who);
    require(columns->file == *file, who + ": the File column is elsewhere");
    require(columns->fields == fields, who + ": the columns hold other fields");
}

// checkRow and applyRow against set's assignment, for each row under the first as header.
void rowsStoreWhatSetStores(const RecordKind& kind, const std::vector<CsvRow>& rows) {
    std::string why;
    const std::optional<Columns> columns = rows.empty() ? std::nullopt : readHeader(kind, rows.front(), why);
    if (!columns) return;
    RecordImage before(*kind.layout);
    std::vector<std::uint8_t> pattern(kind.layout->size);
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>(i * 7 + 3);
    before.replaceBytes(pattern);
    exchange::TableRow checked;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        for (const bool pad : {false, true}) {
            const std::string who = std::string(kind.name) + " row " + std::to_string(rows[r].number) +
                                    (pad ? " with --pad" : "");
            exchange::checkRow(*columns, rows.front(), rows[r], pad, checked);
            RecordImage expected = before;
            std::vector<std::uint8_t> mask(kind.layout->size, 0);
            if (checked.outcome == exchange::TableRow::Cells) {
                for (std::size_t c = 0; c < columns->fields.size(); ++c) {
                    const ValueField* field = columns->fields[c];
                    if (!field || std::ranges::any_of(checked.faults, [&](const exchange::RowFault& f) {
                            return f.column == field->name;
                        }))
                        continue;
                    std::string refused;
                    const std::string_view cell = rows[r].cells[c];
                    const std::optional<exchange::Assignment> store = exchange::Assignment::make(
                        field->ref, field->kind() == ValueKind::Opaque ? exchange::opaqueDigits(cell) : cell, refused);
                    require(store.has_value(), who + ": a cell taken that set refuses: " + refused);
                    store->applyTo(expected);
                    std::fill_n(mask.begin() + static_cast<std::ptrdiff_t>(field->ref.offset()), field->ref.width(),
                                std::uint8_t{0xFF});
                }
            }
            for (const exchange::RowFault& fault : checked.faults) refusedWithMessage(fault.reason, who);
            RecordImage applied = before;
            exchange::applyRow(checked, applied);
            require(applied == expected, who + " stores other bytes than set would");
            require(checked.mask == mask, who + ": its mask is not the bytes of its good cells");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const RecordKind& cellsOf = tavo::fuzz::kindOf((data[0] >> 5) & 3);
    CsvLimits limits{.rows = data[0] & 0x1Fu, .cells = cellsOf.fields.size() + 1};
    if (data[0] & 0x80) limits.rowBytes = kShortRow;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    const Rows read = readRows(text, limits);
    const Rows expected = referenceRows(text, limits);
    rowsAreSound(read.rows, limits, 1 + static_cast<std::size_t>(std::ranges::count(text, '\n')));
    const auto same = [](const CsvRow& a, const CsvRow& b) {
        return a.number == b.number && a.cells == b.cells;
    };
    require(read.rows.size() <= expected.rows.size() &&
                std::equal(read.rows.begin(), read.rows.end(), expected.rows.begin(), same),
            "the reader gives other rows than the rules");
    // A row too long for the short bound ends the rows early, with a fault of its own.
    if (limits.rowBytes != kShortRow || !read.fault)
        require(read.fault == expected.fault && read.rows.size() == expected.rows.size(),
                read.fault ? "a sound table refused" : "the reader stops early or reads past a fault");
    rowsSurviveWriting(read.rows, limits);
    for (const RecordKind& kind : recordKinds()) {
        for (const CsvRow& row : read.rows) headerFollowsTheRule(kind, row);
        rowsStoreWhatSetStores(kind, read.rows);
    }
    return 0;
}

#include "exchange/TableFormat.h"

#include <algorithm>
#include <span>

#include "exchange/Encoding.h"
#include "record/CharMap.h"
#include "record/FileOps.h"
#include "record/Notation.h"
#include "record/Utf8.h"

namespace tavo::exchange {
namespace {

// One cell and the comma before it, written in place: the room is what a field can take,
// as for show.
void appendCell(std::string& row, const RecordImage& image, const ValueField& field) {
    const std::span<const std::uint8_t> bytes = valueBytes(image, field);
    const std::size_t start = row.size();
    row.resize(start + shownValueRoom(field) + 1);
    char* at = row.data() + start;
    *at++ = ',';
    if (field.opaque) {
        at = putSpelled(at, kSpellings.hex, bytes);
    } else if (field.ref.kind() == FieldKind::Byte) {
        at = putSpelled(at, kSpellings.decimal, bytes);
    } else {
        // A quoted cell as appendCsvCell writes it: each quote doubled, nothing else changed.
        *at++ = '"';
        at = putMappedEscaped(at, bytes, '"', '"', '"');
        *at++ = '"';
    }
    row.resize(static_cast<std::size_t>(at - row.data()));
}

// A spreadsheet that took a text column for numbers, dates or formulas gives back cells of
// another width ("0012" as "12", "1E3 " as "1000"), and pandas gives an empty cell for "#N/A";
// table never writes either. The reason a text cell is refused, or nothing; `bytes` is the
// cell through the character map (fromUtf8), nothing when it cannot be.
std::optional<std::string> bentText(const ValueField& field, std::string_view cell,
                                    const std::optional<std::string>& bytes, bool pad) {
    if (!bytes || bytes->size() > field.ref.width()) return std::nullopt;  // Assignment names these
    if (!bytes->empty() && (bytes->size() == field.ref.width() || pad)) return std::nullopt;
    const std::string width = std::to_string(field.ref.width());
    const std::string hint = " (a spreadsheet may have read the column as numbers, dates or formulas: import "
                             "text columns as Text";
    if (bytes->empty())
        return "an empty text cell; table writes every text as wide as its field, " + width +
               " characters" + hint + "; write spaces to clear a field).";
    return inQuotes(cell) + " has " + std::to_string(bytes->size()) + " characters; the field holds exactly " +
           width + hint + ", or give --pad to fill a shorter text with spaces).";
}

// ASCII is UTF-8: most cells (numbers, hexadecimal) need no decoding to tell.
bool isAscii(std::string_view text) {
    unsigned char any = 0;
    for (const char c : text) any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// Whether a column holds texts that go through the character map, as bentText judges them.
bool isTextColumn(const ValueField& field) {
    return !field.opaque && field.ref.kind() == FieldKind::FixedText;
}

}  // namespace

void appendTableHeader(std::string& out, const RecordKind& kind, bool all) {
    out += kFileColumn;
    for (const ValueField& field : kind.fields) {
        if (field.opaque && !all) continue;
        out += ',';
        out += field.name;
    }
    out += "\r\n";
}

void appendTableRow(std::string& out, const std::string& path, const RecordKind& kind,
                    const RecordImage& image, bool all) {
    // A spreadsheet takes a cell that begins with one of these for a formula and runs it,
    // quoted or not; "./" in front names the same file and keeps it a text.
    const bool formula = !path.empty() && std::string_view("=+-@").find(path.front()) != std::string_view::npos;
    appendCsvCell(out, formula ? "./" + path : path);
    for (const ValueField& field : kind.fields)
        if (!field.opaque || all) appendCell(out, image, field);
    out += "\r\n";
}

std::optional<Columns> readHeader(const RecordKind& kind, const CsvRow& header, std::string& why) {
    Columns columns;
    std::optional<std::size_t> file;
    for (std::size_t c = 0; c < header.cells.size(); ++c) {
        const std::string& name = header.cells[c];
        const std::string where =
            "row " + std::to_string(header.number) + ", column " + std::to_string(c + 1);
        const auto repeated = [&](std::size_t earlier) {
            why = where + ": " + inQuotes(name) + " is already column " + std::to_string(earlier + 1) + ".";
        };
        if (name == kFileColumn) {
            if (file) return repeated(*file), std::nullopt;
            file = c;
            columns.fields.push_back(nullptr);
            continue;
        }
        const ValueField* field = findField(kind, name);
        if (!field) {
            why = where + ": a " + std::string(kind.title) + " record has no field " + inQuotes(name) + ".";
            return std::nullopt;
        }
        for (std::size_t earlier = 0; earlier < c; ++earlier)
            if (columns.fields[earlier] == field) return repeated(earlier), std::nullopt;
        columns.fields.push_back(field);
    }
    if (!file) {
        why = "the header row has no column " + inQuotes(kFileColumn) + " naming the file of each row.";
        return std::nullopt;
    }
    columns.file = *file;
    columns.covered.assign(kind.layout->size, 0);
    for (const ValueField* field : columns.fields) {
        Columns::Place& place = columns.places.emplace_back();
        if (!field) continue;
        place.holds = field->opaque                           ? Columns::Place::Hex
                      : field->ref.kind() == FieldKind::Byte ? Columns::Place::Byte
                                                             : Columns::Place::Text;
        place.offset = static_cast<std::uint32_t>(field->ref.offset());
        place.width = static_cast<std::uint32_t>(field->ref.width());
        std::fill_n(columns.covered.begin() + place.offset, place.width, std::uint8_t{0xFF});
    }
    return columns;
}

CsvLimits tableLimits(const RecordKind& kind) {
    return {.rows = kMaxTableRows, .cells = kind.fields.size() + 1};
}

std::string faultMessage(std::string_view table, std::size_t row, const RowFault& fault) {
    std::string where = std::string(table) + ", row " + std::to_string(row);
    if (!fault.column.empty()) where += ", column " + fault.column;
    if (!fault.file.empty()) where += " (" + inQuotes(fault.file) + ")";
    return where + ": " + fault.reason;
}

TableRow checkRow(const Columns& columns, const CsvRow& header, const CsvRow& row, bool pad) {
    TableRow out;
    checkRow(columns, header, row, pad, out);
    return out;
}

namespace {

bool sameCells(std::span<const std::string_view> cells, const CsvRow& header) {
    return std::ranges::equal(cells, header.cells);
}

// Every check of a row, each fault with its message, the good cells as `stores`.
void checkCells(const Columns& columns, const CsvRow& header, std::size_t number,
                std::span<const std::string_view> cells, bool pad, TableRow& out) {
    out.outcome = TableRow::Cells;
    out.inValues = false;
    out.path.clear();
    out.stores.clear();
    out.faults.clear();
    out.notUtf8.clear();
    const auto noFile = [&](std::string column, std::string reason) {
        out.outcome = TableRow::NoFile;
        out.faults.push_back({std::move(column), {}, std::move(reason)});
    };
    if (sameCells(cells, header)) {
        out.outcome = TableRow::HeaderAgain;
        return;
    }
    const std::size_t width = columns.fields.size();
    if (cells.size() != width)
        return noFile({}, "it has " + std::to_string(cells.size()) + " cells; the header row has " +
                              std::to_string(width) + ".");
    out.path = cells[columns.file];
    if (out.path.empty()) return noFile(std::string(kFileColumn), "the cell names no file.");
    if (holdsNul(out.path))
        return noFile(std::string(kFileColumn), "the cell names no file: it holds a NUL character.");
    // Every cell of the row is checked, whether or not its file can be read.
    for (std::size_t c = 0; c < width; ++c) {
        if (columns.fields[c] && !isAscii(cells[c]) && !isUtf8(cells[c])) {
            out.outcome = TableRow::NotUtf8;
            out.notUtf8 = notUtf8("row " + std::to_string(number) + ", column " + columns.fields[c]->name);
            return;
        }
    }
    out.stores.reserve(width);
    for (std::size_t c = 0; c < width; ++c) {
        const ValueField* field = columns.fields[c];
        if (!field) continue;
        const std::string_view cell = cells[c];
        std::string reason;
        std::optional<Assignment> store;
        if (isTextColumn(*field)) {
            // The cell goes through the character map once, for both checks.
            std::optional<std::string> bytes = mappedFromUtf8(cell);
            if (std::optional<std::string> bent = bentText(*field, cell, bytes, pad)) {
                out.faults.push_back({field->name, out.path, std::move(*bent)});
                continue;
            }
            store = Assignment::makeText(field->ref, cell, std::move(bytes), reason);
        } else if (!field->opaque && field->ref.kind() == FieldKind::Byte) {
            store = Assignment::makeByte(field->ref, cell, reason);
        } else {
            store = Assignment::make(field->ref, cell, reason);
        }
        if (store) {
            out.stores.push_back(std::move(*store));
            continue;
        }
        // The reason starts with the field's name, which the message already gives.
        std::string_view because = reason;
        if (because.starts_with(field->name) && because.substr(field->name.size()).starts_with(": "))
            because.remove_prefix(field->name.size() + 2);
        out.faults.push_back({field->name, out.path, std::string(because)});
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bytes of each field cell, straight into `values` at the field's place, for a row whose
// every cell its field takes as checkCells takes it, and stores it as Assignment would; false
// at the first cell that is not so simple, which checkCells then judges.
bool valuesOfCells(const Columns& columns, std::span<const std::string_view> cells, bool pad,
                   std::span<std::uint8_t> values) {
    const Columns::Place* const places = columns.places.data();
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const Columns::Place place = places[c];
        const std::string_view cell = cells[c];
        const std::size_t width = place.width;
        std::uint8_t* const at = values.data() + place.offset;
        switch (place.holds) {
        case Columns::Place::File: break;
        case Columns::Place::Byte: {
            // Mostly one to three digits; parseByte itself reads any other cell.
            unsigned number = 0;
            if (cell.empty() || cell.size() > 3) {
                const std::optional<std::uint8_t> parsed = parseByte(cell);
                if (!parsed) return false;
                number = *parsed;
            } else {
                for (const char d : cell) {
                    if (d < '0' || d > '9') return false;
                    number = number * 10 + static_cast<unsigned>(d - '0');
                }
                if (number > 255) return false;
            }
            *at = static_cast<std::uint8_t>(number);
            break;
        }
        case Columns::Place::Text: {
            // As wide as the field, or with `pad` narrower but not empty, filled with spaces.
            const std::optional<std::size_t> count = mapFromUtf8(cell, reinterpret_cast<char*>(at), width);
            if (!count || *count == 0 || (*count < width && !pad)) return false;
            std::fill(at + *count, at + width, std::uint8_t{' '});
            break;
        }
        case Columns::Place::Hex: {
            // Exactly two hexadecimal digits a byte, as fromHex takes them.
            if (cell.size() != 2 * width) return false;
            int bad = 0;
            for (std::size_t i = 0; i < width; ++i) {
                const int high = hexValue(cell[2 * i]), low = hexValue(cell[2 * i + 1]);
                bad |= high | low;
                at[i] = static_cast<std::uint8_t>(high * 16 + low);
            }
            if (bad < 0) return false;
            break;
        }
        }
    }
    return true;
}

}  // namespace

void checkRow(const Columns& columns, const CsvRow& header, const CsvRow& row, bool pad, TableRow& out) {
    static thread_local std::vector<std::string_view> cells;
    cells.assign(row.cells.begin(), row.cells.end());
    checkCells(columns, header, row.number, cells, pad, out);
}

void checkRow(const Columns& columns, const CsvRow& header, const CsvCells& row, bool pad, TableRow& out) {
    const std::span<const std::string_view> cells = row.cells;
    if (cells.size() == columns.fields.size() && columns.places.size() == cells.size() &&
        !sameCells(cells, header)) {
        const std::string_view path = cells[columns.file];
        out.values.resize(columns.covered.size());
        const bool named = !path.empty() && path.find('\0') == std::string_view::npos;
        if (named && valuesOfCells(columns, cells, pad, out.values)) {
            out.outcome = TableRow::Cells;
            out.path.assign(path);
            out.stores.clear();
            out.faults.clear();
            out.notUtf8.clear();
            out.inValues = true;
            return;
        }
    }
    checkCells(columns, header, row.number, cells, pad, out);
}

void applyRow(const Columns& columns, const TableRow& row, RecordImage& image) {
    if (!row.inValues) {
        for (const Assignment& store : row.stores) store.applyTo(image);
        return;
    }
    // The record's bytes with the covered ones replaced, stored in one piece: a byte at a
    // time through the mask, which the compiler does many bytes at a time.
    const std::span<const std::uint8_t> bytes = image.bytes();
    if (bytes.size() != columns.covered.size() || row.values.size() != bytes.size()) {
        // Not a record of the columns' kind: each field is stored on its own, as it can be.
        const std::span<const std::uint8_t> values = row.values;
        for (const ValueField* field : columns.fields)
            if (field && field->ref.offset() + field->ref.width() <= values.size())
                image.writeFieldBytes(field->ref, values.subspan(field->ref.offset(), field->ref.width()));
        return;
    }
    constexpr std::size_t kRoom = 1024;  // more than any record
    std::uint8_t local[kRoom];
    std::vector<std::uint8_t> large;
    std::uint8_t* const out = bytes.size() <= kRoom ? local : (large.resize(bytes.size()), large.data());
    const std::uint8_t* const file = bytes.data();
    const std::uint8_t* const mask = columns.covered.data();
    const std::uint8_t* const values = row.values.data();
    for (std::size_t i = 0; i < bytes.size(); ++i)
        out[i] = static_cast<std::uint8_t>((file[i] & ~mask[i]) | (values[i] & mask[i]));
    image.replaceBytes(std::span<const std::uint8_t>(out, bytes.size()));
}

}  // namespace tavo::exchange

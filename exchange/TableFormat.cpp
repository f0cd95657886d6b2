#include "exchange/TableFormat.h"

#include <algorithm>
#include <span>
#include <stdexcept>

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

// Why a cell that its field does not take is refused: as bentText says, or as set's
// Assignment says, whose decoders (fromHex, parseByte, the character map) checkRow uses too;
// without the field's name, which the message gives already.
std::string refusal(const ValueField& field, std::string_view cell, bool pad) {
    std::string why;
    if (isTextColumn(field)) {
        std::optional<std::string> bytes = mappedFromUtf8(cell);
        if (std::optional<std::string> bent = bentText(field, cell, bytes, pad)) return std::move(*bent);
        Assignment::makeText(field.ref, cell, std::move(bytes), why);
    } else {
        Assignment::make(field.ref, cell, why);
    }
    if (const std::string named = field.name + ": "; why.starts_with(named)) why.erase(0, named.size());
    return why;
}

// The bytes of a cell, straight into its field's place at `at`: true when its field takes it.
// No string is made for a text or a number; fromHex makes the bytes of an opaque field's
// cell, which only a table of every field holds.
bool cellBytes(const Columns::Place& place, std::string_view cell, bool pad, std::uint8_t* at) {
    switch (place.holds) {
    case Columns::Place::File:
        return true;
    case Columns::Place::Byte: {
        const std::optional<std::uint8_t> number = parseByte(cell);
        if (number) *at = *number;
        return number.has_value();
    }
    case Columns::Place::Text: {
        // As wide as the field, or with `pad` narrower but not empty, filled with spaces.
        const std::optional<std::size_t> count = mapFromUtf8(cell, reinterpret_cast<char*>(at), place.width);
        if (!count || *count == 0 || (*count < place.width && !pad)) return false;
        std::fill(at + *count, at + place.width, std::uint8_t{' '});
        return true;
    }
    case Columns::Place::Hex: {
        // Exactly two hexadecimal digits a byte.
        if (cell.size() != 2 * std::size_t{place.width}) return false;
        const std::optional<std::vector<std::uint8_t>> bytes = fromHex(cell);
        if (bytes) std::copy(bytes->begin(), bytes->end(), at);
        return bytes.has_value();
    }
    }
    return false;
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
    columns.recordSize = kind.layout->size;
    for (const ValueField* field : columns.fields) {
        Columns::Place& place = columns.places.emplace_back();
        if (!field) continue;
        place.holds = field->opaque                           ? Columns::Place::Hex
                      : field->ref.kind() == FieldKind::Byte ? Columns::Place::Byte
                                                             : Columns::Place::Text;
        place.offset = static_cast<std::uint32_t>(field->ref.offset());
        place.width = static_cast<std::uint32_t>(field->ref.width());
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

void checkRow(const Columns& columns, const CsvRow& header, const CsvRow& row, bool pad, TableRow& out) {
    out.outcome = TableRow::Cells;
    out.number = row.number;
    out.path.clear();
    out.values.assign(columns.recordSize, 0);
    out.mask.assign(columns.recordSize, 0);
    out.faults.clear();
    out.notUtf8.clear();
    const auto noFile = [&](std::string column, std::string reason) {
        out.outcome = TableRow::NoFile;
        out.faults.push_back({std::move(column), {}, std::move(reason)});
    };
    const std::vector<std::string>& cells = row.cells;
    if (cells == header.cells) {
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
            out.notUtf8 = notUtf8("row " + std::to_string(row.number) + ", column " + columns.fields[c]->name);
            return;
        }
    }
    for (std::size_t c = 0; c < width; ++c) {
        const ValueField* field = columns.fields[c];
        if (!field) continue;
        const Columns::Place place = columns.places[c];
        std::uint8_t* const at = out.values.data() + place.offset;
        if (cellBytes(place, cells[c], pad, at)) {
            std::fill_n(out.mask.begin() + place.offset, place.width, std::uint8_t{0xFF});
            continue;
        }
        std::fill_n(at, place.width, std::uint8_t{0});
        out.faults.push_back({field->name, out.path, refusal(*field, cells[c], pad)});
    }
}

void applyRow(const TableRow& row, RecordImage& image) {
    const std::span<const std::uint8_t> bytes = image.bytes();
    if (row.values.size() != bytes.size() || row.mask.size() != bytes.size())
        throw std::invalid_argument("a table row checked for a record of another size");
    // The record's bytes with the row's laid over them, stored in one piece: a byte at a time
    // through the mask, which the compiler does many bytes at a time.
    constexpr std::size_t kRoom = 1024;  // more than any record
    std::uint8_t local[kRoom];
    std::vector<std::uint8_t> large;
    std::uint8_t* const out = bytes.size() <= kRoom ? local : (large.resize(bytes.size()), large.data());
    const std::uint8_t* const file = bytes.data();
    const std::uint8_t* const mask = row.mask.data();
    const std::uint8_t* const values = row.values.data();
    for (std::size_t i = 0; i < bytes.size(); ++i)
        out[i] = static_cast<std::uint8_t>((file[i] & ~mask[i]) | (values[i] & mask[i]));
    image.replaceBytes(std::span<const std::uint8_t>(out, bytes.size()));
}

}  // namespace tavo::exchange

#include "cli/TableFormat.h"

#include "cli/FieldValues.h"
#include "record/Notation.h"

namespace tavo::cli {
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
    return columns;
}

}  // namespace tavo::cli

#include "exchange/TableFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <regex>
#include <span>
#include <stdexcept>

#include "exchange/Encoding.h"
#include "record/CharMap.h"
#include "record/FileOps.h"
#include "record/Notation.h"
#include "record/Utf8.h"

namespace tavo::exchange {
namespace {

// What spreadsheets make of a cell. LibreOffice Calc, Excel and pandas read a column of
// cells as numbers, truth values, dates and formulas unless told to import it as Text, and
// save each value as they show it: "1E3 " comes back as "1000" or "1.00E+03", "0070" as
// "70", "true" as "TRUE", "=1E3" as "1000", "1/2 " as "01/02/27", the hexadecimal 725082e2
// as 72508200; pandas leaves "#N/A" empty; a text saved in Windows-1252 has ? for each
// character that the code page lacks. A cell that holds such a rewrite of the record's own
// text is refused, for it would pass as an edit.

constexpr std::string_view kAsText =
    "import the columns as Text (LibreOffice Calc, Excel: the column type Text; pandas: read_csv with dtype=str, "
    "keep_default_na=False)";
// For a cell that a spreadsheet may have rewritten, where the record does not tell.
constexpr std::string_view kMayBeBent = "a spreadsheet may have read the column as numbers, dates or formulas: ";

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A number as a spreadsheet reads and writes one: a sign, a dollar, digits (in groups of
// three between commas, or not), a decimal point and digits, an exponent, a percent sign.
// Its value, and the unit of its last digit as written: how far a display may have rounded
// the value it shows.
struct Number {
    double value = 0;
    double unit = 1;
};

std::optional<Number> readNumber(std::string_view text) {
    std::size_t i = 0;
    const auto at = [&](char c) { return i < text.size() && text[i] == c; };
    std::string plain;
    if (at('+') || at('-')) plain += text[i++] == '-' ? "-" : "";
    if (at('$')) ++i;
    std::size_t run = 0, digits = 0;
    bool grouped = false;
    for (; i < text.size(); ++i) {
        if (isDigit(text[i])) {
            plain += text[i];
            ++run, ++digits;
        } else if (text[i] == ',' && run > 0 && run <= 3 && (!grouped || run == 3)) {
            grouped = true;
            run = 0;
        } else {
            break;
        }
    }
    if (grouped && run != 3) return std::nullopt;
    int fraction = 0;
    if (at('.')) {
        plain += text[i++];
        for (; i < text.size() && isDigit(text[i]); ++i, ++fraction, ++digits) plain += text[i];
    }
    if (digits == 0) return std::nullopt;
    long exponent = 0;
    if (at('e') || at('E')) {
        ++i;
        const bool negative = at('-');
        if (at('+') || at('-')) ++i;
        const std::size_t from = i;
        for (; i < text.size() && isDigit(text[i]); ++i) exponent = std::min(exponent * 10 + (text[i] - '0'), 100000L);
        if (i == from) return std::nullopt;
        if (negative) exponent = -exponent;
    }
    if (at('%')) exponent -= 2, ++i;
    if (i != text.size()) return std::nullopt;
    plain += "e" + std::to_string(exponent);
    Number number;
    const auto [end, fault] = std::from_chars(plain.data(), plain.data() + plain.size(), number.value);
    if (fault == std::errc::result_out_of_range) number.value = exponent > 0 ? HUGE_VAL : 0.0;
    number.unit = std::pow(10.0, static_cast<double>(exponent - fraction));
    return number;
}

// Whether `shown` is how a spreadsheet may show `read`: the same value, to the last digit it
// shows, or to the 15 digits that a spreadsheet keeps.
bool sameNumber(const Number& read, const Number& shown) {
    if (std::isinf(read.value)) return std::abs(shown.value) >= 1e308;
    const double off = std::abs(read.value - shown.value);
    return off <= shown.unit / 2 * (1 + 1e-9) || off <= 1e-14 * std::abs(read.value);
}

std::optional<bool> readTruth(std::string_view text) {
    const auto is = [text](std::string_view word) {
        return text.size() == word.size() && std::ranges::equal(text, word, [](char c, char w) {
                   return std::tolower(static_cast<unsigned char>(c)) == w;
               });
    };
    if (is("true")) return true;
    if (is("false")) return false;
    return std::nullopt;
}

// The texts that pandas' read_csv takes for a missing value, and writes back as an empty cell.
bool pandasMissing(std::string_view text) {
    constexpr std::string_view kMissing[] = {"#N/A", "#N/A N/A", "#NA", "-1.#IND", "-1.#QNAN", "-NaN", "-nan",
                                             "1.#IND", "1.#QNAN", "<NA>", "N/A", "NA", "NULL", "NaN", "n/a",
                                             "nan", "null"};
    return std::ranges::find(kMissing, text) != std::end(kMissing);
}

// An error value that a formula gives: #NAME?, #VALUE!, #N/A, Err:502.
bool formulaError(std::string_view text) {
    return (text.starts_with('#') && (text.ends_with('!') || text.ends_with('?') || text == "#N/A")) ||
           text.starts_with("Err:");
}

// A date or a time as spreadsheets read and write them: 1/2, 1-2-2027, 01.02.27, 2-Jan,
// Jan 2, 2027, 12:30, 12:30:00 PM, and a date with a time.
bool readsAsDate(std::string_view text) {
    if (std::ranges::none_of(text, isDigit)) return false;  // most codes, told without a pattern
    // Every form below has one of these between its parts: plain numbers are told without one.
    if (text.find_first_of("-/.: ") == std::string_view::npos) return false;
    static const std::string clock = R"(\d{1,2}:\d{2}(:\d{2}(\.\d+)?)?( ?[AaPp][Mm])?)";
    static const std::regex date(R"((\d{1,4}([-/])\d{1,2}(\2\d{1,4})?|\d{1,2}\.\d{1,2}\.\d{2,4}|)"
                                 R"(\d{1,2}[- ][A-Za-z]{3,9}([- ]\d{2,4})?|[A-Za-z]{3,9}[- ]\d{1,2}(,? ?\d{2,4})?))"
                                 "( " + clock + ")?");
    static const std::regex time(clock);
    static const std::regex months(R"(.*(jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec).*)", std::regex::icase);
    const std::string t(text);
    if (std::regex_match(t, time)) return true;
    if (!std::regex_match(t, date)) return false;
    return std::ranges::none_of(t, [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }) ||
           std::regex_match(t, months);
}

// The text with each digit made a 9: a date that a spreadsheet rewrote takes another shape.
std::string shape(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (isDigit(c)) c = '9';
    return out;
}

// Whether `now` is the text `was` saved in a code page that lacks some of its characters:
// each of those, a control character or one beyond ASCII in the record, became ?.
bool codePageLoss(std::span<const std::uint8_t> was, std::string_view now) {
    const std::optional<std::string> bytes = fromText(now);
    if (!bytes || bytes->size() != was.size()) return false;
    bool lost = false;
    for (std::size_t i = 0; i < was.size(); ++i) {
        const std::uint8_t b = was[i], n = static_cast<std::uint8_t>((*bytes)[i]);
        if (n == b) continue;
        if (n != '?' || (b >= 0x20 && b < 0x7F)) return false;
        lost = true;
    }
    return lost;
}

// An opaque field's cell as table writes it, at `at` (room for 2 + 2 * bytes.size() and 3
// more, as putSpelled needs): 0x and the hexadecimal. Its end.
char* putOpaque(char* at, std::span<const std::uint8_t> bytes) {
    *at++ = '0';
    *at++ = 'x';
    return putSpelled(at, kSpellings.hex, bytes);
}

// The text that table writes for a field of a record, quotes left out.
std::string tableText(const ValueField& field, std::span<const std::uint8_t> bytes) {
    std::string text(kTextBytesPerByte * bytes.size() + 3, '\0');
    char* at = text.data();
    if (field.kind() == ValueKind::Opaque)
        at = putOpaque(at, bytes);
    else if (field.ref.kind() == FieldKind::Byte)
        at = putSpelled(at, kSpellings.decimal, bytes);
    else
        at = putText(at, bytes);
    text.resize(static_cast<std::size_t>(at - text.data()));
    return text;
}

}  // namespace

std::optional<std::string> spreadsheetRewrite(const ValueField& field, std::span<const std::uint8_t> was,
                                              std::string_view cell) {
    const std::string old = tableText(field, was);
    const auto shown = [cell] { return inQuotes(cell); };
    if (field.kind() == ValueKind::Opaque) {
        if (!readNumber(cell)) return std::nullopt;
        return shown() + " reads as a number: a spreadsheet may have read the field's hexadecimal as one (it reads "
                       "725082e2 as 725082 x 10^2); write 0x before the hexadecimal, as table does (the field holds " +
               old + "), which no spreadsheet reads as a number, or " + std::string(kAsText) + ".";
    }
    const std::string_view text = trimmed(old);
    const auto read = [&](std::string_view as) {
        return shown() + " is the field's " + inQuotes(old) + " read as " + std::string(as) +
               " and written back by a spreadsheet; " + std::string(kAsText) + ".";
    };
    if (cell.empty() && pandasMissing(text))
        return "an empty cell is the field's " + inQuotes(old) + " read as a missing value, as pandas reads it; " +
               std::string(kAsText) + ".";
    if (field.ref.kind() == FieldKind::FixedText && codePageLoss(was, cell))
        return shown() + " is the field's " + inQuotes(old) +
               " saved in a code page that lacks some of its characters, each now a ?; save the table as "
               "UTF-8 (LibreOffice Calc: the character set Unicode (UTF-8); Excel: CSV UTF-8).";
    const std::optional<Number> number = readNumber(cell);
    if (const std::optional<Number> before = readNumber(text); before && number && sameNumber(*before, *number))
        return read("a number");
    const std::optional<bool> truth = readTruth(cell);
    if (const std::optional<bool> before = readTruth(text); before && truth && *before == *truth) return read("a truth value");
    // A formula gives a number, a truth value, an error or nothing; + and - lead a number
    // as well, which is told above.
    const char lead = old.empty() ? '\0' : old.front();
    const bool error = formulaError(cell) || cell.empty();
    if (((lead == '=' || lead == '@') && (number || truth || error)) || ((lead == '+' || lead == '-') && error))
        return shown() + " is what a spreadsheet made of the field's " + inQuotes(old) + " by running it as a formula; " +
               std::string(kAsText) + ".";
    if (readsAsDate(text) && (readsAsDate(trimmed(cell)) || number) && shape(trimmed(cell)) != shape(text))
        return read("a date or time");
    return std::nullopt;
}

namespace {

// One cell and the comma before it, written in place: the room is what a field can take,
// as for show.
void appendCell(std::string& row, const RecordImage& image, const ValueField& field) {
    const std::span<const std::uint8_t> bytes = valueBytes(image, field);
    const std::size_t start = row.size();
    row.resize(start + shownValueRoom(field) + 1);
    char* at = row.data() + start;
    *at++ = ',';
    if (field.kind() == ValueKind::Opaque) {
        at = putOpaque(at, bytes);
    } else if (field.ref.kind() == FieldKind::Byte) {
        at = putSpelled(at, kSpellings.decimal, bytes);
    } else {
        // A quoted cell as appendCsvCell writes it: each quote doubled, nothing else changed.
        *at++ = '"';
        at = putText(at, bytes, true);
        *at++ = '"';
    }
    row.resize(static_cast<std::size_t>(at - row.data()));
}

std::string characters(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " character" : " characters");
}

// A spreadsheet that took a text column for numbers, dates or formulas gives back cells of
// another width ("0012" as "12", "1E3 " as "1000"), and pandas gives an empty cell for "#N/A";
// table never writes either. The reason a text cell is refused, or nothing; `bytes` is the
// cell read in the text notation (fromText), nothing when it cannot be.
std::optional<std::string> bentText(const ValueField& field, std::string_view cell,
                                    const std::optional<std::string>& bytes, bool pad) {
    if (!bytes || bytes->size() > field.ref.width()) return std::nullopt;  // Assignment names these
    if (!bytes->empty() && (bytes->size() == field.ref.width() || pad)) return std::nullopt;
    const std::string width = std::to_string(field.ref.width());
    const std::string hint = " (" + std::string(kMayBeBent) + std::string(kAsText);
    if (bytes->empty())
        return "an empty text cell; table writes every text as wide as its field, " + characters(field.ref.width()) +
               hint + "; write spaces to clear a field).";
    return inQuotes(cell) + " has " + characters(bytes->size()) + "; the field holds exactly " + width + hint +
           ", or give --pad to fill a shorter text with spaces).";
}

// ASCII is UTF-8: most cells (numbers, hexadecimal) need no decoding to tell.
bool isAscii(std::string_view text) {
    unsigned char any = 0;
    for (const char c : text) any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// Whether a column holds texts in the text notation, as bentText judges them.
bool isTextColumn(const ValueField& field) {
    return field.kind() == ValueKind::Text;
}

// Why a cell that its field does not take is refused: as bentText says, or as set's
// Assignment says, whose decoders (fromHex, parseByte, the text notation) checkRow uses too;
// without the field's name, which the message gives already.
std::string refusal(const ValueField& field, std::string_view cell, bool pad) {
    std::string why;
    if (isTextColumn(field)) {
        std::optional<std::string> bytes = fromText(cell);
        if (std::optional<std::string> bent = bentText(field, cell, bytes, pad)) return std::move(*bent);
        const bool longer = bytes && bytes->size() > field.ref.width();
        Assignment::makeText(field.ref, cell, std::move(bytes), why);
        if (longer && (readNumber(cell) || readsAsDate(cell) || formulaError(cell))) {
            why.pop_back();  // its full stop
            why += " (" + std::string(kMayBeBent) + std::string(kAsText) + ").";
        }
    } else if (field.kind() == ValueKind::Opaque) {
        const std::string_view digits = opaqueDigits(cell);
        const std::size_t width = field.ref.width();
        if (digits.size() == 2 * width) return inQuotes(cell) + " holds a character that is not a hexadecimal digit.";
        return inQuotes(cell) + " is not 0x and " + std::to_string(2 * width) + " hexadecimal digits (the field is " +
               std::to_string(width) + (width == 1 ? " byte" : " bytes") + " wide).";
    } else {
        Assignment::makeByte(field.ref, cell, why);
    }
    if (const std::string named = field.name + ": "; why.starts_with(named)) why.erase(0, named.size());
    return why;
}

// The bytes of a cell, straight into its field's place at `at`: true when its field takes it.
// No string is made.
bool cellBytes(const Columns::Place& place, std::string_view cell, bool pad, std::uint8_t* at) {
    if (!place.holds) return true;  // the File column
    switch (*place.holds) {
    case ValueKind::Byte: {
        const std::optional<std::uint8_t> number = parseByte(cell);
        if (number) *at = *number;
        return number.has_value();
    }
    case ValueKind::Text: {
        // As wide as the field, or with `pad` narrower but not empty, filled with spaces.
        const std::optional<std::size_t> count =
            fromText(cell, std::span<char>(reinterpret_cast<char*>(at), place.width));
        if (!count || *count == 0 || (*count < place.width && !pad)) return false;
        std::fill(at + *count, at + place.width, std::uint8_t{' '});
        return true;
    }
    case ValueKind::Opaque:
        // Exactly two hexadecimal digits a byte.
        return fromHex(opaqueDigits(cell), std::span<std::uint8_t>(at, place.width));
    }
    return false;
}

// Why a header cell that names no field of the kind is refused: what a program that saved
// the table may have done, or that the kind has no such field.
std::string unknownColumn(const RecordKind& kind, const CsvRow& header, std::size_t c) {
    const std::string& name = header.cells[c];
    if (name.find_first_of(";\t") != std::string::npos && name.find(kFileColumn) != std::string::npos)
        return inQuotes(name) + " is the whole header: " + otherSeparator(name[name.find_first_of(";\t")]);
    if (name.empty() || name.starts_with("Unnamed: "))
        return (name.empty() ? std::string("a column without a name") : inQuotes(name)) +
               ", as pandas' to_csv writes its index: write the table with to_csv(..., index=False), or delete "
               "the column.";
    if (c + 1 == header.cells.size() && name.ends_with('\r'))
        return inQuotes(name) + " ends with a carriage return: each row ends with CR CR LF, a CR too many, as "
               "Python's csv module writes on Windows to a file opened without newline=''; save the table with rows "
               "ended by CR LF or LF.";
    return "a " + std::string(kind.title) + " record has no field " + inQuotes(name) + ".";
}

}  // namespace

std::string_view opaqueDigits(std::string_view cell) {
    return cell.starts_with("0x") || cell.starts_with("0X") ? cell.substr(2) : cell;
}

void appendTableHeader(std::string& out, const RecordKind& kind, bool all) {
    out += kFileColumn;
    for (const ValueField& field : kind.fields) {
        if (field.kind() == ValueKind::Opaque && !all) continue;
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
        if (field.kind() != ValueKind::Opaque || all) appendCell(out, image, field);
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
            why = where + ": " + unknownColumn(kind, header, c);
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
    columns.mask.assign(columns.recordSize, 0);
    columns.columnOf.assign(columns.recordSize, 0);
    for (std::size_t c = 0; c < columns.fields.size(); ++c) {
        const ValueField* field = columns.fields[c];
        Columns::Place& place = columns.places.emplace_back();
        if (!field) continue;
        place.holds = field->kind();
        place.offset = static_cast<std::uint32_t>(field->ref.offset());
        place.width = static_cast<std::uint32_t>(field->ref.width());
        std::fill_n(columns.mask.begin() + place.offset, place.width, std::uint8_t{0xFF});
        std::fill_n(columns.columnOf.begin() + place.offset, place.width, static_cast<std::uint32_t>(c));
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
        return noFile({}, "it has " + std::to_string(cells.size()) + (cells.size() == 1 ? " cell" : " cells") +
                              "; the header row has " + std::to_string(width) + ".");
    out.path = cells[columns.file];
    if (out.path.empty()) return noFile(std::string(kFileColumn), "the cell names no file.");
    if (holdsNul(out.path))
        return noFile(std::string(kFileColumn), "the cell names no file: it holds a NUL character.");
    // Every cell of the row is checked, whether or not its file can be read. The first cell
    // that is not UTF-8 ends the reading, in place of every fault of the row; a cell that its
    // field takes is UTF-8, so only the others are looked at for it. Each cell that is not
    // taken clears its field from the mask of a row of good cells.
    out.mask = columns.mask;
    for (std::size_t c = 0; c < width; ++c) {
        const ValueField* field = columns.fields[c];
        if (!field) continue;
        const Columns::Place place = columns.places[c];
        std::uint8_t* const at = out.values.data() + place.offset;
        if (cellBytes(place, cells[c], pad, at)) continue;
        std::fill_n(out.mask.begin() + place.offset, place.width, std::uint8_t{0});
        if (!isAscii(cells[c]) && !isUtf8(cells[c])) {
            out.outcome = TableRow::NotUtf8;
            out.values.assign(columns.recordSize, 0);
            out.mask.assign(columns.recordSize, 0);
            out.faults.clear();
            out.notUtf8 = notUtf8("row " + std::to_string(row.number) + ", column " + field->name);
            return;
        }
        std::fill_n(at, place.width, std::uint8_t{0});
        out.faults.push_back({field->name, out.path, refusal(*field, cells[c], pad)});
    }
}

void checkRewrites(const Columns& columns, const CsvRow& row, const RecordImage& old, TableRow& out) {
    if (out.outcome != TableRow::Cells) return;
    const std::span<const std::uint8_t> bytes = old.bytes();
    if (bytes.size() != columns.recordSize)
        throw std::invalid_argument("a table row checked against a record of another size");
    // checkRow gives the faults in the order of the columns; `next` is the first of a later column.
    std::size_t next = 0;
    const auto check = [&](std::size_t c) {
        const ValueField* field = columns.fields[c];
        if (!field) return;
        const bool faulted = next < out.faults.size() && out.faults[next].column == field->name;
        const Columns::Place place = columns.places[c];
        const std::span<const std::uint8_t> was = bytes.subspan(place.offset, place.width);
        // Most cells keep their field as it was: a comparison of bytes tells them.
        if (!faulted && std::memcmp(was.data(), out.values.data() + place.offset, place.width) == 0) return;
        // Nor is a number field's cell of plain digits a rewrite, as spreadsheetRewrite finds
        // the long way: table writes the field's value in plain digits, and other plain digits
        // are another number, an edit.
        if (field->ref.kind() == FieldKind::Byte && !row.cells[c].empty() && std::ranges::all_of(row.cells[c], isDigit)) {
            next += faulted;
            return;
        }
        std::optional<std::string> why = spreadsheetRewrite(*field, was, row.cells[c]);
        if (!why) {
            next += faulted;
        } else if (faulted) {
            out.faults[next++].reason = std::move(*why);
        } else {
            std::fill_n(out.values.begin() + place.offset, place.width, std::uint8_t{0});
            std::fill_n(out.mask.begin() + place.offset, place.width, std::uint8_t{0});
            out.faults.insert(out.faults.begin() + static_cast<std::ptrdiff_t>(next++),
                              {field->name, out.path, std::move(*why)});
        }
    };
    if (!out.faults.empty()) {
        for (std::size_t c = 0; c < columns.fields.size(); ++c) check(c);
        return;
    }
    // Mostly no cell is at fault and few change their field: the columns of the bytes that
    // change are the only ones to look at, found a word at a time, each once, in their order.
    const std::uint8_t* const was = bytes.data();
    const std::uint8_t* const values = out.values.data();
    const std::uint8_t* const mask = out.mask.data();
    std::vector<std::uint32_t> changed;
    const auto note = [&](std::size_t i) {
        if (((was[i] ^ values[i]) & mask[i]) == 0) return;
        if (changed.empty() || changed.back() != columns.columnOf[i]) changed.push_back(columns.columnOf[i]);
    };
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t a, b, m;
        std::memcpy(&a, was + i, 8);
        std::memcpy(&b, values + i, 8);
        std::memcpy(&m, mask + i, 8);
        if (((a ^ b) & m) != 0)
            for (std::size_t k = i; k < i + 8; ++k) note(k);
    }
    for (; i < bytes.size(); ++i) note(i);
    std::ranges::sort(changed);
    for (const std::uint32_t c : changed) check(c);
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

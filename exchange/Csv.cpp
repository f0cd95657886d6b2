#include "exchange/Csv.h"

#include <algorithm>

#include "exchange/ByteReader.h"

namespace tavo::exchange {

void appendCsvCell(std::string& out, std::string_view text, bool quote) {
    quote = quote || text.find_first_of(",\"\r\n") != std::string_view::npos ||
            (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

std::string otherSeparator(char separator) {
    return std::string("the cells are separated by ") + (separator == '\t' ? "tabs" : "semicolons") +
           ", not commas: save the table as CSV with the comma as field delimiter (in LibreOffice Calc and "
           "Excel: Field delimiter or list separator \",\"; in pandas: to_csv with sep=\",\").";
}

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string rowAt(const CsvRow& row) { return "row " + std::to_string(row.number); }

// Where a cell that does not start with a quote ends in `text`: at a comma, a line feed or a
// quote (which is then at fault); npos when none is in it. One pass, byte by byte, where
// find_first_of would search the three bytes for each byte of the text.
std::size_t plainCellEnd(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (const char c = text[i]; c == ',' || c == '\n' || c == '"') return i;
    return std::string_view::npos;
}

}  // namespace

void CsvReader::start() {
    if (started_) return;
    started_ = true;
    const std::size_t mark = kByteOrderMark.size();
    if (source_.peek(mark).starts_with(kByteOrderMark)) source_.take(mark);
}

bool CsvReader::tooMany(std::string& why) {
    if (++kept_ <= limits_.rows) return false;
    why = "it has more than " + std::to_string(limits_.rows) + " rows.";
    ended_ = true;
    return true;
}

bool CsvReader::next(CsvRow& row, std::string& why) {
    start();
    while (!ended_) {
        row.number = number_++;
        if (!readRow(row, why)) {
            ended_ = true;
            return false;
        }
        if (std::ranges::all_of(row.cells, [](const std::string& cell) { return cell.empty(); })) continue;
        return !tooMany(why);
    }
    return false;
}

// Mostly the whole cell and the byte after it lie in the bytes at hand, well within the row's
// bound, and a quoted cell holds no quote: such a cell is taken in one piece, here; false,
// with nothing taken, for any other, which readCell reads piece by piece into the same cell.
inline bool CsvReader::takeWhole(std::string& cell) {
    const std::string_view ready = source_.peek();
    if (ready.empty()) return false;
    const std::size_t room = rowBytes_ >= limits_.rowBytes ? 0 : limits_.rowBytes - rowBytes_;
    if (ready.front() == '"') {
        const std::size_t quote = ready.find('"', 1);
        if (quote == std::string_view::npos || quote + 1 >= ready.size() || ready[quote + 1] == '"' || quote + 1 > room)
            return false;
        cell.assign(ready.data() + 1, quote - 1);
        take(quote + 1);
        return true;
    }
    const std::size_t end = plainCellEnd(ready);
    if (end == std::string_view::npos || ready[end] == '"' || end > room) return false;
    cell.assign(ready.data(), end);
    take(end);
    // A CR before the LF ends the row with it.
    if (ready[end] == '\n' && cell.ends_with('\r')) cell.pop_back();
    return true;
}

// The cells of one row, in the strings of the row before where there are any; the source
// ending with the row ends the table.
bool CsvReader::readRow(CsvRow& row, std::string& why) {
    rowBytes_ = 0;
    std::size_t count = 0;
    for (;;) {
        if (count == row.cells.size()) row.cells.emplace_back();
        if (std::string& cell = row.cells[count]; !takeWhole(cell) && !readCell(cell, row, count, why)) return false;
        if (++count > limits_.cells) {
            why = rowAt(row) + " has more than " + std::to_string(limits_.cells) +
                  " cells, more than any table of this kind.";
            return false;
        }
        const std::string_view after = source_.peek();
        if (after.empty()) {
            ended_ = true;
            break;
        }
        take(1);
        if (after.front() == ',') continue;
        if (after.front() == '\n') break;
        if (after.front() == '\r') {
            const std::string_view next = source_.peek();
            if (next.empty()) {  // the last row, ended by a CR alone
                ended_ = true;
                break;
            }
            if (next.front() == '\n') {
                take(1);
                break;
            }
        }
        why = rowAt(row) + ", cell " + std::to_string(count) + ": text after the closing double quote";
        why += after.front() == ';' || after.front() == '\t' ? "; " + otherSeparator(after.front()) : ".";
        return false;
    }
    if (rowBytes_ > limits_.rowBytes) return tooLong(row, why);
    row.cells.resize(count);
    return true;
}

bool CsvReader::readCell(std::string& cell, const CsvRow& row, std::size_t index, std::string& why) {
    cell.clear();
    // Each piece is cut to what the row may still hold, so that no cell outgrows the bound.
    const auto append = [&](std::string_view ready, std::size_t end) {
        const std::size_t room = rowBytes_ > limits_.rowBytes ? 0 : limits_.rowBytes + 1 - rowBytes_;
        const std::size_t length = std::min({end, ready.size(), room});
        cell.append(ready.data(), length);
        take(length);
        return length;
    };
    if (source_.peek().starts_with('"')) {
        // A quoted cell runs to the quote that is not doubled; it may hold line ends.
        take(1);
        for (;;) {
            const std::string_view ready = source_.peek();
            if (ready.empty()) {
                why = rowAt(row) + " opens a quoted cell that never closes.";
                return false;
            }
            const std::size_t quote = ready.find('"');
            const std::size_t length = append(ready, quote);
            if (rowBytes_ > limits_.rowBytes) return tooLong(row, why);
            if (length != quote) continue;  // the quote lies further on
            take(1);
            if (!source_.peek().starts_with('"')) return true;
            cell += '"';
            take(1);
        }
    }
    for (;;) {
        const std::string_view ready = source_.peek();
        const std::size_t end = plainCellEnd(ready);
        const std::size_t length = append(ready, end);
        if (rowBytes_ > limits_.rowBytes) return tooLong(row, why);
        if (length == end || ready.empty()) break;
    }
    const std::string_view after = source_.peek();
    if (after.starts_with('"')) {
        why = rowAt(row) + ", cell " + std::to_string(index + 1) +
              ": a double quote inside a cell that does not start with one.";
        return false;
    }
    // A CR before the LF, or at the very end of the text, ends the row with it.
    if ((after.empty() || after.front() == '\n') && cell.ends_with('\r')) cell.pop_back();
    return true;
}

bool CsvReader::tooLong(const CsvRow& row, std::string& why) const {
    why = rowAt(row) + " is longer than " + std::to_string(limits_.rowBytes) +
          " bytes, far more than any row of a table of this kind.";
    return false;
}

void CsvReader::take(std::size_t n) {
    source_.take(n);
    rowBytes_ += n;
}

}  // namespace tavo::exchange

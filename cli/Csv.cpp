/*
 * Writes single CSV cells and reads a whole CSV text back into numbered rows. The reader makes one
 * pass with the index `i`: each turn of its loop takes one cell, adds it to the current row, then
 * acts on the comma, line end or end of text behind it. A finished row goes through endRow, which
 * keeps or drops it and starts the next. On failure the reader returns nothing and leaves the
 * reason in `why`.
 */
#include "cli/Csv.h"

namespace tavo::cli {

void appendCsvCell(std::string& out, std::string_view text, bool quote) {
    // Unquoted, a comma or LF would split the cell when parseCsv reads it back, and a quote would
    // make it refuse the text. Outer spaces it would keep either way.
    quote = quote || text.find_first_of(",\"\r\n") != std::string_view::npos ||
            (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) {
        out += text;
        return;
    }
    // Inner quotes are doubled: a"b is written as "a""b".
    out += '"';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

std::optional<std::vector<CsvRow>> parseCsv(std::string_view text, CsvLimits limits, std::string& why) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<CsvRow> rows;
    CsvRow row{1, {}};
    std::size_t i = 0;
    const auto endRow = [&] {
        bool blank = true;
        for (const std::string& cell : row.cells)
            blank = blank && cell.empty();
        // Dropped blank rows still count: "a\n\nb" gives rows numbered 1 and 3. A line end inside
        // quotes does not advance the number.
        const std::size_t next = row.number + 1;
        if (!blank) rows.push_back(std::move(row));
        row = CsvRow{next, {}};
        return rows.size() <= limits.rows;
    };
    while (i < text.size()) {
        std::string cell;
        if (text[i] == '"') {
            // A quoted cell runs to the quote that is not doubled; it may hold line ends.
            ++i;
            for (;;) {
                const std::size_t quote = text.find('"', i);
                if (quote == std::string_view::npos) {
                    why = "row " + std::to_string(row.number) + " opens a quoted cell that never closes.";
                    return std::nullopt;
                }
                cell.append(text.substr(i, quote - i));
                i = quote + 1;
                if (i < text.size() && text[i] == '"') {
                    cell += '"';
                    ++i;
                    continue;
                }
                break;
            }
        } else {
            // Stopping at a quote too lets a stray one be refused below; a CR in mid-cell stays as
            // data.
            const std::size_t end = text.find_first_of(",\n\"", i);
            cell.assign(text.substr(i, (end == std::string_view::npos ? text.size() : end) - i));
            i = end == std::string_view::npos ? text.size() : end;
            if (i < text.size() && text[i] == '"') {
                why = "row " + std::to_string(row.number) + ", cell " + std::to_string(row.cells.size() + 1) +
                      ": a double quote inside a cell that does not start with one.";
                return std::nullopt;
            }
            // A CR before the LF, or at the very end of the text, ends the row with it.
            if ((i == text.size() || text[i] == '\n') && cell.ends_with('\r')) cell.pop_back();
        }
        // Tested before the cell is added, so a cell that brings the row to exactly limits.cells
        // still passes.
        if (row.cells.size() == limits.cells) {
            why = "row " + std::to_string(row.number) + " has more than " + std::to_string(limits.cells) +
                  " cells, more than any table of this kind.";
            return std::nullopt;
        }
        row.cells.push_back(std::move(cell));
        if (i == text.size()) break;
        if (text[i] == ',') {
            ++i;
            if (i == text.size()) row.cells.emplace_back();  // a comma ends the text: one more empty cell
            continue;
        }
        if (text.substr(i) == "\r") break;  // the last row, ended by a CR alone
        if (text.substr(i).starts_with("\r\n")) ++i;
        // Only a quoted cell can get here with something else, as in "a"b; an unquoted one stops
        // at a comma, an LF or the end.
        if (text[i] != '\n') {
            why = "row " + std::to_string(row.number) + ", cell " + std::to_string(row.cells.size()) +
                  ": text after the closing double quote.";
            return std::nullopt;
        }
        ++i;
        if (!endRow()) break;
    }
    // Ends a last row that has no line end. After a final LF, or after the loop stopped on too
    // many rows, the row is empty, so endRow adds nothing and just repeats the limit test.
    if (!endRow() || rows.size() > limits.rows) {
        why = "it has more than " + std::to_string(limits.rows) + " rows.";
        return std::nullopt;
    }
    return rows;
}

}  // namespace tavo::cli

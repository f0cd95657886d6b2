/*
 * Pulls a table through the CSV reader one row at a time, reading the header on the first call for
 * a row. One row and its check result are reused throughout, so a row's faults must be told before
 * the next is read. A flag records whether that has happened, and an ended state makes later calls
 * return nothing.
 */
#include "exchange/TableReader.h"

#include <utility>

#include "exchange/ByteReader.h"
#include "exchange/Encoding.h"

namespace tavo::exchange {

// cannot_ is built from the member table_, since the parameter has been moved from; table_ must
// stay declared before cannot_.
TableReader::TableReader(ByteReader& source, const RecordKind& kind, std::string table,
                         std::string_view doing, bool pad, Tell tell)
    : source_(source),
      kind_(kind),
      csv_(source, tableLimits(kind)),
      table_(std::move(table)),
      cannot_("Cannot " + std::string(doing) + " " + table_ + ": "),
      pad_(pad),
      tell_(std::move(tell)) {}

bool TableReader::start() {
    std::string why;
    if (const std::optional<std::string> encoding = foreignEncoding(source_.peek(4))) {
        why = *encoding;
    } else if (!csv_.next(header_, why)) {
        if (why.empty()) why = "it holds no header row.";
    } else {
        columns_ = readHeader(kind_, header_, why);
    }
    if (!columns_) stop(why);
    return columns_.has_value();
}

const TableRow* TableReader::next() {
    // Must run before csv_.next overwrites row_ and checked_, or faults the caller left unchecked
    // would be lost.
    checkAgainst(nullptr);
    if (ended_ || (!columns_ && !start())) return nullptr;
    std::string why;
    while (csv_.next(row_, why)) {
        checkRow(*columns_, header_, row_, pad_, checked_);
        if (checked_.outcome == TableRow::HeaderAgain) continue;
        if (checked_.outcome == TableRow::NotUtf8) {
            why = checked_.notUtf8;
            break;
        }
        // Set only for rows with faults to tell; a repeated header leaves it true.
        told_ = false;
        if (checked_.outcome == TableRow::NoFile) {
            checkAgainst(nullptr);
            continue;
        }
        return &checked_;
    }
    // An empty why alone does not prove the table's end, so the source's failure is asked too.
    if (!why.empty() || !source_.failure().empty()) stop(why);
    ended_ = true;
    return nullptr;
}

bool TableReader::checkAgainst(const RecordImage* old) {
    if (told_) return checked_.faults.empty();
    told_ = true;
    // Runs before the telling because it can add or replace faults.
    if (old) checkRewrites(*columns_, row_, *old, checked_);
    for (const RowFault& fault : checked_.faults) tell_(message(fault));
    return checked_.faults.empty();
}

void TableReader::stop(const std::string& why) {
    ended_ = true;
    stopped_ = source_.failure().empty() ? cannot_ + why : source_.failure();
}

std::string TableReader::message(const RowFault& fault) const {
    return faultMessage(table_, checked_.number, fault);
}

std::string TableReader::namedBefore(std::size_t first) const {
    return message({std::string(kFileColumn), checked_.path,
                    "row " + std::to_string(first) + " already names this file."});
}

}  // namespace tavo::exchange

/*
 * Turns results and failures into lines on the two streams and into an exit status. Faults sends
 * its messages through report() and keeps the worst status by taking the maximum, so the numeric
 * order of ExitStatus matters. A command calls finish last, since it can still turn success into
 * failure.
 */
#include "cli/Report.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "exchange/FieldValues.h"
#include "cli/FileAccess.h"
#include "record/Notation.h"

namespace tavo::cli {

using exchange::appendShownValue;

void report(Streams io, const std::string& message) {
    io.out.flush();
    io.err << "tavo-record: " << message << '\n';
}

int nothingWritten(Streams io, int status, std::string_view because) {
    report(io, "Nothing was written" + std::string(because) + ".");
    return status;
}

void Faults::add(const std::string& message, int status) {
    status_ = std::max(status_, status);
    // The count grows past the cap: fault 100 is printed, fault 101 only counted, so 103 faults
    // end in "and 3 more".
    if (++count_ <= kShown) report(io_, message);
}

void Faults::sayHowManyMore() {
    if (count_ > kShown) report(io_, "... and " + std::to_string(count_ - kShown) + " more, not shown.");
}

int Faults::nothingWritten() {
    sayHowManyMore();
    // Without the qualifier, the member of the same name would hide the free function.
    return cli::nothingWritten(io_, status_);
}

int Faults::stop(const std::string& message, int status) {
    sayHowManyMore();
    // Goes straight to report, so it is shown even past the cap and is not counted.
    report(io_, message);
    return cli::nothingWritten(io_, std::max(status_, status));
}

std::optional<std::string> readWhole(const std::string& source, std::size_t limit, Streams io, int& status) {
    std::string text;
    if (const DocumentRead read = readDocument(io.files, source, limit, text); !read) {
        report(io, read.message);
        // On success `status` keeps the caller's value.
        status = read.outcome == DocumentRead::TooLarge ? kBadInput : kFileFailed;
        return std::nullopt;
    }
    return text;
}

int finish(Streams io, int status) {
    if (io.out.flush()) return status;
    // Written directly, because report() would flush the failed output again.
    io.err << "tavo-record: Cannot write to standard output: " << std::strerror(io.out.error()) << ".\n";
    return kFileFailed;
}

std::string shownName(std::string_view path) { return escapedText(path, std::numeric_limits<std::size_t>::max()); }

void fileHeader(Output& out, const std::string& path, bool first) {
    if (!first) out << '\n';
    out << "==> " << shownName(path) << " <==\n";
}

int listChanges(const RecordKind& kind, const RecordImage& a, const RecordImage& b, Output& out,
                std::string_view prefix) {
    int changes = 0;
    for (const ValueField& field : kind.fields) {
        // Bytes are compared, not the shown text, so both images must have this kind's layout.
        if (std::ranges::equal(a.fieldBytes(field.ref), b.fieldBytes(field.ref))) continue;
        ++changes;
        std::string& line = out.buffer();
        line += prefix;
        line += field.name;
        line += ": ";
        appendShownValue(line, a, field);
        line += " -> ";
        appendShownValue(line, b, field);
        line += '\n';
    }
    return changes;
}

}  // namespace tavo::cli

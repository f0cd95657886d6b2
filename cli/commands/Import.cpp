// import: the record that a JSON document describes, written over the start of one file; with
// --lines, the record of each line of a stream into the file that the line names.
#include <algorithm>
#include <optional>

#include "cli/Batch.h"
#include "cli/Command.h"
#include "exchange/Encoding.h"
#include "cli/FileAccess.h"
#include "cli/FolderJournal.h"
#include "cli/JsonLines.h"
#include "cli/JsonText.h"
#include "cli/RecordJson.h"
#include "exchange/DocumentPaths.h"
#include "record/Notation.h"
#include "record/RecordFile.h"

namespace tavo::cli {

using exchange::foreignEncoding;

namespace {

// The stream is read a line at a time, within kLineBounds, so that its size costs no memory:
// a line for each of a million files.
constexpr std::size_t kMaxStreamLines = 1'000'000;

// Writes the record that a document describes over offset 0 of the file; with `create`, a
// file that does not exist yet is made, exactly the record's size.
int importRecord(const RecordKind& kind, const std::string& document, const std::string& file, bool create,
                 Reach reach, Streams io) {
    int status = kSuccess;
    const std::optional<std::string> text = readWhole(document, kMaxDocumentBytes, io, status);
    if (!text) return status;
    RecordImage image(*kind.layout);
    std::string why;
    JsonDocument parsed;
    if (!parseJson(*text, {kMaxDocumentBytes, kRecordDepth}, parsed, why)) {
        report(io, "Cannot import " + documentName(document) + ": " + why);
        return kBadInput;
    }
    if (!recordFromJson(kind, parsed, image, why)) {
        report(io, "Cannot import " + documentName(document) + " as a " + std::string(kind.title) +
                       " record: " + why);
        return kBadInput;
    }

    // A new file is made only where the name given can stand: beneath the current folder
    // as the file argument's reach says, and named as the kind's, which is the name it is
    // then opened by (no link is followed to create a file).
    RecordTarget target;
    if (const std::optional<std::string> refused = targetFor(kind, file, NamedBy::Argument, reach, target)) {
        report(io, *refused);
        return kBadInput;
    }
    // A batch that did not finish here is undone first; then this one write goes through a
    // journal of its own.
    FolderJournal journal;
    if (const int recovered = journal.begin(reach, io); recovered != kSuccess) return recovered;
    if (create && nothingAt(io.files, file)) {
        if (target.kind && kindNamedBy(file) != target.kind) {
            report(io, "Cannot create " + inQuotes(file) + ": it is not named as a " + std::string(kind.title) +
                           " file (--any-kind writes it all the same).");
            return kBadInput;
        }
        // A batch that did not finish with the file made is undone by removing the file.
        JournalEntry entry;
        entry.path = file;
        entry.created = true;
        const auto record = image.bytes();
        entry.after.assign(record.begin(), record.end());
        return journal.writeOne(entry, io, [&] {
            if (FileResult made = createRecordFile(io.files, target, image); !made) {
                report(io, refusalMessage(file, made.refusal, made.message));
                return made.refusal == Refusal::None ? int{kFileFailed} : int{kBadInput};
            }
            return int{kSuccess};
        });
    }
    // The file is read first, so that one that cannot hold the record is refused as it is;
    // between the two passes another program may have changed the file, and then it is left
    // alone.
    Batch one;
    BatchFile& f = one.emplace_back(file, *kind.layout);
    if (BatchRead read = readForBatch(kind, NamedBy::Argument, reach, io.files, f); read.status != kSuccess) {
        report(io, read.fault);
        return read.status;
    }
    f.next = image;
    return journal.write(one, io);
}

// Writes the record of each line into the file the line names. Every line and every file is
// checked before the first is written; a file whose record is already the line's is not
// written.
// Whether a line may hold a JSON object: after a byte-order mark and white space, which the
// JSON parser passes over, it must begin with a brace.
bool mayOpenAnObject(std::string_view line) {
    if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    const std::size_t first = line.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && line[first] == '{';
}

int importLines(const RecordKind& kind, const std::string& streamPath, Reach reach, Streams io) {
    // The read pass, a line at a time: every line checked and every file read, before
    // anything is written.
    const std::string streamName = documentName(streamPath);
    ByteReader source(streamPath, io.files);
    Batch batch;
    SameFiles sameFiles(io.files);
    Faults faults(io);
    if (const std::optional<std::string> encoding = foreignEncoding(source.peek(4)))
        return faults.stop("Cannot import " + streamName + ": " + *encoding, kBadInput);
    // A batch that did not finish here is undone before anything is read.
    FolderJournal journal;
    if (const int recovered = journal.begin(reach, io); recovered != kSuccess) return recovered;
    RecordImage image(*kind.layout);
    std::string room;
    std::string_view line;
    for (std::size_t number = 1;; ++number) {
        const ByteReader::Line read = source.line(line, room, kLineBounds.maxBytes);
        if (read == ByteReader::Line::End || !source.failure().empty()) break;
        // Made only for a fault: most lines have none.
        const auto where = [&] { return streamName + ", line " + std::to_string(number); };
        if (read == ByteReader::Line::TooLong) {
            return faults.stop("Cannot import " + where() + ": it is longer than " + std::to_string(kLineBounds.maxBytes) +
                            " bytes, far more than a line of show --all --json.",
                        kBadInput);
        }
        if (number > kMaxStreamLines) {
            const std::string most = std::to_string(kMaxStreamLines);
            return faults.stop("Cannot import " + streamName + ": it has more than " + most + " lines.", kBadInput);
        }
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;

        // Past the faults shown, a line that cannot open an object is only counted: asking
        // the JSON parser why would be most of the work over a stream of garbage.
        if (!faults.showsNext() && !mayOpenAnObject(line)) {
            faults.add(std::string(), kBadInput);
            continue;
        }
        std::string why;
        std::optional<std::string> path = readLine(kind, line, image, why);
        if (!path) {
            faults.add(where() + ": " + why, kBadInput);
            continue;
        }
        BatchFile& f = batch.emplace_back(exchange::pathNamedInDocument(std::move(*path)), *kind.layout);
        if (BatchRead checked = readForBatch(kind, NamedBy::Document, reach, io.files, f); checked.status != kSuccess) {
            faults.add(where() + ": " + checked.fault, checked.status);
            batch.pop_back();
            continue;
        } else if (const std::size_t first = sameFiles.seenBefore(f.path, number, checked.identity)) {
            faults.add(where() + ": " + inQuotes(f.path) + ": line " + std::to_string(first) +
                           " already names this file.",
                       kBadInput);
            batch.pop_back();
            continue;
        }
        f.next = image;
    }
    if (!source.failure().empty()) return faults.stop(source.failure(), kFileFailed);
    if (faults.status() != kSuccess) return faults.nothingWritten();
    return finish(io, journal.write(batch, io));
}

class Import : public Command {
public:
    CLI::App& define(CLI::App& program) override {
        CLI::App* command = program.add_subcommand(
            "import", "Write the record that a JSON document describes over the start of FILE; with --lines, "
                      "the record of each line into the file that the line names.");
        addKind(*command, kind_);
        command->add_option("JSON", document_,
                            "a document as export writes it, or with --lines a stream as show --all --json "
                            "writes it; - (or, with --lines, nothing) reads it from standard input");
        command->add_option("FILE", file_, "the data file; the bytes behind its record are kept");
        command->add_flag("--create", create_, "create FILE, exactly the record's size, if it does not exist");
        command->add_flag("--lines", lines_, "read JSON Lines, one {\"file\": ..., \"fields\": ...} a line");
        addReach(*command, reach_);
        return *command;
    }

    int run(Streams io) override {
        const RecordKind& kind = *findKind(kind_);
        if (lines_) {
            if (!file_.empty() || create_) {
                report(io, "import --lines takes one stream and no FILE or --create: the lines name their files.");
                return kBadInput;
            }
            return importLines(kind, document_.empty() ? "-" : document_, reach_, io);
        }
        if (document_.empty() || file_.empty()) {
            report(io, "import needs a JSON document and a FILE (see tavo-record import --help)");
            return kBadInput;
        }
        return importRecord(kind, document_, file_, create_, reach_, io);
    }

private:
    std::string kind_, document_, file_;
    bool create_ = false;
    bool lines_ = false;
    Reach reach_;
};

}  // namespace

std::unique_ptr<Command> importCommand() { return std::make_unique<Import>(); }

}  // namespace tavo::cli

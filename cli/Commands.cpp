/*
 * Holds the bodies of the show, set, diff, export and import commands, with the reporting they
 * share. Results go to io.out, which is buffered, and faults go through report to io.err. A
 * command that prints results ends in finish, which flushes them and settles the exit status.
 */
#include "cli/Commands.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "cli/Batch.h"
#include "cli/FieldValues.h"
#include "cli/FileAccess.h"
#include "cli/JsonText.h"
#include "cli/Patches.h"
#include "cli/RecordJson.h"
#include "record/RecordFile.h"

namespace tavo::cli {

// Flushing first puts the message after the output that came before it when both streams go to one
// terminal.
void report(Streams io, const std::string& message) {
    io.out.flush();
    io.err << "tavo-record: " << message << '\n';
}

// A failed flush overrides the status given, even kSuccess, since the reader did not get the whole
// result. The message is written directly because report would flush the failed stream again.
int finish(Streams io, int status) {
    if (io.out.flush()) return status;
    io.err << "tavo-record: Cannot write to standard output: " << std::strerror(io.out.error()) << ".\n";
    return kFileFailed;
}

void fileHeader(Output& out, const std::string& path, bool first) {
    if (!first) out << '\n';
    out << "==> " << path << " <==\n";
}

// Returns the number of fields that differ, from which diff takes its exit status. Bytes are
// compared, not the shown text, and only those of the fields in kind.fields.
int listChanges(const RecordKind& kind, const RecordImage& a, const RecordImage& b, Output& out,
                std::string_view prefix) {
    int changes = 0;
    for (const ValueField& field : kind.fields) {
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

// A file that cannot be read is reported and skipped, and the rest are still shown; the status
// then stays kFileFailed to the end.
int show(const RecordKind& kind, const std::vector<std::string>& files, bool all, bool json, Streams io) {
    // Must count the same fields as the loop that writes them, since that loop writes through a
    // bare pointer with no check of bounds. A field with a six-letter name and room for a value of
    // 3 takes 6 + 3 (" = ") + 3 + 1 (line end) = 13.
    std::size_t room = 0;  // the most that the lines of one record take
    for (const ValueField& field : kind.fields)
        if (!field.opaque || all) room += field.name.size() + 3 + shownValueRoom(field) + 1;
    int status = kSuccess;
    RecordImage image(*kind.layout);
    bool first = true;
    for (const std::string& path : files) {
        if (FileResult read = RecordFile::readRecord(path, image); !read) {
            report(io, read.message);
            status = kFileFailed;
            continue;
        }
        if (json) {
            std::string& line = io.out.buffer();
            line += "{\"file\":";
            appendJsonString(line, path);
            line += ",\"fields\":";
            appendRecordJson(line, kind, image, all);
            line += "}\n";
        } else {
            if (files.size() > 1) fileHeader(io.out, path, first);
            // Room for every line at once, then each written in place.
            std::string& text = io.out.buffer();
            // The buffer may still hold text of earlier records, so writing starts at its old end.
            // The pointer is taken after the resize, which may move the text, and stays valid as
            // nothing grows the buffer until the record is done.
            const std::size_t start = text.size();
            text.resize(start + room);
            char* at = text.data() + start;
            for (const ValueField& field : kind.fields) {
                if (field.opaque && !all) continue;
                at = std::copy(field.name.begin(), field.name.end(), at);
                at = std::copy_n(" = ", 3, at);
                at = putShownValue(at, image, field);
                *at++ = '\n';
            }
            // Values shorter than their room leave a tail unused, which is cut off here.
            text.resize(static_cast<std::size_t>(at - text.data()));
        }
        // Reached only by files that were shown, so a failed first file does not put a blank line
        // above the first header.
        first = false;
        io.out.maybeFlush();
    }
    return finish(io, status);
}

int set(const RecordKind& kind, const std::vector<std::string>& assignments,
        const std::vector<std::string>& files, bool dryRun, Streams io) {
    // Every assignment first, then every file: nothing is written unless all of them are sound.
    std::vector<Assignment> stores;
    // The loop goes on after a bad assignment, so that each one is reported in the same run.
    for (const std::string& argument : assignments) {
        std::string why;
        if (std::optional<Assignment> store = Assignment::parse(kind, argument, why)) {
            stores.push_back(std::move(*store));
        } else {
            report(io, why);
        }
    }
    // Only sound assignments are stored, so a shorter list means at least one failed: three given
    // with one bad leave two.
    if (stores.size() != assignments.size()) {
        report(io, "Nothing was written.");
        return kBadInput;
    }
    if (files.empty()) {
        report(io, "set needs the files to change after --.");
        return kBadInput;
    }

    std::vector<BatchFile> batch;
    if (!readBatch(kind, files, batch, io)) {
        report(io, "Nothing was written.");
        return kFileFailed;
    }

    for (BatchFile& f : batch) {
        // Assignments are applied in the order given, each to the result of those before it. Only
        // `next` changes; `read` stays as the record was found.
        for (const Assignment& store : stores)
            store.applyTo(f.next);
    }
    if (dryRun) {
        listBatchChanges(kind, batch, io.out);
        return finish(io, kSuccess);
    }
    return finish(io, writeBatch(batch, io));
}

// The status tells the outcome as well: kSuccess for no differences, kDifferent for some,
// kFileFailed when either file could not be read.
int diff(const RecordKind& kind, const std::string& a, const std::string& b, bool asPatch, Streams io) {
    RecordImage left(*kind.layout);
    RecordImage right(*kind.layout);
    bool bothRead = true;
    // Both files are tried even when the first fails, so that two bad paths are told in one run.
    for (const auto& [path, image] : {std::pair{&a, &left}, std::pair{&b, &right}}) {
        if (FileResult read = RecordFile::readRecord(*path, *image); !read) {
            report(io, read.message);
            bothRead = false;
        }
    }
    if (!bothRead) return finish(io, kFileFailed);
    const int changes =
        asPatch ? appendPatch(kind, left, right, io.out) : listChanges(kind, left, right, io.out);
    return finish(io, changes == 0 ? kSuccess : kDifferent);
}

int exportRecord(const RecordKind& kind, const std::string& file, Streams io) {
    RecordImage image(*kind.layout);
    if (FileResult read = RecordFile::readRecord(file, image); !read) {
        report(io, read.message);
        return kFileFailed;
    }
    io.out << recordToJson(image, true).dump(2) << '\n';
    return finish(io, kSuccess);
}

// The document is read, parsed and turned into a record before `file` is touched, so a bad
// document leaves the file as it was. A document that is too large or unsound gives kBadInput,
// while one that cannot be read gives kFileFailed.
int importRecord(const RecordKind& kind, const std::string& document, const std::string& file, bool create,
                 Streams io) {
    std::string text;
    if (const DocumentRead read = readDocument(document, kMaxDocumentBytes, text); !read) {
        report(io, read.message);
        return read.outcome == DocumentRead::TooLarge ? kBadInput : kFileFailed;
    }
    RecordImage image(*kind.layout);
    std::string why;
    JsonDocument parsed;
    if (!parseJson(text, {kMaxDocumentBytes, kRecordDepth}, parsed, why)) {
        report(io, "Cannot import " + documentName(document) + ": " + why);
        return kBadInput;
    }
    if (!recordFromJson(kind, parsed, image, why)) {
        report(io, "Cannot import " + documentName(document) + " as a " + std::string(kind.title) +
                       " record: " + why);
        return kBadInput;
    }

    // With `create`, a file that already exists is not an error: it goes on to the ordinary
    // overwriting below.
    if (create && nothingAt(file)) {
        if (FileResult made = createRecordFile(file, image); !made) {
            report(io, made.message);
            return kFileFailed;
        }
        return kSuccess;
    }
    // The file is read first, so that one that cannot hold the record is refused as it is.
    RecordImage current(*kind.layout);
    // `current` serves only as the content expected at the write. None of it is merged into
    // `image`, which comes from the document alone.
    if (FileResult read = RecordFile::readRecord(file, current, fileOps()); !read) {
        report(io, read.message);
        return kFileFailed;
    }
    // Between the two passes another program may have changed the file; then it is left alone.
    if (WriteResult written = RecordFile::writeRecordIfUnchanged(file, image, current.bytes(), fileOps());
        !written) {
        report(io, written.message);
        return kFileFailed;
    }
    return kSuccess;
}

}  // namespace tavo::cli

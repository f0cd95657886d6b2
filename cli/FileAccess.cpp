/*
 * Looks at what stands at a path, creates a record file and reads a bounded document, all through
 * the FileOps passed in. Creation and reading each follow one handle from opening to an explicit
 * close, whose failure counts as a failure of the whole operation. Errors come back as finished
 * sentences that name the file or document, ready to be shown.
 */
#include "cli/FileAccess.h"

#include <algorithm>
#include <memory>

#include "record/Notation.h"

namespace tavo::cli {

bool nothingAt(FileOps& files, const std::string& path) {
    if (holdsNul(path)) return true;  // no file has such a name
    FileStatus status;
    // A status that cannot be had gives false: only a confirmed absence counts as nothing there.
    return files.statusAt(path, status) && status.type == FileType::Absent;
}

std::optional<FileIdentity> identityOf(FileOps& files, const std::string& path) {
    std::unique_ptr<OpenFile> file;
    FileStatus status;
    if (!files.open(path, FileOps::Access::Read, file) || !file->status(status)) return std::nullopt;
    return identityIn(status);
}

FileResult createRecordFile(FileOps& files, const RecordTarget& target, const RecordImage& image) {
    const std::string& path = target.path;
    std::unique_ptr<OpenFile> file;
    const FileOpResult opened = RecordFile::openTarget(files, target, FileOps::Access::CreateNew, file);
    if (!opened && opened.reason == kLeadsOut) {
        FileResult refused = FileResult::failure("Cannot create " + inQuotes(path) + ": it leads out of its folder.");
        // Marks this refusal so that a caller can tell it from other failures without reading the
        // message.
        refused.refusal = Refusal::LeadsOut;
        return refused;
    }
    if (!opened) return FileResult::failure("Cannot create " + inQuotes(path) + ": " + opened.reason + ".");
    // What CreateNew opened is new, unless the path named a device (\\.\NUL on Windows):
    // nothing was made there, so nothing is written or removed.
    FileStatus status;
    if (const FileOpResult described = file->status(status); !described || status.type != FileType::Regular)
        return FileResult::failure(
            "Cannot create " + inQuotes(path) + ": " +
            (!described ? described.reason : status.type == FileType::Pipe ? "it names a pipe" : "it names a device") +
            ".");
    // `done` keeps the first failure: the flush runs only after a full write, and an error from
    // close counts only when nothing failed earlier. The close itself runs in every case, so the
    // handle is closed before the file is removed below.
    FileOpResult done = RecordFile::writeAll(*file, 0, image.bytes());
    if (done) done = file->flush();
    if (FileOpResult closed = file->close(); done && !closed) done = closed;
    if (!done) {
        std::string message = "Cannot create " + inQuotes(path) + ": " + done.reason + ".";
        // A failed removal is added to the message, since a partial file then remains at the path.
        if (const FileOpResult removed = files.remove(path); !removed)
            message += " The unfinished file could not be removed: " + removed.reason + ".";
        return FileResult::failure(message);
    }
    return FileResult::success();
}

DocumentRead readDocument(FileOps& files, const std::string& source, std::size_t limit, std::string& out) {
    std::unique_ptr<OpenFile> file;
    if (std::optional<std::string> refused = exchange::openSource(files, source, file))
        return {DocumentRead::Failed, std::move(*refused)};
    const std::string name = documentName(source);
    // Grown as the bytes come, so that a large bound costs nothing for a small document.
    std::string text;
    std::uint8_t chunk[65536];
    while (text.size() <= limit) {
        // Never asks for more than one byte past the limit. With a limit of 70000 the first
        // request is for 65536 bytes and, if that is filled, the next for 70001 - 65536 = 4465.
        const std::size_t want = std::min(sizeof chunk, limit + 1 - text.size());
        const FileOpResult got = file->readAt(text.size(), std::span(chunk, want));
        if (!got) return {DocumentRead::Failed, "Cannot read " + name + ": " + got.reason + "."};
        // Only a read of zero bytes ends the document; a short one just leads to another, at the
        // offset reached so far.
        if (got.count == 0) break;
        text.append(reinterpret_cast<const char*>(chunk), got.count);
    }
    if (const FileOpResult closed = file->close(); !closed)
        return {DocumentRead::Failed, "Cannot read " + name + ": " + closed.reason + "."};
    // Holds only when the extra byte arrived; a document of exactly `limit` bytes passes.
    if (text.size() > limit) {
        return {DocumentRead::TooLarge, name + " is larger than " + std::to_string(limit) +
                                            " bytes, far more than a document of this kind can be."};
    }
    // `out` is set only here, so a failed or oversized read leaves the caller's string as it was.
    out = std::move(text);
    return {};
}

}  // namespace tavo::cli

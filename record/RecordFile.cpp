#include "record/RecordFile.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "record/Notation.h"
#include "record/RecordKinds.h"

namespace tavo::RecordFile {
namespace {

std::string cannot(const std::string& action, const std::string& path, const std::string& reason) {
    return "Cannot " + action + " " + inQuotes(path) + ": " + reason + ".";
}

const char* whatItIs(FileType type) {
    switch (type) {
    case FileType::Folder: return "a folder";
    case FileType::Pipe: return "a pipe";
    case FileType::Device: return "a device";
    case FileType::Socket: return "a socket";
    case FileType::Regular:
    case FileType::Other:
    case FileType::Link:
    case FileType::Absent: break;
    }
    return "not a regular file";
}

FileResult refusedFor(Refusal refusal, std::string message, std::string opened = {}) {
    FileResult result = FileResult::failure(std::move(message));
    result.refusal = refusal;
    result.opened = std::move(opened);
    return result;
}

std::string_view lastPart(std::string_view path) { return path.substr(path.find_last_of("/\\") + 1); }

// Opens the target, checks on the open handle itself that it names a regular file (and what
// else the target asks of it), and locks it, waiting as long as `ops` says. The lock is held
// until the file is closed. Returns the failure on failure; `status` is what the handle names.
std::optional<FileResult> openLocked(FileOps& ops, const RecordTarget& target, FileOps::Access access, Lock lock,
                                     const std::string& action, std::unique_ptr<OpenFile>& out,
                                     FileStatus& status) {
    const std::string& path = target.path;
    std::unique_ptr<OpenFile> file;
    const FileOpResult opened = openTarget(ops, target, access, file);
    if (!opened && opened.reason == kLeadsOut)
        return refusedFor(Refusal::LeadsOut, cannot(action, path, "it leads out of its folder"));
    if (!opened) return FileResult::failure(cannot(action, path, opened.reason));
    if (const FileOpResult described = file->status(status); !described)
        return FileResult::failure(cannot(action, path, described.reason));
    if (status.type != FileType::Regular)
        return FileResult::failure(cannot(action, path, std::string("it is ") + whatItIs(status.type) + ", not a data file"));
    if (target.kind) {
        std::string name;
        const FileOpResult told = file->finalName(name);
        const auto named = [&] { return "named as a " + std::string(target.kind->title) + " file"; };
        if (!told)
            return refusedFor(Refusal::NotOfKind,
                              cannot(action, path, "the name of the file it opens cannot be told (" + told.reason +
                                                       "), so it cannot be known to be " + named()));
        if (kindNamedBy(name) != target.kind) {
            const std::string why = lastPart(name) == lastPart(path)
                                        ? "it is not " + named()
                                        : "it leads to " + inQuotes(name) + ", which is not " + named();
            return refusedFor(Refusal::NotOfKind, cannot(action, path, why), name);
        }
    }
    if (target.identity && identityIn(status) != target.identity)
        return refusedFor(Refusal::OtherFile, inQuotes(path) + " has changed since it was read; nothing was written to it.");
    if (const FileOpResult locked = file->lock(lock, ops.lockWait); !locked)
        return FileResult::failure(cannot(action, path, locked.reason));
    out = std::move(file);
    return std::nullopt;
}

// Reads up to into.size() bytes from offset 0; `count` is how many there were before the end.
FileOpResult readFromStart(OpenFile& file, std::span<std::uint8_t> into) {
    std::size_t done = 0;
    while (done < into.size()) {
        const FileOpResult got = file.readAt(done, into.subspan(done));
        if (!got) return got;
        if (got.count == 0) break;
        done += got.count;
    }
    return FileOpResult::done(done);
}

FileResult shortFile(const std::string& path, std::size_t have, std::size_t need) {
    return FileResult::failure("Cannot read " + inQuotes(path) + ": it holds " + std::to_string(have) +
                               " bytes, fewer than the " + std::to_string(need) + " bytes of the record.");
}

WriteResult untouched(std::string message, Refusal refusal = Refusal::None) {
    WriteResult result{WriteOutcome::Untouched, false, refusal, std::move(message), {}};
    return result;
}

// Reads under a shared lock, so that no writer that locks is half way through the record.
// `keep` set: the handle is handed over there once its lock is let go, instead of closed.
FileResult read(const RecordTarget& target, RecordImage& image, FileOps::Access access, FileOps& ops,
                FileStatus& status, std::unique_ptr<OpenFile>* keep = nullptr) {
    const std::string& path = target.path;
    const std::size_t n = image.size();
    std::unique_ptr<OpenFile> file;
    // A file that cannot be opened for writing is one that the caller cannot write.
    const char* action = access == FileOps::Access::Read ? "read" : "write";
    if (auto refused = openLocked(ops, target, access, Lock::Shared, action, file, status)) return std::move(*refused);

    // Room for the largest record on the stack: a command reads thousands of files.
    std::array<std::uint8_t, 1024> room;
    std::vector<std::uint8_t> large;
    std::span<std::uint8_t> block(room.data(), std::min(n, room.size()));
    if (n > room.size()) {
        large.resize(n);
        block = large;
    }
    const FileOpResult read = readFromStart(*file, block);
    if (!read) return FileResult::failure(cannot("read", path, read.reason));
    if (read.count < n) return shortFile(path, read.count, n);  // a short file, or one that shrank
    // A handle whose lock will not go is closed, which lets it go, and not kept.
    if (keep && file->unlock()) {
        *keep = std::move(file);
    } else if (const FileOpResult closed = file->close(); !closed) {
        return FileResult::failure(cannot("read", path, closed.reason));
    }
    image.replaceBytes(block);
    return FileResult::success();
}

// Writes through `file`, which holds an exclusive lock taken before the bytes to be replaced
// are read, and holds it through the flush: no other writer that locks can come between the
// check and the write, and no reader that locks sees part of the new record. The file is
// closed at the end, however the write ends; the close's error counts only for a whole write.
WriteResult writeLocked(const std::string& path, OpenFile& file, const RecordImage& image,
                        std::optional<std::span<const std::uint8_t>> expected) {
    const auto ended = [&file](WriteResult result) {
        file.close();
        return result;
    };
    const auto block = image.bytes();
    // The bytes about to be replaced: the check against `expected`, and what goes back if the
    // write fails part way.
    WriteResult result;
    result.replaced.resize(block.size());
    const FileOpResult read = readFromStart(file, result.replaced);
    if (!read) return ended(untouched(cannot("write", path, read.reason)));
    result.replaced.resize(read.count);
    if (expected && !std::ranges::equal(result.replaced, *expected)) {
        result.outcome = WriteOutcome::Untouched;
        result.changed = true;
        result.message = inQuotes(path) + " has changed since it was read; nothing was written to it.";
        return ended(std::move(result));
    }

    const FileOpResult written = writeAll(file, 0, block);
    if (!written) {
        result.message = cannot("write", path, written.reason);
        if (written.count == 0) {
            result.outcome = WriteOutcome::Untouched;
            return ended(std::move(result));
        }
        // Only bytes that the file held before can be put back; where the write made the file
        // longer, the new bytes stay.
        const bool restored = written.count <= result.replaced.size() &&
                              writeAll(file, 0, std::span(result.replaced).first(written.count)) &&
                              file.flush();
        result.outcome = restored ? WriteOutcome::Restored : WriteOutcome::MayHoldPart;
        result.message +=
            restored ? " The file is as it was before." : " The file may now hold part of the new record.";
        return ended(std::move(result));
    }
    FileOpResult finished = file.flush();
    if (const FileOpResult closed = file.close(); finished && !closed) finished = closed;
    if (!finished) {
        result.outcome = WriteOutcome::MayNotBeOnDisk;
        result.message = cannot("write", path, finished.reason) + " The data may not have reached the disk.";
    }
    return result;
}

WriteResult write(const RecordTarget& target, const RecordImage& image,
                  std::optional<std::span<const std::uint8_t>> expected, FileOps& ops) {
    std::unique_ptr<OpenFile> file;
    FileStatus status;
    if (auto refused = openLocked(ops, target, FileOps::Access::ReadWrite, Lock::Exclusive, "write", file, status))
        return untouched(std::move(refused->message), refused->refusal);
    return writeLocked(target.path, *file, image, expected);
}

// Whether the target's path names, now, the file of the identity that it asks for: what
// stands at the path itself, a link not followed. The same file, by whatever way the path
// leads to it now, is the one that the kept handle was opened, checked and read as.
bool stillNamed(const RecordTarget& target, FileOps& ops) {
    if (!target.identity) return false;
    FileStatus now;
    const FileOpResult looked = !target.beneath      ? ops.statusAt(target.path, now)
                                : target.folder.empty() ? ops.statusAt(target.relative, now)
                                                        : ops.statusAt(pathInFolder(target.folder, target.relative), now);
    return looked && now.type == FileType::Regular && identityIn(now) == target.identity;
}

}  // namespace

FileOpResult openTarget(FileOps& ops, const RecordTarget& target, FileOps::Access access, std::unique_ptr<OpenFile>& out) {
    if (!target.beneath) return ops.open(target.path, access, out);
    if (target.within) return ops.openBeneath(*target.within, target.relative, access, out);
    return ops.openBeneath(target.folder, target.relative, access, out);
}

FileResult readRecord(const std::string& path, RecordImage& image, FileOps& ops) {
    FileStatus status;
    return read(RecordTarget::at(path), image, FileOps::Access::Read, ops, status);
}

FileResult readRecordToWrite(const std::string& path, RecordImage& image, FileOps& ops) {
    FileStatus status;
    return read(RecordTarget::at(path), image, FileOps::Access::ReadWrite, ops, status);
}

FileResult readRecordAt(const RecordTarget& target, RecordImage& image, FileOps& ops, bool toWrite,
                        FileStatus& seen) {
    return read(target, image, toWrite ? FileOps::Access::ReadWrite : FileOps::Access::Read, ops, seen);
}

WriteResult writeRecord(const std::string& path, const RecordImage& image, FileOps& ops) {
    return write(RecordTarget::at(path), image, std::nullopt, ops);
}

WriteResult writeRecordIfUnchanged(const std::string& path, const RecordImage& image,
                                   std::span<const std::uint8_t> expected, FileOps& ops) {
    return write(RecordTarget::at(path), image, expected, ops);
}

WriteResult writeRecordIfUnchanged(const RecordTarget& target, const RecordImage& image,
                                   std::span<const std::uint8_t> expected, FileOps& ops) {
    return write(target, image, expected, ops);
}

FileResult readRecordToKeep(const RecordTarget& target, RecordImage& image, FileOps& ops, FileStatus& seen,
                            std::unique_ptr<OpenFile>& kept) {
    return read(target, image, FileOps::Access::ReadWrite, ops, seen, &kept);
}

WriteResult writeRecordIfUnchanged(const RecordTarget& target, OpenFile& kept, const RecordImage& image,
                                   std::span<const std::uint8_t> expected, FileOps& ops) {
    // A file that is no longer at its path is opened again, and so refused with its reason.
    if (!stillNamed(target, ops)) {
        kept.close();
        return write(target, image, expected, ops);
    }
    if (const FileOpResult locked = kept.lock(Lock::Exclusive, ops.lockWait); !locked) {
        kept.close();
        return untouched(cannot("write", target.path, locked.reason));
    }
    return writeLocked(target.path, kept, image, expected);
}

FileOpResult writeAll(OpenFile& file, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        FileOpResult put = file.writeAt(offset + done, bytes.subspan(done));
        if (put && put.count == 0) put = FileOpResult::failed("the system wrote none of the bytes asked for");
        if (!put) {
            put.count = done;
            return put;
        }
        done += std::min(put.count, bytes.size() - done);
    }
    return FileOpResult::done(done);
}

}  // namespace tavo::RecordFile

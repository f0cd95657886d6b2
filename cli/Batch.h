// The write pass that every command changing many files shares. Such a command first reads
// every file and checks every change (its read pass), and only then writes, so that a bad
// value or an unreadable file leaves every file as it was.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cli/Report.h"
#include "cli/FileAccess.h"
#include "cli/Reach.h"
#include "record/RecordImage.h"

namespace tavo::cli {

// The open handle of a file that the read pass keeps for the write pass, without its lock,
// so that the file is not opened a second time. It takes one of FileOps::handlesToSpare while
// it is kept.
class KeptFile {
public:
    KeptFile() = default;
    KeptFile(FileOps& files, std::unique_ptr<OpenFile> file) : files_(&files), file_(std::move(file)) {
        --files.handlesToSpare;
    }
    KeptFile(KeptFile&& other) noexcept
        : files_(std::exchange(other.files_, nullptr)), file_(std::move(other.file_)) {}
    KeptFile& operator=(KeptFile&& other) noexcept {
        if (this != &other) {
            letGo();
            files_ = std::exchange(other.files_, nullptr);
            file_ = std::move(other.file_);
        }
        return *this;
    }
    ~KeptFile() { letGo(); }

    // The handle, or nothing when none is kept; the write pass writes through it, which
    // closes it.
    OpenFile* get() const { return file_.get(); }

private:
    void letGo() {
        file_.reset();
        if (files_) ++std::exchange(files_, nullptr)->handlesToSpare;
    }

    FileOps* files_ = nullptr;
    std::unique_ptr<OpenFile> file_;
};

// One file of such a command: the record as the read pass found it, and the record to
// write in its place; how the file is opened, with the identity that the read pass found, so
// that the write pass writes that file and no other, and the read pass's handle while it is
// kept.
struct BatchFile {
    BatchFile(std::string filePath, const RecordLayout& layout)
        : path(std::move(filePath)), read(layout), next(layout) {}

    std::string path;
    RecordTarget target;
    RecordImage read;
    RecordImage next;
    KeptFile kept;

    bool changes() const { return !(read == next); }
};

// The files of a batch in the order they were named: a table or a stream names any number,
// and a deque grows without moving the files read so far.
using Batch = std::deque<BatchFile>;

// Tells when two entries of a batch name the same file: the same path twice, or two names
// of one file. Entries are numbered from 1 (a row of a table, a line of a stream).
class SameFiles {
public:
    // Files are looked at through `files`.
    explicit SameFiles(FileOps& files) : files_(files) {}

    // 0 for a file not seen before (it is remembered under `number`), or the number under
    // which it was seen first. A file that cannot be looked at is taken as new. `known` is
    // the file's identity when the caller has learnt it already (readForBatch's).
    std::size_t seenBefore(const std::string& path, std::size_t number,
                           const std::optional<FileIdentity>& known = std::nullopt);

private:
    struct Hash {
        std::size_t operator()(const FileIdentity& id) const {
            return std::hash<std::uint64_t>{}(id.first * 0x9e3779b97f4a7c15ull ^ id.second);
        }
    };

    FileOps& files_;
    std::unordered_map<FileIdentity, std::size_t, Hash> seen_;
};

// What the read pass made of one file: kSuccess, or the status of its fault with the
// sentence in `fault`; and the file's identity when its open handle told it.
struct BatchRead {
    int status = kSuccess;
    std::string fault;
    std::optional<FileIdentity> identity;
};

// The read pass of one file, through `files`: opens f.path as the command's reach and `by`
// say (targetFor), refusing a path or a file out of that reach (kBadInput), and reads its
// record into f.read opened for writing, so that a file that could not be written ends the
// command before anything is (kFileFailed). f.target is then how the write pass opens it,
// with the identity of the file read; f.kept its handle, while files.handlesToSpare allows.
BatchRead readForBatch(const RecordKind& kind, NamedBy by, Reach reach, FileOps& files, BatchFile& f);

// Reads the record of each file into `read` and `next` of a new batch, through
// readForBatch; the first `typed` paths are FILE arguments, the rest names of a document. A
// file named again (the same path, or another name of it) is taken once. kSuccess when every
// file can be written, or the worst status of the faults reported.
int readBatch(const RecordKind& kind, const std::vector<std::string>& paths, std::size_t typed, Reach reach,
              FileOps& files, Batch& batch, Faults& faults);

// What a dry run prints: `Name: old -> new` for each change, under a `==> path <==` line
// for each file when there are several.
void listBatchChanges(const RecordKind& kind, const Batch& files, Output& out);

// Writes each file whose record changes, in order; a file whose record stays the same is
// not written at all, and one that is no longer the file the read pass read, or whose record
// is no longer what it found, is not written over. Stops at the first file that cannot be written and says which files were
// written before it. Files are written through io.files, through their kept handles where
// they have them. Returns kSuccess or kFileFailed.
int writeBatch(const Batch& batch, Streams io);

}  // namespace tavo::cli

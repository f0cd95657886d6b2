// Moves one record between offset 0 of a data file and a RecordImage. Each call opens the
// file, makes its one transfer and closes it again (a read may keep the handle for a write
// instead, without its lock). Neither call ever creates, truncates
// or shortens a file; the bytes behind the record are neither read nor changed. Every call
// goes through a FileOps, the system's unless a caller passes its own.
//
// Each call holds a lock on the file while it has it open (FileOps.h): a read a shared one,
// a write an exclusive one, from its read of the bytes it replaces through the flush. So two
// writers, in this process or in two, never both pass the check of an unchanged file and
// then write one over the other, and no reader sees half a record. A lock that another
// program holds for longer than the FileOps's lockWait fails the call, naming the file, and
// a write then writes nothing (Untouched). A new file and a rename over the old one cannot
// serve instead: the bytes behind the record and the file's other names must stay.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "record/FileOps.h"
#include "record/RecordImage.h"
#include "record/RecordKinds.h"

namespace tavo {

// Where a record's file is, and what the file that is opened must be before a call reads or
// writes it: the checks are made on the open handle, never on the name before the open.
struct RecordTarget {
    // Names the file in messages; the path that FileOps::open takes unless `beneath` is set.
    std::string path;
    // Set: the file is opened as FileOps::openBeneath(folder, relative) opens it, so that no
    // step of its path leads out of the folder.
    bool beneath = false;
    std::string folder, relative;
    // Set (with `beneath`): the folder held open (FileOps::openFolder of the FileOps that the
    // call goes through), beneath which the file is opened instead of beneath `folder` opened
    // again; a reader or writer of many files of one folder holds it for them all.
    std::shared_ptr<const OpenFolder> within;
    // Set: the file's name as finally opened (OpenFile::finalName, every link followed) must
    // end in this kind's extension.
    const RecordKind* kind = nullptr;
    // Set: the file must be this one, the one that an earlier read found; another file at the
    // path now is refused as changed.
    std::optional<FileIdentity> identity;

    // A path opened as it is, with no checks.
    static RecordTarget at(std::string path) { return {.path = std::move(path)}; }
};

// Which check of a RecordTarget refused the file, so that a caller can say it in its words.
enum class Refusal {
    None,
    LeadsOut,   // the path leads out of the folder (openBeneath's kLeadsOut)
    NotOfKind,  // the name finally opened is not the kind's
    OtherFile,  // the file is no longer the one that `identity` names
};

// Success, or failure with a sentence a person can read: the file's name and the reason.
struct FileResult {
    bool ok = true;
    std::string message;
    Refusal refusal = Refusal::None;
    std::string opened;  // NotOfKind: the name finally opened

    static FileResult success() { return {}; }
    static FileResult failure(std::string why) { return {false, std::move(why)}; }
    explicit operator bool() const { return ok; }
};

// What a write left in the file.
enum class WriteOutcome {
    Written,         // every byte is written and flushed to the disk
    Untouched,       // nothing was written (the file could not be opened or locked, is no data file,
                     // or changed)
    Restored,        // a write failed part way; the bytes it had replaced were written back and flushed
    MayHoldPart,     // a write failed part way and the earlier bytes are not surely back
    MayNotBeOnDisk,  // every byte was written, but the flush or the close failed
};

struct WriteResult {
    WriteOutcome outcome = WriteOutcome::Written;
    // Untouched because the file no longer held the expected bytes (or fewer bytes than the record).
    bool changed = false;
    // Untouched because a check of the target refused the file; the message says which. A file
    // that is now another (Refusal::OtherFile) is told as changed, but it is not `changed`:
    // its bytes were never read.
    Refusal refusal = Refusal::None;
    // For every outcome but Written: the file's name, the reason and what the file now holds.
    std::string message;
    // The file's first bytes (up to the record's size) as read just before the write; empty when
    // the file could not be opened or read.
    std::vector<std::uint8_t> replaced;

    explicit operator bool() const { return outcome == WriteOutcome::Written; }
};

namespace RecordFile {

// Opens the target's file as it says, with none of its checks of what is opened: beneath its
// folder (the one it holds, if it holds one) where it asks, else at its path.
FileOpResult openTarget(FileOps& ops, const RecordTarget& target, FileOps::Access access, std::unique_ptr<OpenFile>& out);

// Replaces every byte of the image with bytes 0 to N-1 of the file, N the layout's size.
// Refuses anything that is not a regular file (without blocking on a FIFO or device) and a
// file shorter than N; on failure the image is left as it was.
FileResult readRecord(const std::string& path, RecordImage& image, FileOps& ops = systemFileOps());

// As readRecord, but opens the file for reading and writing (and closes it again), so that
// a command that reads every file before it writes any finds in its read pass a file that it
// could not write.
FileResult readRecordToWrite(const std::string& path, RecordImage& image, FileOps& ops = systemFileOps());

// As readRecord (or, `toWrite`, readRecordToWrite) of the target, with its checks; `seen`
// tells what the open handle names.
FileResult readRecordAt(const RecordTarget& target, RecordImage& image, FileOps& ops, bool toWrite,
                        FileStatus& seen);

// Writes the N bytes of the image over bytes 0 to N-1 of an existing regular file and
// flushes them to the disk before it reports success. It first reads the bytes it is about
// to replace; when a write fails after some bytes went out it writes those back and flushes.
WriteResult writeRecord(const std::string& path, const RecordImage& image, FileOps& ops = systemFileOps());

// As writeRecord, but writes nothing (changed, Untouched) unless the file's first N bytes are
// still exactly `expected`, the bytes read from it or written to it last.
WriteResult writeRecordIfUnchanged(const std::string& path, const RecordImage& image,
                                   std::span<const std::uint8_t> expected, FileOps& ops = systemFileOps());
// As writeRecordIfUnchanged of the target, with its checks, made before anything is read or
// written under the lock.
WriteResult writeRecordIfUnchanged(const RecordTarget& target, const RecordImage& image,
                                   std::span<const std::uint8_t> expected, FileOps& ops);

// As readRecordAt to write, but the handle is not closed: once its lock is let go, `kept`
// holds it for writeRecordIfUnchanged below (or nothing, where the lock would not go).
FileResult readRecordToKeep(const RecordTarget& target, RecordImage& image, FileOps& ops, FileStatus& seen,
                            std::unique_ptr<OpenFile>& kept);
// As writeRecordIfUnchanged of the target, through the handle that readRecordToKeep kept of the
// file that target.identity names: when the target's path still names that file (what stands
// there, a link not followed, is that regular file), the handle takes an exclusive lock and
// the file is written through it, its bytes checked again under that lock; otherwise the
// handle is closed and the target opened again, with its checks and their refusals. The
// handle is closed either way.
WriteResult writeRecordIfUnchanged(const RecordTarget& target, OpenFile& kept, const RecordImage& image,
                                   std::span<const std::uint8_t> expected, FileOps& ops);

// Writes every byte of `bytes` at `offset`, call after call. A call that fails, or that moves
// no byte, ends the loop as a failure; `count` always says how many bytes went out.
FileOpResult writeAll(OpenFile& file, std::uint64_t offset, std::span<const std::uint8_t> bytes);

}  // namespace RecordFile
}  // namespace tavo

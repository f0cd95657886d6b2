// Moves one record between offset 0 of a data file and a RecordImage. Each call opens the
// file, makes its one transfer and closes it again. Neither call ever creates, truncates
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
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "record/FileOps.h"
#include "record/RecordImage.h"

namespace tavo {

// Success, or failure with a sentence a person can read: the file's name and the reason.
struct FileResult {
    bool ok = true;
    std::string message;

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
    // For every outcome but Written: the file's name, the reason and what the file now holds.
    std::string message;
    // The file's first bytes (up to the record's size) as read just before the write; empty when
    // the file could not be opened or read.
    std::vector<std::uint8_t> replaced;

    explicit operator bool() const { return outcome == WriteOutcome::Written; }
};

namespace RecordFile {

// Replaces every byte of the image with bytes 0 to N-1 of the file, N the layout's size.
// Refuses anything that is not a regular file (without blocking on a FIFO or device) and a
// file shorter than N; on failure the image is left as it was.
FileResult readRecord(const std::string& path, RecordImage& image, FileOps& ops = systemFileOps());

// As readRecord, but opens the file for reading and writing (and closes it again), so that
// a command that reads every file before it writes any finds in its read pass a file that it
// could not write.
FileResult readRecordToWrite(const std::string& path, RecordImage& image, FileOps& ops = systemFileOps());

// As readRecordToWrite, but opens the path through FileOps::openUnlessLink, so that what it
// reads is the file that the last name of the path itself stands for, no link, and tells in
// `seen` what the open handle names. Nothing when that open fails, whatever the reason (a
// link, no file, a system that cannot tell links apart): the caller then takes the path the
// ordinary way, which names the fault.
std::optional<FileResult> readRecordToWriteUnlessLink(const std::string& path, RecordImage& image, FileOps& ops,
                                                      FileStatus& seen);

// Writes the N bytes of the image over bytes 0 to N-1 of an existing regular file and
// flushes them to the disk before it reports success. It first reads the bytes it is about
// to replace; when a write fails after some bytes went out it writes those back and flushes.
WriteResult writeRecord(const std::string& path, const RecordImage& image, FileOps& ops = systemFileOps());

// As writeRecord, but writes nothing (changed, Untouched) unless the file's first N bytes are
// still exactly `expected`, the bytes read from it or written to it last.
WriteResult writeRecordIfUnchanged(const std::string& path, const RecordImage& image,
                                   std::span<const std::uint8_t> expected, FileOps& ops = systemFileOps());

// Writes every byte of `bytes` at `offset`, call after call. A call that fails, or that moves
// no byte, ends the loop as a failure; `count` always says how many bytes went out.
FileOpResult writeAll(OpenFile& file, std::uint64_t offset, std::span<const std::uint8_t> bytes);

}  // namespace RecordFile
}  // namespace tavo

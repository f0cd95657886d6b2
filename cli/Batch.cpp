/*
 * Carries out the two passes of a command over many files. readBatch turns the paths into a batch,
 * taking each through readForBatch and dropping repeats with SameFiles; the command then edits
 * each entry's `next`, and writeBatch stores the entries whose `next` differs from `read`. The
 * bytes in `read` also serve as the expected content at write time, so a command must leave them
 * as the read pass found them.
 */
#include "cli/Batch.h"

#include "cli/FileAccess.h"
#include "record/Notation.h"
#include "record/RecordFile.h"

namespace tavo::cli {

// try_emplace leaves an existing entry alone, so the first number stays: a file passed as 1 and
// again as 3 gives 0, then 1. Numbers must start from 1, since 0 means new.
std::size_t SameFiles::seenBefore(const std::string& path, std::size_t number,
                                  const std::optional<FileIdentity>& known) {
    const std::optional<FileIdentity> identity = known ? known : identityOf(files_, path);
    if (!identity) return 0;
    const auto [at, added] = seen_.try_emplace(*identity, number);
    return added ? 0 : at->second;
}

BatchRead readForBatch(const RecordKind& kind, NamedBy by, Reach reach, FileOps& files, BatchFile& f) {
    BatchRead result;
    if (std::optional<std::string> refused = targetFor(kind, f.path, by, reach, f.target)) {
        result.status = kBadInput;
        result.fault = std::move(*refused);
        return result;
    }
    FileStatus seen;
    std::unique_ptr<OpenFile> kept;
    // Each KeptFile made below lowers handlesToSpare, so the choice is made anew for each file:
    // once the count reaches 0, files are read without keeping a handle and writeBatch opens them
    // by their target.
    const FileResult read = files.handlesToSpare > 0
                                ? RecordFile::readRecordToKeep(f.target, f.read, files, seen, kept)
                                : RecordFile::readRecordAt(f.target, f.read, files, true, seen);
    if (!read) {
        result.status = read.refusal == Refusal::None ? kFileFailed : kBadInput;
        result.fault = refusalMessage(f.path, read.refusal, read.message);
        return result;
    }
    result.identity = identityIn(seen);
    f.target.identity = result.identity;
    if (kept) f.kept = KeptFile(files, std::move(kept));
    return result;
}

int readBatch(const RecordKind& kind, const std::vector<std::string>& paths, std::size_t typed, Reach reach,
              FileOps& files, Batch& batch, Faults& faults) {
    batch.clear();
    SameFiles sameFiles(files);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        // The same file named again, by its path or another name, gets the same changes:
        // it is read and written once, under the name it was given first, and a fault of it
        // is told once.
        BatchFile& f = batch.emplace_back(path, *kind.layout);
        const NamedBy by = i < typed ? NamedBy::Argument : NamedBy::Document;
        BatchRead read = readForBatch(kind, by, reach, files, f);
        // The entry is already in the batch, so its size is a number counted from 1. For a, b, a
        // the third call returns 1 and the entry is popped, which also gives back any handle it
        // kept.
        if (sameFiles.seenBefore(path, batch.size(), read.identity) != 0) {
            batch.pop_back();
            continue;
        }
        // A faulty file does not end the loop, so one run reports the faults of all the files.
        if (read.status != kSuccess) faults.add(read.fault, read.status);
        f.next = f.read;
    }
    return faults.status();
}

void listBatchChanges(const RecordKind& kind, const Batch& files, Output& out) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files.size() > 1) fileHeader(out, files[i].path, i == 0);
        listChanges(kind, files[i].read, files[i].next, out);
        out.maybeFlush();
    }
}

int writeBatch(const Batch& batch, Streams io) {
    std::size_t written = 0;
    for (const BatchFile& f : batch) {
        if (!f.changes()) continue;
        // A file that another program changed since the read pass is refused, not overwritten.
        OpenFile* kept = f.kept.get();
        if (WriteResult result =
                kept ? RecordFile::writeRecordIfUnchanged(f.target, *kept, f.next, f.read.bytes(), io.files)
                     : RecordFile::writeRecordIfUnchanged(f.target, f.next, f.read.bytes(), io.files);
            !result) {
            report(io, refusalMessage(f.path, result.refusal, result.message));
            // The message has said what this file now holds; the trailer says what became of
            // the others.
            const bool untouched =
                result.outcome == WriteOutcome::Untouched || result.outcome == WriteOutcome::Restored;
            // With two files written and the third left untouched, this reads "The 2 files before
            // it were written; it and the files after it were not."
            if (written > 0) {
                const std::string before = written == 1 ? " file before it was" : " files before it were";
                report(io, "The " + std::to_string(written) + before + " written; " +
                               (untouched ? "it and " : "") + "the files after it were not.");
            }
            return kFileFailed;
        }
        ++written;
    }
    return kSuccess;
}

}  // namespace tavo::cli

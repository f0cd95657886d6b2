#include "cli/Batch.h"

#include "cli/FileAccess.h"
#include "record/Notation.h"
#include "record/RecordFile.h"

namespace tavo::cli {

std::size_t SameFiles::seenBefore(const std::string& path, std::size_t number,
                                  const std::optional<FileIdentity>& known) {
    const std::optional<FileIdentity> identity = known ? known : identityOf(files_, path);
    if (!identity) return 0;
    const auto [at, added] = seen_.try_emplace(*identity, number);
    return added ? 0 : at->second;
}

BatchRead readForBatch(const RecordKind& kind, const std::string& path, Reach reach, FileOps& files,
                       RecordImage& image) {
    BatchRead result;
    // Mostly the file is opened at once, refusing a link as its last name: when its folder is
    // known to lie inside, that open is all the check of its path there is to make, and the
    // open handle tells which file it is. Any other path, and any that this open fails, is
    // looked at name by name first and then read, each with its own message.
    if (withinUnlessLink(kind, path, reach)) {
        FileStatus seen;
        if (std::optional<FileResult> read = RecordFile::readRecordToWriteUnlessLink(path, image, files, seen)) {
            result.identity = identityIn(seen);
            if (!*read) {
                result.status = kFileFailed;
                result.fault = std::move(read->message);
            }
            return result;
        }
    }
    if (std::optional<std::string> refused = outOfReach(kind, path, reach, files, &result.identity)) {
        result.status = kBadInput;
        result.fault = std::move(*refused);
    } else if (FileResult read = RecordFile::readRecordToWrite(path, image, files); !read) {
        result.status = kFileFailed;
        result.fault = std::move(read.message);
    }
    return result;
}

int readBatch(const RecordKind& kind, const std::vector<std::string>& paths, Reach reach, FileOps& files,
              std::vector<BatchFile>& batch, Faults& faults) {
    batch.clear();
    batch.reserve(paths.size());
    SameFiles sameFiles(files);
    for (const std::string& path : paths) {
        // The same file named again, by its path or another name, gets the same changes:
        // it is read and written once, under the name it was given first, and a fault of it
        // is told once.
        BatchFile& f = batch.emplace_back(path, *kind.layout);
        BatchRead read = readForBatch(kind, path, reach, files, f.read);
        if (sameFiles.seenBefore(path, batch.size(), read.identity) != 0) {
            batch.pop_back();
            continue;
        }
        if (read.status != kSuccess) faults.add(read.fault, read.status);
        f.next = f.read;
        f.identity = read.identity;
    }
    return faults.status();
}

void listBatchChanges(const RecordKind& kind, const std::vector<BatchFile>& files, Output& out) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files.size() > 1) fileHeader(out, files[i].path, i == 0);
        listChanges(kind, files[i].read, files[i].next, out);
        out.maybeFlush();
    }
}

int writeBatch(const std::vector<BatchFile>& batch, Streams io) {
    std::size_t written = 0;
    for (const BatchFile& f : batch) {
        if (!f.changes()) continue;
        // A file that another program changed since the read pass is refused, not overwritten.
        if (WriteResult result =
                RecordFile::writeRecordIfUnchanged(f.path, f.next, f.read.bytes(), io.files);
            !result) {
            report(io, result.message);
            // The message has said what this file now holds; the trailer says what became of
            // the others.
            const bool untouched =
                result.outcome == WriteOutcome::Untouched || result.outcome == WriteOutcome::Restored;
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

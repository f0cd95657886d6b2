#include "cli/FolderJournal.h"

#include <string>

#include "record/Notation.h"
#include "record/RecordKinds.h"

namespace tavo::cli {
namespace {

constexpr const char* kHere = ".";

void fill(JournalEntry& entry, const BatchFile& file) {
    entry.path = file.path;
    entry.identified = file.target.identity.has_value();
    entry.device = file.target.identity ? file.target.identity->first : 0;
    entry.index = file.target.identity ? file.target.identity->second : 0;
    entry.created = false;
    const auto before = file.read.bytes();
    const auto after = file.next.bytes();
    entry.before.assign(before.begin(), before.end());
    entry.after.assign(after.begin(), after.end());
}

}  // namespace

int FolderJournal::lock(Reach reach, Streams io) {
    batch_.emplace(io.files, kHere);
    reach_ = reach;
    if (const FileOpResult locked = batch_->lock(kFolderLockWait); !locked) {
        report(io, "Cannot lock the current folder: " + locked.reason + ".");
        return kFileFailed;
    }
    return kSuccess;
}

int FolderJournal::begin(Reach reach, Streams io) {
    if (const int locked = lock(reach, io); locked != kSuccess) return nothingWritten(io, locked);
    if (const int recovered = recover(io, false); recovered != kSuccess) return nothingWritten(io, recovered);
    return kSuccess;
}

int FolderJournal::recoverOnly(Reach reach, Streams io) {
    if (const int locked = lock(reach, io); locked != kSuccess) return locked;
    return recover(io, true);
}

int FolderJournal::recover(Streams io, bool sayNothing) {
    // A journal comes with the folder, perhaps from someone else: it may put back only the
    // files that a table applied here may write: game data files (any of the kinds) inside
    // the folder, unless the command's own options allow more.
    const auto reach = [this](const std::string& path, RecordTarget& target) -> std::optional<std::string> {
        const RecordKind* kind = kindNamedBy(path);
        if (!kind && !reach_.otherKinds)
            return "Cannot put back " + inQuotes(path) +
                   ": its name names no kind of record file (--any-kind puts it back all the same).";
        return targetFor(kind ? *kind : recordKinds().front(), path, NamedBy::Document, reach_, target);
    };
    const Recovery recovery = batch_->recover(reach);
    for (const std::string& line : recoveryLines(recovery)) report(io, line);
    if (sayNothing && recovery.found == Recovery::Found::Nothing && recovery.ok())
        report(io, "Nothing to recover: every batch of writes in this folder finished.");
    return recovery.ok() ? kSuccess : kFileFailed;
}

int FolderJournal::written(const FolderBatch::Written& done, int status, Streams io) {
    if (!done.journal) {
        report(io, done.journal.message);
        return kFileFailed;
    }
    // The records are written (or the batch stopped and said what it left), and the journal
    // stands still.
    if (!done.removal) {
        report(io, done.removal.message + " The next writing command here puts back what this one wrote.");
        return kFileFailed;
    }
    return status;
}

int FolderJournal::write(const Batch& files, Streams io) {
    int status = kSuccess;
    // A batch that changes nothing writes nothing, not even its journal.
    const FolderBatch::Written done = batch_->write(
        [&](const FolderBatch::Add& add) {
            JournalEntry entry;  // the same room for every file
            for (const BatchFile& f : files) {
                if (!f.changes()) continue;
                fill(entry, f);
                if (FileResult added = add(entry); !added) return added;
            }
            return FileResult::success();
        },
        [&] { status = writeBatch(files, io); });
    return written(done, status, io);
}

int FolderJournal::writeOne(const JournalEntry& entry, Streams io, const std::function<int()>& writes) {
    int status = kSuccess;
    const FolderBatch::Written done =
        batch_->write([&](const FolderBatch::Add& add) { return add(entry); }, [&] { status = writes(); });
    return written(done, status, io);
}

}  // namespace tavo::cli

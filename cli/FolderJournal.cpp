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
    ops_ = &io.files;
    places_ = journalPlaces(kHere);
    reach_ = reach;
    if (const FileOpResult locked = ops_->lockFolder(kHere, kFolderLockWait, lock_); !locked) {
        const bool held = locked.reason == lockRefusal(Lock::Exclusive);
        report(io, "Cannot lock the current folder: " +
                       (held ? std::string("another program is writing files in it") : locked.reason) + ".");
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
    const Recovery recovery = recoverJournal(*ops_, places_, reach);
    for (const std::string& line : recoveryLines(recovery)) report(io, line);
    if (sayNothing && recovery.found == Recovery::Found::Nothing && recovery.ok())
        report(io, "Nothing to recover: every batch of writes in this folder finished.");
    return recovery.ok() ? kSuccess : kFileFailed;
}

int FolderJournal::open(JournalWriter& journal, Streams io) { return check(journal.create(places_), io); }

int FolderJournal::check(const FileResult& result, Streams io) {
    if (result) return kSuccess;
    report(io, result.message);
    return kFileFailed;
}

int FolderJournal::close(JournalWriter& journal, int status, Streams io) {
    // The records are written (or the batch stopped and said what it left): the journal goes.
    if (const FileResult removed = journal.remove(); !removed) {
        report(io, removed.message + " The next writing command here puts back what this one wrote.");
        return kFileFailed;
    }
    return status;
}

int FolderJournal::write(const std::vector<BatchFile>& files, Streams io) {
    JournalWriter journal(*ops_);
    bool any = false;
    JournalEntry entry;  // the same room for every file
    for (const BatchFile& f : files) {
        if (!f.changes()) continue;
        if (!any) {
            if (const int opened = open(journal, io); opened != kSuccess) return opened;
            any = true;
        }
        fill(entry, f);
        if (const int added = check(journal.add(entry), io); added != kSuccess) return added;
    }
    // A batch that changes nothing writes nothing, not even its journal.
    if (!any) return writeBatch(files, io);
    if (const int committed = check(journal.commit(), io); committed != kSuccess) return committed;
    return close(journal, writeBatch(files, io), io);
}

}  // namespace tavo::cli

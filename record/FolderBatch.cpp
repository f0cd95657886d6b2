/*
 * Ties one folder's lock to its crash journal. A caller locks, recovers, then writes through one
 * object; the lock and the journal places are its shared state, and no step checks that the
 * earlier ones ran.
 */
#include "record/FolderBatch.h"

#include <utility>

namespace tavo {

// places_ is built from folder_, as the parameter is moved from by then, so folder_ must stay
// declared before places_.
FolderBatch::FolderBatch(FileOps& ops, std::string folder)
    : ops_(ops), folder_(std::move(folder)), places_(journalPlaces(folder_)) {}

FileOpResult FolderBatch::lock(std::chrono::milliseconds wait) {
    FileOpResult locked = ops_.lockFolder(folder_, wait, lock_);
    if (!locked && locked.reason == lockRefusal(Lock::Exclusive)) locked.reason = kFolderHeld;
    return locked;
}

Recovery FolderBatch::recover(const JournalReach& reach) { return recoverJournal(ops_, places_, reach); }

FolderBatch::Written FolderBatch::write(const std::function<FileResult(const Add&)>& entries,
                                        const std::function<void()>& records) {
    Written done;
    JournalWriter journal(ops_);
    bool made = false;
    done.journal = entries([&](const JournalEntry& entry) {
        if (!made) {
            if (FileResult created = journal.create(places_); !created) return created;
            made = true;
        }
        return journal.add(entry);
    });
    // Committed before any record changes, so a crash midway finds a whole journal to undo from.
    // Without an entry no journal file is open to commit.
    if (done.journal && made) done.journal = journal.commit();
    if (!done.journal) return done;
    records();
    if (made) done.removal = journal.remove();
    return done;
}

bool unfinishedBatchIn(FileOps& ops, const std::string& folder) {
    std::unique_ptr<OpenFile> lock;
    if (!ops.lockFolder(folder, std::chrono::milliseconds{0}, lock)) return false;
    const JournalPlaces places = journalPlaces(folder);
    const auto stands = [&](const JournalPlace& place) {
        FileStatus status;
        // A status that cannot be read counts as no journal.
        return ops.statusAt(place.path, status) && status.type != FileType::Absent;
    };
    return stands(places.beside) || (places.fallback && stands(*places.fallback));
}

}  // namespace tavo

// A batch of record writes in one folder, all or nothing across a crash through its journal
// (Journal.h), as every writer of records runs one: the writing commands in the current
// folder, the editors in the folder of their file, the table window in its folder. It takes
// the folder's lock, which it holds until it goes; undoes first a batch that did not finish
// there; then writes the journal of its own batch, has the records written, and removes the
// journal.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "record/FileOps.h"
#include "record/Journal.h"
#include "record/RecordFile.h"

namespace tavo {

class FolderBatch {
public:
    FolderBatch(FileOps& ops, std::string folder);

    // Takes the folder's lock, waiting up to `wait` for another batch there. The reason when
    // it cannot, as a person reads it: kFolderHeld while another batch holds it.
    FileOpResult lock(std::chrono::milliseconds wait);
    // Undoes a batch that did not finish in the folder, over the files that `reach` lets it
    // write (recoverJournal). The lock is held.
    Recovery recover(const JournalReach& reach);

    // Hands the journal one file's entry.
    using Add = std::function<FileResult(const JournalEntry& entry)>;
    // What came of a batch's journal.
    struct Written {
        FileResult journal;  // failed: the journal could not be written, and so no record was
        FileResult removal;  // failed: the records' step ran, but the journal still stands
    };
    // Writes a batch, the lock held: `entries` hands `add` the entry of every file that the
    // batch writes, in order, and gives back the first failure of `add` (or success); the
    // journal is committed, `records` writes the records, and the journal is removed. The
    // journal is made only at the first entry: a batch of none writes no journal, and
    // `records` runs all the same.
    Written write(const std::function<FileResult(const Add& add)>& entries, const std::function<void()>& records);

    const std::string& folder() const { return folder_; }
    const JournalPlaces& places() const { return places_; }

private:
    FileOps& ops_;
    std::string folder_;
    JournalPlaces places_;
    std::unique_ptr<OpenFile> lock_;
};

// Why a folder's lock was refused while another batch held it past the wait.
inline constexpr const char* kFolderHeld = "another program is writing files in it";

// Whether a journal stands in the folder (beside its files or at the fallback) that no batch
// holds the folder's lock for: one whose batch did not finish. Waits for no lock; a folder
// whose lock is held, or that cannot be locked, has none.
bool unfinishedBatchIn(FileOps& ops, const std::string& folder);

}  // namespace tavo

// The batch of the current folder (record/FolderBatch.h), as the writing commands run it. Every
// file a command writes lies inside the current folder unless --outside is given; with it,
// the journal stays in the current folder all the same and names each file by its path as
// the command opened it, so that a recovery run from the same folder finds them again.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "cli/Batch.h"
#include "cli/Reach.h"
#include "cli/Report.h"
#include "record/FolderBatch.h"

namespace tavo::cli {

class FolderJournal {
public:
    // Takes the current folder's lock, which it holds until it goes, then undoes a batch that
    // did not finish there, saying what it did; its files are io.files, here and after. It writes only the files that `reach` lets
    // a command write, whatever their names (--outside lets it write anywhere). kSuccess;
    // or, after the message and "Nothing was written.", kFileFailed when the lock could not
    // be had or a file could not be put back (the command then writes nothing).
    int begin(Reach reach, Streams io);

    // Only the recovery, for the recover command: kSuccess when there was nothing to undo
    // or every file holds its old record or was left alone for a reason given, else
    // kFileFailed.
    int recoverOnly(Reach reach, Streams io);

    // Writes the batch as writeBatch does, through a journal of the files whose record
    // changes: the journal first, then the records, then the journal is removed.
    int write(const Batch& files, Streams io);

    // The same for one file: `entry` says what the file holds and what it will hold, and
    // `writes` writes it (kSuccess or another status, its messages given).
    int writeOne(const JournalEntry& entry, Streams io, const std::function<int()>& writes);

private:
    int lock(Reach reach, Streams io);
    int recover(Streams io, bool sayNothing);
    // The status of a batch that FolderBatch::write ran, `status` that of its records.
    int written(const FolderBatch::Written& done, int status, Streams io);

    std::optional<FolderBatch> batch_;
    Reach reach_;
};

}  // namespace tavo::cli

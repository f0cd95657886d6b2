// The journal of the current folder (record/Journal.h), as the writing commands use it. Every
// file a command writes lies inside the current folder unless --outside is given; with it,
// the journal stays in the current folder all the same and names each file by its path as
// the command opened it, so that a recovery run from the same folder finds them again.
#pragma once

#include <memory>
#include <vector>

#include "cli/Batch.h"
#include "cli/Reach.h"
#include "cli/Report.h"
#include "record/FileOps.h"
#include "record/Journal.h"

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
    int write(const std::vector<BatchFile>& files, Streams io);

    // The same for one file: `entry` says what the file holds and what it will hold, and
    // `writes` writes it (kSuccess or another status, its messages given).
    template <class Writes>
    int writeOne(const JournalEntry& entry, Streams io, Writes writes) {
        JournalWriter journal(*ops_);
        if (const int opened = open(journal, io); opened != kSuccess) return opened;
        if (const int added = check(journal.add(entry), io); added != kSuccess) return added;
        if (const int committed = check(journal.commit(), io); committed != kSuccess) return committed;
        return close(journal, writes(), io);
    }

private:
    int open(JournalWriter& journal, Streams io);
    int check(const FileResult& result, Streams io);
    int close(JournalWriter& journal, int status, Streams io);
    int lock(Reach reach, Streams io);
    int recover(Streams io, bool sayNothing);

    FileOps* ops_ = nullptr;
    JournalPlaces places_;
    Reach reach_;
    std::unique_ptr<OpenFile> lock_;
};

}  // namespace tavo::cli

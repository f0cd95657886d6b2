// The journal of a window's writes (record/FolderBatch.h), the writing commands' own: an
// editor keeps it in the folder of its file, the table window in its folder, so that
// tavo-record run there finds it as it finds its own, and the windows find the commands'.
// Its entries name each file by its path relative to that folder. Every write goes under the
// folder's lock, after the recovery of a batch that did not finish there; the lock is not
// held while a question is open.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "editor/WritePolicy.h"
#include "record/FileOps.h"
#include "record/Journal.h"
#include "record/RecordFile.h"
#include "record/RecordImage.h"

namespace tavo {

// The folder whose journal a file's writes go through, and the file's name in it.
std::pair<std::string, std::string> journalFolderOf(const std::string& path);

// What a recovery from a window puts back: files named as one of the kinds, opened beneath
// the folder as the table opens them (no step of their names leads out), and `own`, the
// editor's file by its name in the folder, whatever that name is.
JournalReach windowReach(const std::string& folder, const std::string& own);

// When a batch of writes in the folder did not finish (its journal stands, no batch holds
// the folder's lock), asks whether to put back the files it changed, and on yes does. The
// sentences that say what came of it; nothing when the user left it, or nothing was there.
std::vector<std::string> offerRecovery(FileOps& files, const std::string& folder, const std::string& own,
                                       const Asker& ask);

// The sentences of a recovery as one message, a line each.
std::string joinedLines(const std::vector<std::string>& lines);

// One file of a window's batch: the guarded write of RecordFile::writeRecordIfUnchanged.
struct JournaledWrite {
    std::string name;       // in the journal: the file's path relative to the folder
    RecordTarget target;    // how the write opens it
    const RecordImage* record = nullptr;  // what it will hold
    std::span<const std::uint8_t> held;   // what it must still hold for the write to go out
};

struct JournaledWrites {
    // The batch did not begin (the folder's lock, the recovery before it, the journal):
    // the sentence that says why and that nothing was written. `results` is then empty.
    std::string failure;
    std::vector<WriteResult> results;    // each write's, in order
    std::vector<std::string> recovered;  // what the recovery before the batch did
    // The records' writes ran, but the journal still stands: the sentence that says so.
    std::string removal;
};

// Writes the batch through the folder's journal, the lock waiting as long as files.lockWait.
JournaledWrites writeJournaled(FileOps& files, const std::string& folder, const std::string& own,
                               std::span<const JournaledWrite> writes);

// The policy's write of one file through the folder's journal, `name` its name there; what
// the recovery before it did goes to `tell`. A batch that does not begin writes nothing and
// gives its failure as the write's.
GuardedWrite journaledWrite(FileOps& files, std::string folder, std::string name, std::string own,
                            std::function<void(const std::vector<std::string>& recovered)> tell);

}  // namespace tavo

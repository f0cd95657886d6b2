// The journal of a batch of record writes, which makes the batch all or nothing across a
// crash: a program killed, a closed terminal, the out-of-memory killer or a power cut.
//
// Before the first record of a batch is written, the batch writes its journal: for each file
// its path (as the batch opens it), its identity, its record as read (the pre-image) and the
// record the batch writes, each entry with its checksum; then a trailer with the number of
// entries and a checksum of the whole journal. The journal and its folder are flushed; then
// the records are written and flushed; then the journal is removed and its folder flushed. A
// journal that still stands means that a batch did not finish, and recover() undoes it:
// every file whose record holds, byte for byte, either its pre-image or the batch's record
// (a write torn part way holds both) gets its pre-image back; a file that holds anything
// else, is gone, or is another file than the batch's now, is named and left as it is, so
// that nothing another program wrote since is lost. A journal without its trailer, or whose
// checksum fails, was never finished, so no record had been written yet: it is removed.
//
// The journal of a folder's batch lives in that folder under kJournalName, so that it
// travels with the folder and any program run there sees it, or, where the folder cannot
// hold it (a read-only folder with writable files), in the user's state folder under a name
// made from the folder's path. One batch at a time runs in a folder: it holds the folder's
// lock (FileOps::lockFolder) from its recovery through the removal of its journal, and a
// journal that stands while nobody holds the lock is one whose batch is gone.
//
// The format, little-endian throughout:
//   header   "TAVO-JNL", u32 version (2), u32 0
//   entry    u32 "TJEN", u32 flags (1: identified, 2: created), u64 device, u64 index,
//            u32 path bytes, u32 pre-image bytes, u32 record bytes, u32 run bytes,
//            the path, the pre-image, the runs, u64 checksum of the entry's bytes so far
//   run      u32 offset, u32 length (not 0), the record's bytes there: the record is the
//            pre-image (0 past its end) with its runs, in order of offset and apart, over it
// Version 1 held the record itself in place of the runs (run bytes 0); it is still read.
//   trailer  u32 "TJND", u32 0, u64 entries, u64 checksum of the journal
// The journal's checksum starts from the header's and takes in each entry's in turn.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "record/FileOps.h"
#include "record/RecordFile.h"

namespace tavo {

// The journal's name in the folder whose files it protects.
inline constexpr const char* kJournalName = ".tavo-journal";

// How long a batch waits for another batch in the same folder to finish: a batch of many
// thousand files on a slow disk takes that long.
inline constexpr std::chrono::milliseconds kFolderLockWait{30'000};

// One file of a batch, as its journal holds it.
struct JournalEntry {
    std::string path;  // as the batch opens it
    bool identified = false;  // device and index tell which file the batch read
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    bool created = false;  // nothing stood at the path: the batch makes the file
    std::vector<std::uint8_t> before;  // the record as read; empty for a file the batch makes
    std::vector<std::uint8_t> after;   // the record the batch writes
};

// A place for a journal: the file and the folder that holds it.
struct JournalPlace {
    std::string folder;
    std::string path;
    bool makeFolder = false;  // the folder is made (with its parents) when it is missing
};

// Where a folder's journal may live: beside its files, and the fallback in the user's state
// folder ($XDG_STATE_HOME/tavo-record, else ~/.local/state/tavo-record; on Windows
// %LOCALAPPDATA%\tavo-record), named journal-HASH after the folder's full path. No fallback
// when there is no such folder to be had.
struct JournalPlaces {
    JournalPlace beside;
    std::optional<JournalPlace> fallback;
};
JournalPlaces journalPlaces(const std::string& folder);

// The checksum of the journal's format: 64 bits, fast, over any bytes, from `seed`.
std::uint64_t journalChecksum(std::span<const std::uint8_t> bytes, std::uint64_t seed = 0);

// Writes one batch's journal: create, add each file, commit, and once every record is
// written, remove. The entries go out through a buffer of bounded size, a write call for each
// buffer full, so that a batch of any size holds little of its journal in memory. On any
// failure the journal is removed again (as it is by the destructor of one not committed):
// a batch that cannot write its journal writes no record.
class JournalWriter {
public:
    explicit JournalWriter(FileOps& ops) : ops_(ops) {}
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Makes the journal at the first of the places that can hold it; a message that names
    // the journal beside the files when neither can.
    FileResult create(const JournalPlaces& places);
    FileResult add(const JournalEntry& entry);
    // Writes the trailer and the rest of the buffer, flushes the journal and its folder.
    // From its success on, the records may be written.
    FileResult commit();
    // The batch is over: the journal is removed and its folder flushed.
    FileResult remove();

    // Where the journal was made.
    const JournalPlace& place() const { return place_; }

private:
    FileResult fail(const std::string& reason);
    FileResult writeBuffer();

    FileOps& ops_;
    JournalPlace place_;
    std::unique_ptr<OpenFile> file_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t offset_ = 0;  // where the buffer goes in the journal
    std::uint64_t entries_ = 0;
    std::uint64_t checksum_ = 0;
    bool committed_ = false;
};

// What stands at a journal's path.
enum class JournalState {
    Missing,     // nothing: no batch is unfinished
    Unfinished,  // a journal that is not whole: its batch had written no record
    Whole,       // a whole journal, every checksum right
    Unreadable,  // a journal that could not be read (the reason says why)
};

// Reads the journal at `path`: checks it whole first, then, for a whole one, gives each entry
// to `each` in order (a reading at a time, so that its size costs no memory).
JournalState readJournal(FileOps& ops, const std::string& path, const std::function<void(const JournalEntry&)>& each,
                         std::string& reason);

// What recovery did with one file of a batch that did not finish.
enum class Recovered {
    PutBack,     // the file held the batch's record, or part of it: its pre-image is back
    AlreadyOld,  // the file held its pre-image still
    Removed,     // the batch had made the file, which held the batch's record or part of it
    NeverMade,   // the batch would have made the file, and nothing stands there
    Gone,        // nothing stands at the path: nothing to put back
    Replaced,    // another file than the batch's stands at the path now; left alone
    Other,       // the record holds neither the pre-image nor the batch's record; left alone
    Refused,     // the caller may not write the file (its reason says why); left alone for now
    Failed,      // the file could not be looked at or put back (its reason says why)
};

struct RecoveredFile {
    std::string path;
    Recovered outcome;
    std::string reason;  // for Failed, Other and Refused: why, as a person reads it
};

// What recover() found and did.
struct Recovery {
    enum class Found {
        Nothing,     // no journal: every batch finished
        Unfinished,  // a journal that was never complete, removed: no record had been written
        Batch,       // a complete journal: its batch was undone
    };
    Found found = Found::Nothing;
    std::string journal;  // the journal found
    std::size_t files = 0;  // files in its batch
    std::size_t putBack = 0, alreadyOld = 0;
    // Every file that did not simply get its pre-image back or hold it still, in the
    // journal's order.
    std::vector<RecoveredFile> named;
    // Why the journal could not be read or removed; empty when it was handled. A journal
    // over a file that could not be put back (Failed, Refused) is kept, so that recovery can
    // be tried again.
    std::string failure;
    bool kept = false;

    // Whether every file holds its old record or was left alone for a reason (not Failed or
    // Refused), and the journal is gone.
    bool ok() const { return failure.empty() && !kept; }
};

// Why the caller may not write the file at a path, or nothing when it may, with `target`
// (RecordTarget::at(path) until then) saying how it is opened: beneath a folder, and only
// where the name finally opened is a kind's. A journal comes with its folder, from whoever
// made the folder, so its paths are judged and opened as a table's are.
using JournalReach = std::function<std::optional<std::string>(const std::string& path, RecordTarget& target)>;

// Finds the journal of a batch at either of the places and undoes that batch, over the files
// that `reach` lets it write (all, when it is empty). The caller holds the folder's lock, so
// that no running batch's journal is taken for a dead one.
Recovery recoverJournal(FileOps& ops, const JournalPlaces& places, const JournalReach& reach = {});

// The lines that say what a recovery did, each a sentence, for the user: nothing when there
// was nothing to do.
std::vector<std::string> recoveryLines(const Recovery& recovery);

}  // namespace tavo

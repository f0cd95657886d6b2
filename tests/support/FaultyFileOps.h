// File operations over the system's that go wrong where a test says: an open (of a file or
// of a folder to hold), a status or a read call that fails, read calls that are cut short or find the end early, write calls that
// are cut short, make no progress or fail, a lock, a flush or a close that fails, and hooks
// before every open and every write call so that a test can change the file between two
// passes or hold a writer between its check of the file and its write. Every call goes
// through to the system's (opens of every kind, held folders, standard input, statusAt and
// remove), and
// locks with the wait that the caller gives; with no fault set, these are the system's
// operations exactly.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "record/FileOps.h"

namespace tavo::testing {

// What one read call does: moves at most `atMost` bytes (0: none, as at the end of the file),
// or fails with `failure` before moving any.
struct ReadStep {
    std::size_t atMost = std::numeric_limits<std::size_t>::max();
    std::string failure;

    static ReadStep upTo(std::size_t n) { return {n, {}}; }
    static ReadStep endOfFile() { return {0, {}}; }
    static ReadStep fails(std::string reason) { return {0, std::move(reason)}; }
};

// What one write call does: moves at most `atMost` bytes (0: none, a call without progress),
// or fails with `failure` before moving any.
struct WriteStep {
    std::size_t atMost = std::numeric_limits<std::size_t>::max();
    std::string failure;

    static WriteStep upTo(std::size_t n) { return {n, {}}; }
    static WriteStep noProgress() { return {0, {}}; }
    static WriteStep fails(std::string reason) { return {0, std::move(reason)}; }
};

class FaultyFileOps : public FileOps {
public:
    // every open (of a path, beneath a folder, or of standard input) fails with this reason,
    // opening nothing
    std::optional<std::string> openFailure;
    std::optional<std::string> statusFailure;  // every status fails with this reason
    // The next read and write calls, over every file opened through this object, in order;
    // once they are used up, calls go through unchanged.
    std::deque<ReadStep> reads;
    std::deque<WriteStep> writes;
    std::optional<std::string> lockFailure;   // every lock fails with this reason, taking none
    std::optional<std::string> flushFailure;  // every flush fails with this reason
    std::optional<std::string> closeFailure;  // every close fails with this reason (after closing)
    // Runs before each open of a path (beneath a folder too, with the path as pathInFolder
    // joins them) with its path and access.
    std::function<void(const std::string& path, Access access)> beforeOpen;
    // Runs before each statusAt with its path.
    std::function<void(const std::string& path)> beforeStatusAt;
    // Runs before each write call with the path that the file was opened by.
    std::function<void(const std::string& path)> beforeWrite;
    // The paths that are opened as the system opens them, without any of the faults or hooks
    // above (a batch's journal, when the faults are meant for its data files).
    std::function<bool(const std::string& path)> unfaulted;

    int writeCalls = 0;  // every write call made, faulty or not

    FileOpResult open(const std::string& path, Access access, std::unique_ptr<OpenFile>& out) override;
    FileOpResult openBeneath(const std::string& folder, const std::string& path, Access access,
                             std::unique_ptr<OpenFile>& out) override;
    // The system's folder, and the system's opens beneath it, with the faults and hooks of an
    // open by name; folderOpenFailure fails openFolder, opening nothing.
    std::optional<std::string> folderOpenFailure;
    FileOpResult openFolder(const std::string& folder, std::unique_ptr<OpenFolder>& out) override;
    FileOpResult openBeneath(const OpenFolder& folder, const std::string& path, Access access,
                             std::unique_ptr<OpenFile>& out) override;
    FileOpResult openStandardInput(std::unique_ptr<OpenFile>& out) override;
    FileOpResult statusAt(const std::string& path, FileStatus& out) override;
    FileOpResult remove(const std::string& path) override;
    // Go through to the system's, unless folderFlushFailure says otherwise.
    std::optional<std::string> folderFlushFailure;  // every flush of a folder fails with this reason
    FileOpResult flushFolder(const std::string& folder) override;
    FileOpResult lockFolder(const std::string& folder, std::chrono::milliseconds wait,
                            std::unique_ptr<OpenFile>& out) override;
};

// Whether the path is a batch's journal (record/Journal.h), for `unfaulted`: a test whose
// faults are meant for the records that a window or a command writes spares their journal.
bool isJournal(const std::string& path);

// A fault on the way to a record, as every reader of one meets it: the operations it needs
// and the reason that the reader's message must give after the file's name.
struct ReadFault {
    std::string name;
    std::function<void(FaultyFileOps&)> inject;
    std::string reason;
};

// Every fault of open, status, lock and read that fails the call, for a file of at least a
// few hundred bytes: what a writer, which reads the bytes it replaces first, meets too.
std::vector<ReadFault> readFailures();

// readFailures, then the reads that find the end too early, for a record of `recordSize`
// bytes in a file that holds at least that many.
std::vector<ReadFault> readFaults(std::size_t recordSize);

}  // namespace tavo::testing

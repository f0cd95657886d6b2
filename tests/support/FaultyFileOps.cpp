/*
 * Passes file operations on to the system's while injecting the failures, short transfers and
 * hooks that a test has set on the FaultyFileOps object. Opens that go through openThrough wrap
 * the real file in a FaultyFile, which consults that object again on each faultable call, so
 * faults set after the open still take effect. The read and write steps are queues shared by all
 * files wrapped for the same object and are used up in call order, whereas the optional failures
 * stay in force until the test clears them. The functions at the end build tables of read faults,
 * each with its setup and the message to expect.
 */
#include "tests/support/FaultyFileOps.h"

#include <algorithm>
#include <string>
#include <utility>

#include "record/Journal.h"

namespace tavo::testing {
namespace {

// Owns the real file but only refers to the FaultyFileOps, which must therefore outlive every file
// it opened.
class FaultyFile final : public OpenFile {
public:
    FaultyFile(std::unique_ptr<OpenFile> inner, std::string path, FaultyFileOps& ops)
        : inner_(std::move(inner)), path_(std::move(path)), ops_(ops) {}

    FileOpResult status(FileStatus& out) override {
        if (ops_.statusFailure) return FileOpResult::failed(*ops_.statusFailure);
        return inner_->status(out);
    }
    FileOpResult readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
        // Once the script has run out, reads go through unchanged.
        if (ops_.reads.empty()) return inner_->readAt(offset, into);
        // The step leaves the queue before it is acted on, so a failing step is used up as well
        // and the next read gets the one after it.
        const ReadStep step = std::move(ops_.reads.front());
        ops_.reads.pop_front();
        if (!step.failure.empty()) return FileOpResult::failed(step.failure);
        // A read of zero bytes that succeeds is how the end of the file appears; the real file is
        // not asked.
        if (step.atMost == 0) return FileOpResult::done(0);
        // span::first needs a count within the span, hence the min: a step of 100 gives a
        // 4096-byte buffer at most 100 bytes and a 40-byte buffer at most 40.
        return inner_->readAt(offset, into.first(std::min(step.atMost, into.size())));
    }
    FileOpResult writeAt(std::uint64_t offset, std::span<const std::uint8_t> from) override {
        // Counted before anything can fail, so the number covers attempts, not successes.
        ++ops_.writeCalls;
        // Runs before the script is looked at, so the hook can still queue a step for this very
        // write.
        if (ops_.beforeWrite) ops_.beforeWrite(path_);
        if (ops_.writes.empty()) return inner_->writeAt(offset, from);
        const WriteStep step = std::move(ops_.writes.front());
        ops_.writes.pop_front();
        if (!step.failure.empty()) return FileOpResult::failed(step.failure);
        // Reports success with nothing written, a case distinct from a failure that the caller's
        // write loop has to handle.
        if (step.atMost == 0) return FileOpResult::done(0);
        return inner_->writeAt(offset, from.first(std::min(step.atMost, from.size())));
    }
    FileOpResult flush() override {
        if (ops_.flushFailure) return FileOpResult::failed(*ops_.flushFailure);
        return inner_->flush();
    }
    FileOpResult lock(Lock kind, std::chrono::milliseconds wait) override {
        if (ops_.lockFailure) return FileOpResult::failed(*ops_.lockFailure);
        return inner_->lock(kind, wait);
    }
    FileOpResult unlock() override { return inner_->unlock(); }
    FileOpResult finalName(std::string& out) override { return inner_->finalName(out); }
    FileOpResult close() override {
        // The real file is closed first, so an injected failure does not leak the handle; it only
        // replaces the result.
        const FileOpResult closed = inner_->close();
        if (ops_.closeFailure) return FileOpResult::failed(*ops_.closeFailure);
        return closed;
    }

private:
    std::unique_ptr<OpenFile> inner_;
    std::string path_;
    FaultyFileOps& ops_;
};

// An open of the system's, put behind the faults unless it fails; with openFailure set,
// nothing is opened.
template <class Open>
FileOpResult openThrough(FaultyFileOps& ops, const std::string& path, std::unique_ptr<OpenFile>& out, Open open) {
    if (ops.openFailure) return FileOpResult::failed(*ops.openFailure);
    // Opening into a local leaves out untouched when the open fails.
    std::unique_ptr<OpenFile> inner;
    FileOpResult result = open(inner);
    if (result) out = std::make_unique<FaultyFile>(std::move(inner), path, ops);
    return result;
}

}  // namespace

FileOpResult FaultyFileOps::open(const std::string& path, Access access, std::unique_ptr<OpenFile>& out) {
    // Such a path gets the system's file unwrapped: no hook runs, no failure applies, and its
    // reads and writes use up no steps.
    if (unfaulted && unfaulted(path)) return systemFileOps().open(path, access, out);
    if (beforeOpen) beforeOpen(path, access);
    return openThrough(*this, path, out, [&](auto& inner) { return systemFileOps().open(path, access, inner); });
}

FileOpResult FaultyFileOps::openBeneath(const std::string& folder, const std::string& path, Access access,
                                        std::unique_ptr<OpenFile>& out) {
    // The joined path serves only the hooks; the real open still gets folder and path separately,
    // so the system's own handling of the folder is what gets exercised.
    const std::string joined = folder.empty() ? path : pathInFolder(folder, path);
    if (beforeOpen) beforeOpen(joined, access);
    return openThrough(*this, joined, out,
                       [&](auto& inner) { return systemFileOps().openBeneath(folder, path, access, inner); });
}

FileOpResult FaultyFileOps::openFolder(const std::string& folder, std::unique_ptr<OpenFolder>& out) {
    // Has its own failure, apart from openFailure, so a test can let the folder open and fail only
    // the file beneath it.
    if (folderOpenFailure) return FileOpResult::failed(*folderOpenFailure);
    return systemFileOps().openFolder(folder, out);
}

FileOpResult FaultyFileOps::openBeneath(const OpenFolder& folder, const std::string& path, Access access,
                                        std::unique_ptr<OpenFile>& out) {
    const std::string joined = folder.name().empty() ? path : pathInFolder(folder.name(), path);
    if (beforeOpen) beforeOpen(joined, access);
    return openThrough(*this, joined, out,
                       [&](auto& inner) { return systemFileOps().openBeneath(folder, path, access, inner); });
}

FileOpResult FaultyFileOps::openStandardInput(std::unique_ptr<OpenFile>& out) {
    // No beforeOpen hook runs here, though openFailure applies; "-" is the path a write hook would
    // see.
    return openThrough(*this, "-", out, [](auto& inner) { return systemFileOps().openStandardInput(inner); });
}

FileOpResult FaultyFileOps::statusAt(const std::string& path, FileStatus& out) {
    // Lets a test change the file just before its status is taken. The injected statusFailure does
    // not apply here, only to files already open.
    if (beforeStatusAt) beforeStatusAt(path);
    return systemFileOps().statusAt(path, out);
}

FileOpResult FaultyFileOps::remove(const std::string& path) { return systemFileOps().remove(path); }

FileOpResult FaultyFileOps::flushFolder(const std::string& folder) {
    if (folderFlushFailure) return FileOpResult::failed(*folderFlushFailure);
    return systemFileOps().flushFolder(folder);
}

FileOpResult FaultyFileOps::lockFolder(const std::string& folder, std::chrono::milliseconds wait,
                                       std::unique_ptr<OpenFile>& out) {
    // The lock file is returned unwrapped, so lockFailure does not affect it.
    return systemFileOps().lockFolder(folder, wait, out);
}

// Compares only the ending, so the journal is recognised in whichever folder it lies.
bool isJournal(const std::string& path) { return path.ends_with(kJournalName); }

// These faults do not depend on the record's size, except that the part-way failure is reached
// only by a reader that wants more than 100 bytes.
std::vector<ReadFault> readFailures() {
    return {
        {"the open fails", [](FaultyFileOps& ops) { ops.openFailure = "Permission denied"; },
         "Permission denied"},
        {"the status fails", [](FaultyFileOps& ops) { ops.statusFailure = "Input/output error"; },
         "Input/output error"},
        // Before any byte is read: a read that would fail is never made.
        {"the lock fails",
         [](FaultyFileOps& ops) {
             ops.lockFailure = "No locks available";
             // The two texts differ on purpose: a reader that read before locking would report
             // this one and miss the expected message.
             ops.reads = {ReadStep::fails("Input/output error")};
         },
         "No locks available"},
        {"the first read fails",
         [](FaultyFileOps& ops) { ops.reads = {ReadStep::fails("Input/output error")}; }, "Input/output error"},
        {"a read fails part way",
         [](FaultyFileOps& ops) { ops.reads = {ReadStep::upTo(100), ReadStep::fails("Stale file handle")}; },
         "Stale file handle"},
    };
}

// Adds early ends of file to the failures above. The record must be longer than 100 bytes, or the
// step of 100 would already deliver it whole, and the file on disk must hold enough bytes for the
// steps to hand out.
std::vector<ReadFault> readFaults(std::size_t recordSize) {
    const auto holds = [recordSize](std::size_t n) {
        return "it holds " + std::to_string(n) + " bytes, fewer than the " + std::to_string(recordSize) +
               " bytes of the record";
    };
    std::vector<ReadFault> faults = readFailures();
    faults.insert(faults.end(), {
        {"the end comes at once", [](FaultyFileOps& ops) { ops.reads = {ReadStep::endOfFile()}; }, holds(0)},
        // The file shrank after its size was taken.
        {"the end comes early",
         [](FaultyFileOps& ops) { ops.reads = {ReadStep::upTo(100), ReadStep::endOfFile()}; }, holds(100)},
        {"short reads, then the end a byte early",
         [recordSize](FaultyFileOps& ops) {
             // For a record of 512 bytes the steps give 1, then up to 510, then the end: 511
             // bytes, which is holds(recordSize - 1). The size is captured by value because the
             // setup runs after this function has returned.
             ops.reads = {ReadStep::upTo(1), ReadStep::upTo(recordSize - 2), ReadStep::endOfFile()};
         },
         holds(recordSize - 1)},
    });
    return faults;
}

}  // namespace tavo::testing

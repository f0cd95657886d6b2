// File operations over the system's that go wrong where a test says: write calls that are cut
// short, make no progress or fail, a flush or close that fails, and a hook before every open
// so that a test can change the file between two passes.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "record/FileOps.h"

namespace tavo::testing {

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
    // The next write calls, over every file opened through this object, in order; once they are
    // used up, writes go through unchanged.
    std::deque<WriteStep> writes;
    std::optional<std::string> flushFailure;  // every flush fails with this reason
    std::optional<std::string> closeFailure;  // every close fails with this reason (after closing)
    // Runs before each open with its path and access.
    std::function<void(const std::string& path, Access access)> beforeOpen;

    int writeCalls = 0;  // every write call made, faulty or not

    FileOpResult open(const std::string& path, Access access, std::unique_ptr<OpenFile>& out) override;
    FileOpResult remove(const std::string& path) override;
};

}  // namespace tavo::testing

// A batch keeps the handles of its read pass for its write pass only while it has handles to
// spare; the files past them are closed after their read and opened again to be written. Both
// kinds are written alike, hold no lock between the passes, and refuse a file that changed
// between the passes or that another file replaced at its path.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Batch.h"
#include "cli/Output.h"
#include "record/RecordKinds.h"
#include "tests/support/FaultyFileOps.h"
#include "tests/support/TestFiles.h"

namespace tavo::cli {
namespace {

using testing::Bytes;
using testing::contents;
using testing::randomBytes;

constexpr std::size_t kFiles = 5;
constexpr std::size_t kSpare = 2;  // the first two files keep their handles

class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ops_.handlesToSpare = kSpare;
        for (std::size_t i = 0; i < kFiles; ++i) {
            const std::string name = std::string("u").append(std::to_string(i)).append(".MONS");
            paths_.push_back(dir_.file(name, randomBytes(600, 40 + unsigned(i))));
            originals_.push_back(contents(paths_.back()));
        }
    }

    // Reads every file, changes byte 0 of each record, runs `between` and writes the batch.
    // Every kept handle is given back once the batch is gone.
    int run(const std::function<void()>& between, std::string& err) {
        const RecordKind& kind = *findKind("mons");
        Output out(-1);
        std::ostringstream errors;
        const Streams io{out, errors, ops_};
        Batch batch;
        {
            Faults faults(io);
            EXPECT_EQ(readBatch(kind, paths_, paths_.size(), Reach{}, ops_, batch, faults), kSuccess) << errors.str();
        }
        for (std::size_t i = 0; i < batch.size(); ++i) {
            EXPECT_EQ(batch[i].kept.get() != nullptr, i < kSpare) << "file " << i << ": handles are kept while they last";
            Bytes next(batch[i].read.bytes().begin(), batch[i].read.bytes().end());
            next[0] ^= 0xff;
            batch[i].next.replaceBytes(next);
        }
        EXPECT_EQ(ops_.handlesToSpare, 0u);
        between();
        const int status = writeBatch(batch, io);
        batch.clear();
        EXPECT_EQ(ops_.handlesToSpare, kSpare) << "every kept handle is given back";
        err = errors.str();
        return status;
    }

    Bytes written(std::size_t i) const {
        Bytes bytes = originals_[i];
        bytes[0] ^= 0xff;
        return bytes;
    }

    testing::TempFolder dir_;
    testing::FaultyFileOps ops_;
    std::vector<std::string> paths_;
    std::vector<Bytes> originals_;
};

TEST_F(BatchTest, FilesWithKeptHandlesAndFilesOpenedAgainAreWrittenAlike) {
    std::string err;
    ASSERT_EQ(run([] {}, err), kSuccess) << err;
    for (std::size_t i = 0; i < kFiles; ++i) EXPECT_EQ(contents(paths_[i]), written(i)) << paths_[i];
}

TEST_F(BatchTest, NoFileIsLockedBetweenThePasses) {
    std::string err;
    const int status = run(
        [&] {
            for (const std::string& path : paths_) {
                std::unique_ptr<OpenFile> other;
                ASSERT_TRUE(systemFileOps().open(path, FileOps::Access::ReadWrite, other)) << path;
                EXPECT_TRUE(other->lock(Lock::Exclusive, std::chrono::milliseconds(0)))
                    << path << ": another program may write it between the passes";
            }
        },
        err);
    ASSERT_EQ(status, kSuccess) << err;
    for (std::size_t i = 0; i < kFiles; ++i) EXPECT_EQ(contents(paths_[i]), written(i)) << paths_[i];
}

TEST_F(BatchTest, AFileChangedOrReplacedBetweenThePassesIsRefusedWithOrWithoutItsHandle) {
    struct Case {
        const char* name;
        std::size_t file;
        bool replace;  // another file takes the name; otherwise byte 1 of the file changes
    };
    const Case cases[] = {
        {"kept, changed", 1, false},
        {"kept, replaced", 1, true},
        {"opened again, changed", 3, false},
        {"opened again, replaced", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
#ifdef _WIN32
        // Windows renames nothing over a file that is open, as a kept handle keeps it.
        if (c.replace && c.file < kSpare) continue;
#endif
        for (std::size_t i = 0; i < kFiles; ++i) testing::writeFile(paths_[i], originals_[i]);
        Bytes other = originals_[c.file];
        other[1] ^= 0xff;
        std::string err;
        const int status = run(
            [&] {
                if (!c.replace) return testing::writeFile(paths_[c.file], other);
                testing::writeFile(paths_[c.file] + ".new", other);
                std::filesystem::rename(testing::pathOf(paths_[c.file] + ".new"), testing::pathOf(paths_[c.file]));
            },
            err);
        EXPECT_EQ(status, kFileFailed);
        EXPECT_NE(err.find("has changed since it was read; nothing was written to it."), std::string::npos) << err;
        EXPECT_EQ(contents(paths_[c.file]), other) << "the other program's file is left as it made it";
        for (std::size_t i = 0; i < kFiles; ++i) {
            if (i == c.file) continue;
            EXPECT_EQ(contents(paths_[i]), i < c.file ? written(i) : originals_[i]) << paths_[i];
        }
    }
}

}  // namespace
}  // namespace tavo::cli

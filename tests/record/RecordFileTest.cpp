// File access: the record goes to and from offset 0, the tail and the length stay, and
// every file that cannot serve is refused with a reason, without blocking.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "record/Notation.h"
#include "record/RecordFile.h"
#include "record/modMonsDef.h"
#include "record/modProjDef.h"
#include "tests/support/FaultyFileOps.h"
#include "tests/support/TestFiles.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(gen());
    return out;
}

// Up to n leading bytes.
Bytes firstBytes(const Bytes& bytes, std::size_t n) {
    return {bytes.begin(), bytes.begin() + static_cast<long>(std::min(n, bytes.size()))};
}

Bytes patchedAt(Bytes bytes, std::size_t offset, std::uint8_t value) {
    bytes[offset] ^= value;
    return bytes;
}

class RecordFileTest : public ::testing::Test {
protected:
    void TearDown() override { fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add); }

    std::string file(const std::string& name, const Bytes& content) const {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(content.data()),
                                                    static_cast<std::streamsize>(content.size()));
        return path;
    }
    static Bytes contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static bool holds(const RecordImage& image, const Bytes& expected) {
        return std::equal(expected.begin(), expected.end(), image.bytes().begin(), image.bytes().end());
    }

    testing::TempFolder folder_;
    fs::path dir_ = folder_.path();
};

TEST_F(RecordFileTest, ReadsTheRecordAndWritesItBackKeepingTailAndLength) {
    for (const RecordLayout* layout : {&MonsRecord, &ProjRecord}) {
        for (const std::size_t extra : {std::size_t{0}, std::size_t{100}, std::size_t{320}}) {
            const std::size_t n = layout->size;
            const Bytes original = randomBytes(n + extra, static_cast<unsigned>(n + extra));
            const std::string path = file("record.dat", original);

            RecordImage image(*layout);
            ASSERT_TRUE(RecordFile::readRecord(path, image));
            EXPECT_TRUE(holds(image, Bytes(original.begin(), original.begin() + static_cast<long>(n))));

            // An unchanged image leaves the file identical.
            ASSERT_TRUE(RecordFile::writeRecord(path, image));
            EXPECT_EQ(contents(path), original);

            // A changed image reaches bytes 0 to n-1 only.
            Bytes changed = randomBytes(n, 99);
            ASSERT_TRUE(image.replaceBytes(changed));
            ASSERT_TRUE(RecordFile::writeRecord(path, image));
            Bytes expected = changed;
            expected.insert(expected.end(), original.begin() + static_cast<long>(n), original.end());
            EXPECT_EQ(contents(path), expected) << layout->name << " with " << extra << " bytes behind it";

            RecordImage again(*layout);
            ASSERT_TRUE(RecordFile::readRecord(path, again));
            EXPECT_EQ(again, image);
        }
    }
}

TEST_F(RecordFileTest, RefusesShortFilesAndKeepsTheImage) {
    for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{575}}) {
        const std::string path = file("short.dat", Bytes(length, 7));
        RecordImage image(MonsRecord);
        const Bytes before = randomBytes(576, 5);
        ASSERT_TRUE(image.replaceBytes(before));

        const FileResult result = RecordFile::readRecord(path, image);
        EXPECT_FALSE(result);
        EXPECT_NE(result.message.find(path), std::string::npos) << result.message;
        EXPECT_NE(result.message.find(std::to_string(length) + " bytes"), std::string::npos) << result.message;
        EXPECT_NE(result.message.find("576"), std::string::npos) << result.message;
        EXPECT_TRUE(holds(image, before));
    }
}


TEST_F(RecordFileTest, RefusesWhatIsNotARegularFileWithoutBlocking) {
    const std::string folder = (dir_ / "folder").string();
    fs::create_directory(folder);
    const std::string missing = (dir_ / "missing.dat").string();
#ifdef _WIN32
    // Pipes and the console are tested with the Windows file operations themselves.
    const std::string device = "NUL";
    const std::vector<std::string> paths{folder, missing, device};
#else
    const std::string fifo = (dir_ / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::string> paths{fifo, folder, missing, "/dev/null"};
#endif

    for (const std::string& path : paths) {
        const bool refused = testing::finishesWithin(std::chrono::seconds(5), [&] {
            RecordImage image(ProjRecord);
            const FileResult read = RecordFile::readRecord(path, image);
            const WriteResult written = RecordFile::writeRecord(path, image);
            return !read && !written && read.message.find(path) != std::string::npos &&
                   written.message.find(path) != std::string::npos;
        });
        EXPECT_TRUE(refused) << path;
    }
    EXPECT_FALSE(fs::exists(missing)) << "writing never creates a file";
}

TEST_F(RecordFileTest, ReportsTheSystemReason) {
    RecordImage image(ProjRecord);
    const std::string missing = (dir_ / "gone.dat").string();
    const FileResult result = RecordFile::readRecord(missing, image);
    EXPECT_EQ(result.message, "Cannot read \"" + missing + "\": " + testing::missingFileReason() + ".");

    const std::string folder = dir_.string();
    EXPECT_EQ(RecordFile::readRecord(folder, image).message,
              "Cannot read \"" + folder + "\": it is a folder, not a data file.");
}

TEST_F(RecordFileTest, ReportsAFileRemovedBeforeTheWrite) {
    const std::string path = file("unit.dat", randomBytes(576, 1));
    RecordImage image(MonsRecord);
    ASSERT_TRUE(RecordFile::readRecord(path, image));
    fs::remove(path);
    const WriteResult result = RecordFile::writeRecord(path, image);
    EXPECT_FALSE(result);
    EXPECT_NE(result.message.find(testing::missingFileReason()), std::string::npos) << result.message;
    EXPECT_FALSE(fs::exists(path));
}

// A write that the system cuts short and then refuses (a file size limit below the record)
// is a failure, not a success.
TEST_F(RecordFileTest, ReportsAFailedWrite) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no file size limit per process to cut a write short";
#else
    const std::string path = file("unit.dat", Bytes(576, 0));
    RecordImage image(MonsRecord);
    ASSERT_TRUE(image.replaceBytes(randomBytes(576, 2)));

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const WriteResult result = RecordFile::writeRecord(path, image);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(result);
    EXPECT_NE(result.message.find(path), std::string::npos) << result.message;
    EXPECT_NE(result.message.find("File too large"), std::string::npos) << result.message;
    EXPECT_EQ(contents(path).size(), 576u);

    EXPECT_FALSE(RecordFile::writeRecord("/dev/full", image)) << "a device is no data file";
#endif
}

TEST_F(RecordFileTest, ReportsDeniedAccess) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no permission bits; its read-only files are tested with its file operations";
#else
    const std::string path = file("locked.dat", Bytes(576, 3));
    fs::permissions(path, fs::perms::none);
    if (::access(path.c_str(), R_OK) == 0) GTEST_SKIP() << "the permission bits do not bind this user";
    RecordImage image(MonsRecord);
    EXPECT_NE(RecordFile::readRecord(path, image).message.find("Permission denied"), std::string::npos);
    EXPECT_NE(RecordFile::writeRecord(path, image).message.find("Permission denied"), std::string::npos);
#endif
}

using testing::FaultyFileOps;
using testing::ReadStep;
using testing::WriteStep;

// A fault of open, status, lock or read: the message names the file and gives the reason,
// the image keeps every byte, and nothing is written.
TEST_F(RecordFileTest, AReadThatMeetsAFaultNamesItAndChangesNothing) {
    for (const testing::ReadFault& fault : testing::readFaults(MonsRecord.size)) {
        SCOPED_TRACE(fault.name);
        const Bytes original = randomBytes(676, 31);
        const std::string path = file("unit.dat", original);
        RecordImage image(MonsRecord);
        const Bytes before = randomBytes(576, 32);
        ASSERT_TRUE(image.replaceBytes(before));
        FaultyFileOps ops;
        fault.inject(ops);

        const FileResult result = RecordFile::readRecord(path, image, ops);

        EXPECT_FALSE(result);
        EXPECT_EQ(result.message, "Cannot read " + inQuotes(path) + ": " + fault.reason + ".");
        EXPECT_TRUE(holds(image, before));
        EXPECT_EQ(contents(path), original);
        EXPECT_EQ(ops.writeCalls, 0);
    }
}

// A read call may move fewer bytes than asked for without being at the end: the reader goes on.
TEST_F(RecordFileTest, ShortReadsThatGoOnGiveTheWholeRecord) {
    const Bytes original = randomBytes(600, 33);
    const std::string path = file("unit.dat", original);
    RecordImage image(MonsRecord);
    FaultyFileOps ops;
    ops.reads = {ReadStep::upTo(1), ReadStep::upTo(3), ReadStep::upTo(200), ReadStep::upTo(371)};

    ASSERT_TRUE(RecordFile::readRecord(path, image, ops));
    EXPECT_TRUE(holds(image, firstBytes(original, 576)));
    EXPECT_TRUE(ops.reads.empty()) << "every short read was made";
}

// A write first opens the file, takes its status, locks it and reads the bytes it replaces; a
// fault there writes nothing.
TEST_F(RecordFileTest, AWriteThatCannotReadTheFileFirstWritesNothing) {
    for (const testing::ReadFault& fault : testing::readFailures()) {
        SCOPED_TRACE(fault.name);
        const Bytes original = randomBytes(676, 34);
        const std::string path = file("unit.dat", original);
        RecordImage image(MonsRecord);
        ASSERT_TRUE(image.replaceBytes(randomBytes(576, 35)));
        FaultyFileOps ops;
        fault.inject(ops);

        const WriteResult result = RecordFile::writeRecord(path, image, ops);

        EXPECT_EQ(result.outcome, WriteOutcome::Untouched);
        EXPECT_FALSE(result.changed);
        EXPECT_EQ(result.message, "Cannot write " + inQuotes(path) + ": " + fault.reason + ".");
        EXPECT_EQ(contents(path), original);
        EXPECT_EQ(ops.writeCalls, 0);
    }
}

// Every way a write can go wrong part way, on a file with bytes behind the record: what the
// file holds afterwards and what the message says about it.
TEST_F(RecordFileTest, AWriteThatFailsPartWayPutsTheEarlierBytesBack) {
    const std::string eio = "Input/output error";
    struct Case {
        const char* name;
        std::size_t fileLength;
        std::vector<WriteStep> steps;
        WriteOutcome outcome;
        std::size_t newBytesLeft;  // how many leading bytes of the new record the file holds after
        std::string said;
    };
    const std::vector<Case> cases = {
        {"short calls that finish", 676, {WriteStep::upTo(1), WriteStep::upTo(3), WriteStep::upTo(200)},
         WriteOutcome::Written, 576, ""},
        {"fails at once", 676, {WriteStep::fails(eio)}, WriteOutcome::Untouched, 0, "Input/output error."},
        {"no progress at once", 676, {WriteStep::noProgress()}, WriteOutcome::Untouched, 0, "wrote none"},
        {"ten bytes, then an error", 676, {WriteStep::upTo(10), WriteStep::fails(eio)},
         WriteOutcome::Restored, 0, "Input/output error. The file is as it was before."},
        {"part, then no progress", 676, {WriteStep::upTo(300), WriteStep::noProgress()},
         WriteOutcome::Restored, 0, "The file is as it was before."},
        {"the bytes cannot go back", 676, {WriteStep::upTo(10), WriteStep::fails(eio), WriteStep::fails(eio)},
         WriteOutcome::MayHoldPart, 10, "The file may now hold part of the new record."},
        {"the write made a short file longer", 5, {WriteStep::upTo(10), WriteStep::fails(eio)},
         WriteOutcome::MayHoldPart, 10, "may now hold part"},
    };
    for (const Case& c : cases) {
        const Bytes original = randomBytes(c.fileLength, 11);
        const std::string path = file("unit.dat", original);
        RecordImage image(MonsRecord);
        const Bytes record = randomBytes(576, 12);
        ASSERT_TRUE(image.replaceBytes(record));
        FaultyFileOps ops;
        ops.writes.assign(c.steps.begin(), c.steps.end());

        const WriteResult result = RecordFile::writeRecord(path, image, ops);

        EXPECT_EQ(result.outcome, c.outcome) << c.name << ": " << result.message;
        EXPECT_NE(result.message.find(c.said), std::string::npos) << c.name << ": " << result.message;
        if (c.outcome != WriteOutcome::Written) {
            EXPECT_NE(result.message.find(path), std::string::npos) << c.name << ": " << result.message;
        }
        Bytes expected = original;
        if (expected.size() < c.newBytesLeft) expected.resize(c.newBytesLeft);
        std::copy_n(record.begin(), c.newBytesLeft, expected.begin());
        EXPECT_EQ(contents(path), expected) << c.name;
        EXPECT_EQ(result.replaced, firstBytes(original, 576)) << c.name;
    }
}

TEST_F(RecordFileTest, AFlushOrCloseThatFailsSaysTheDataMayNotBeOnTheDisk) {
    struct Case {
        std::optional<std::string> flush, close;
    };
    for (const Case& c :
         {Case{"Input/output error", std::nullopt}, Case{std::nullopt, "No space left on device"}}) {
        const std::string path = file("unit.dat", randomBytes(576, 3));
        RecordImage image(MonsRecord);
        ASSERT_TRUE(image.replaceBytes(randomBytes(576, 4)));
        FaultyFileOps ops;
        ops.flushFailure = c.flush;
        ops.closeFailure = c.close;

        const WriteResult result = RecordFile::writeRecord(path, image, ops);

        EXPECT_EQ(result.outcome, WriteOutcome::MayNotBeOnDisk);
        EXPECT_EQ(result.message, "Cannot write \"" + path + "\": " + c.flush.value_or(c.close.value_or("")) +
                                      ". The data may not have reached the disk.");
    }
}

// Another program holds the file locked (here, another handle of this one): a write waits for
// no lock at all, a read only for an exclusive one. A call that cannot have its lock once the
// wait is over reads and writes nothing and says why, naming the file; once the other
// program lets go, the same write goes through.
TEST_F(RecordFileTest, AFileLockedByAnotherProgramIsNeitherWrittenNorReadUnderAWriter) {
    struct Case {
        Lock held;
        const char* readRefused;  // why a read is refused; nothing: it goes through
    };
    const Case cases[] = {
        {Lock::Shared, nullptr},
        {Lock::Exclusive, "another program is writing it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held == Lock::Shared ? "a reader holds it" : "a writer holds it");
        const Bytes original = randomBytes(676, 41);
        const Bytes record = firstBytes(original, 576);
        const std::string path = file("unit.dat", original);
        RecordImage image(MonsRecord);
        const Bytes next = randomBytes(576, 42);
        ASSERT_TRUE(image.replaceBytes(next));
        FaultyFileOps ops;
        ops.lockWait = std::chrono::milliseconds(10);
        {
            std::unique_ptr<OpenFile> other;
            const auto access = c.held == Lock::Shared ? FileOps::Access::Read : FileOps::Access::ReadWrite;
            ASSERT_TRUE(systemFileOps().open(path, access, other));
            ASSERT_TRUE(other->lock(c.held, std::chrono::milliseconds(0)));

            const std::string writeRefused =
                "Cannot write " + inQuotes(path) + ": another program is reading or writing it.";
            for (const WriteResult& result : {RecordFile::writeRecord(path, image, ops),
                                              RecordFile::writeRecordIfUnchanged(path, image, record, ops)}) {
                EXPECT_EQ(result.outcome, WriteOutcome::Untouched);
                EXPECT_FALSE(result.changed);
                EXPECT_EQ(result.message, writeRefused);
                EXPECT_TRUE(result.replaced.empty()) << "nothing was read";
            }
            EXPECT_EQ(ops.writeCalls, 0);

            for (const bool toWrite : {false, true}) {
                RecordImage read(MonsRecord);
                const FileResult result = toWrite ? RecordFile::readRecordToWrite(path, read, ops)
                                                  : RecordFile::readRecord(path, read, ops);
                if (!c.readRefused) {
                    EXPECT_TRUE(result) << result.message;
                    EXPECT_TRUE(holds(read, record));
                    continue;
                }
                EXPECT_EQ(result.message,
                          "Cannot " + std::string(toWrite ? "write " : "read ") + inQuotes(path) + ": " +
                              c.readRefused + ".");
                EXPECT_TRUE(holds(read, Bytes(576, 0))) << "the image keeps its bytes";
            }
        }  // the other program lets go (and, on Windows, lets this test read the file again)
        EXPECT_EQ(contents(path), original);

        EXPECT_TRUE(RecordFile::writeRecordIfUnchanged(path, image, record, ops));
        Bytes expected = next;
        expected.insert(expected.end(), original.begin() + 576, original.end());
        EXPECT_EQ(contents(path), expected);
    }
}

// A writer that finds the file locked waits for it: when the other program lets go within the
// wait, the write goes through. Another thread closes the other handle after a short sleep,
// and says so first: a write that did not wait for that would have written under its lock.
TEST_F(RecordFileTest, AWriteWaitsForALockThatIsLetGo) {
    const Bytes original = randomBytes(600, 45);
    const std::string path = file("unit.dat", original);
    RecordImage image(MonsRecord);
    const Bytes next = randomBytes(576, 46);
    ASSERT_TRUE(image.replaceBytes(next));
    FaultyFileOps ops;
    ops.lockWait = std::chrono::seconds(20);
    std::unique_ptr<OpenFile> other;
    ASSERT_TRUE(systemFileOps().open(path, FileOps::Access::Read, other));
    ASSERT_TRUE(other->lock(Lock::Shared, std::chrono::milliseconds(0)));

    std::atomic<bool> lettingGo = false;
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        lettingGo = true;
        EXPECT_TRUE(other->close());
    });
    const WriteResult result = RecordFile::writeRecordIfUnchanged(path, image, firstBytes(original, 576), ops);
    const bool waited = lettingGo;
    reader.join();

    EXPECT_TRUE(result) << result.message;
    EXPECT_TRUE(waited) << "the write did not wait for the other program's lock";
    Bytes expected = next;
    expected.insert(expected.end(), original.begin() + 576, original.end());
    EXPECT_EQ(contents(path), expected);
}

// From the read of the bytes it replaces until the file is closed, a writer holds it: while
// the bytes go out, another handle can take no lock at all, so no reader sees part of the new
// record and no writer comes between the check and the write.
TEST_F(RecordFileTest, AWriterHoldsTheFileWhileItWrites) {
    const Bytes original = randomBytes(600, 43);
    const std::string path = file("unit.dat", original);
    RecordImage image(MonsRecord);
    ASSERT_TRUE(image.replaceBytes(randomBytes(576, 44)));
    FaultyFileOps ops;
    ops.writes = {WriteStep::upTo(100)};  // two write calls
    std::vector<std::string> refusals;
    ops.beforeWrite = [&](const std::string& opened) {
        EXPECT_EQ(opened, path);
        std::unique_ptr<OpenFile> other;
        ASSERT_TRUE(systemFileOps().open(path, FileOps::Access::Read, other));
        refusals.push_back(other->lock(Lock::Shared, std::chrono::milliseconds(0)).reason);
    };

    ASSERT_TRUE(RecordFile::writeRecordIfUnchanged(path, image, firstBytes(original, 576), ops));

    EXPECT_EQ(refusals, std::vector<std::string>(2, lockRefusal(Lock::Shared)));
    std::unique_ptr<OpenFile> after;
    ASSERT_TRUE(systemFileOps().open(path, FileOps::Access::ReadWrite, after));
    EXPECT_TRUE(after->lock(Lock::Exclusive, std::chrono::milliseconds(0))) << "the writer let go";
}

// Someone changes the file between the read that the caller remembers and the write.
TEST_F(RecordFileTest, AWriteThatExpectsTheOldBytesLeavesAChangedFileAlone) {
    const Bytes original = randomBytes(600, 21);
    struct Case {
        const char* name;
        std::optional<Bytes> now;  // what the file holds at the write; nothing: as it was
        bool anotherFile;          // a new file renamed over the path, instead of the same one rewritten
        bool changed;
    };
    const std::vector<Case> cases = {
        {"nobody touched it", std::nullopt, false, false},
        {"one byte differs", patchedAt(original, 400, 0x5a), false, true},
        {"behind the record only", patchedAt(original, 590, 0x5a), false, false},
        {"now shorter", Bytes(original.begin(), original.begin() + 300), false, true},
        {"another file now", randomBytes(600, 22), true, true},
        {"another file, same bytes", original, true, false},
    };
    for (const Case& c : cases) {
        const std::string path = file("unit.dat", original);
        RecordImage image(MonsRecord);
        ASSERT_TRUE(RecordFile::readRecord(path, image));
        const Bytes remembered(image.bytes().begin(), image.bytes().end());
        ASSERT_TRUE(image.replaceBytes(randomBytes(576, 23)));
        FaultyFileOps ops;
        ops.beforeOpen = [&](const std::string& p, FileOps::Access access) {
            if (access != FileOps::Access::ReadWrite || !c.now) return;
            if (c.anotherFile)
                fs::rename(file("other.dat", *c.now), p);
            else
                file("unit.dat", *c.now);
        };
        const Bytes before = c.now.value_or(original);

        const WriteResult result = RecordFile::writeRecordIfUnchanged(path, image, remembered, ops);

        EXPECT_EQ(result.changed, c.changed) << c.name;
        if (c.changed) {
            EXPECT_EQ(result.outcome, WriteOutcome::Untouched) << c.name;
            EXPECT_EQ(contents(path), before) << c.name << ": nothing may be written";
            EXPECT_NE(result.message.find("has changed"), std::string::npos) << result.message;
        } else {
            EXPECT_TRUE(result) << c.name << ": " << result.message;
            Bytes expected(image.bytes().begin(), image.bytes().end());
            expected.insert(expected.end(), before.begin() + 576, before.end());
            EXPECT_EQ(contents(path), expected) << c.name;
        }
        EXPECT_EQ(result.replaced, firstBytes(before, 576)) << c.name;
    }

    // A file that is gone is a plain failure, not a change.
    const std::string path = file("unit.dat", original);
    RecordImage image(MonsRecord);
    fs::remove(path);
    const WriteResult gone = RecordFile::writeRecordIfUnchanged(path, image, original, systemFileOps());
    EXPECT_FALSE(gone.changed);
    EXPECT_EQ(gone.message, "Cannot write \"" + path + "\": " + testing::missingFileReason() + ".");
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace tavo

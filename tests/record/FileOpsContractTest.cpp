// The contract of the file operations (record/FileOps.h) as every implementation keeps it:
// one suite, run on the system's (POSIX on Linux, Win32 in the Windows build, there under
// Wine), on the in-memory files of the fuzz targets, so that what the editor target finds
// over memory holds on a disk too, and on the tests' operations with faults with none set,
// so that a run with faults takes the same ways as a real one. Each implementation has an
// adapter that makes a path for a name, puts bytes at a path and reads back what stands there.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "fuzz/MemoryFiles.h"
#include "record/FileOps.h"
#include "tests/support/FaultyFileOps.h"
#include "tests/support/TestFiles.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::randomBytes;
using Access = FileOps::Access;
using enum FileOps::Access;
using std::chrono::milliseconds;

constexpr milliseconds kNoWait{0};
// A wait that a lock which is let go soon never runs out of, however slow the machine.
constexpr milliseconds kLongWait{20000};

const char* nameOf(Access access) {
    switch (access) {
    case Read: return "Read";
    case ReadWrite: return "ReadWrite";
    case CreateNew: return "CreateNew";
    case ReadStream: return "ReadStream";
    }
    return "?";
}

// The system's file operations over a temporary folder; or another FileOps over it.
template <class Ops>
class FilesOnDisk {
public:
    FileOps& ops() { return ops_; }
    std::string folder() const { return testing::utf8Of(folder_.path()); }
    std::string pathTo(const std::string& name) const { return folder_.pathTo(name); }
    void put(const std::string& path, const Bytes& bytes) { testing::writeFile(path, bytes); }
    std::optional<Bytes> bytesAt(const std::string& path) const {
        if (!fs::is_regular_file(testing::pathOf(path))) return std::nullopt;
        return testing::contents(path);
    }

private:
    testing::TempFolder folder_;
    Ops ops_;
};

struct SystemOps {
    operator FileOps&() { return systemFileOps(); }
};
using SystemFiles = FilesOnDisk<SystemOps>;
// With no fault set, they must keep the whole contract: every call goes through.
using FaultyFiles = FilesOnDisk<testing::FaultyFileOps>;

// The in-memory files, read and set through their map.
class InMemoryFiles {
public:
    FileOps& ops() { return files_; }
    std::string folder() const { return "memory"; }
    std::string pathTo(const std::string& name) const { return folder() + "/" + name; }
    void put(const std::string& path, const Bytes& bytes) { files_.files[path] = bytes; }
    std::optional<Bytes> bytesAt(const std::string& path) const {
        const auto found = files_.files.find(path);
        if (found == files_.files.end()) return std::nullopt;
        return found->second;
    }

private:
    fuzz::MemoryFiles files_;
};

template <class Files>
class FileOpsContract : public ::testing::Test {
protected:
    FileOps& ops() { return files_.ops(); }
    // A path at which nothing stands yet.
    std::string fresh(const std::string& name) const { return files_.pathTo(name); }
    // A file of these bytes.
    std::string file(const std::string& name, const Bytes& bytes) {
        const std::string path = files_.pathTo(name);
        files_.put(path, bytes);
        return path;
    }
    std::optional<Bytes> bytesAt(const std::string& path) const { return files_.bytesAt(path); }

    std::unique_ptr<OpenFile> opened(const std::string& path, Access access) {
        std::unique_ptr<OpenFile> out;
        const FileOpResult result = ops().open(path, access, out);
        EXPECT_TRUE(result) << path << ": " << result.reason;
        EXPECT_NE(out, nullptr);
        return out;
    }

    Files files_;
};

struct ImplementationNames {
    template <class T>
    static std::string GetName(int) {
#ifdef _WIN32
        const char* system = "Win32";
#else
        const char* system = "Posix";
#endif
        if (std::is_same_v<T, FaultyFiles>) return "FaultyFileOps";
        return std::is_same_v<T, SystemFiles> ? system : "MemoryFiles";
    }
};

using Implementations = ::testing::Types<SystemFiles, InMemoryFiles, FaultyFiles>;
TYPED_TEST_SUITE(FileOpsContract, Implementations, ImplementationNames);

// A refusal as the callers put it into their sentence: the system's reason alone, without
// the file's name, a full stop or a line end, and no byte counted.
void expectRefused(const FileOpResult& result, const std::string& name) {
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.count, 0u);
    EXPECT_FALSE(result.reason.empty());
    EXPECT_EQ(result.reason.find(name), std::string::npos) << result.reason;
    EXPECT_EQ(result.reason.find_first_of("\r\n"), std::string::npos) << result.reason;
    if (!result.reason.empty()) {
        EXPECT_NE(result.reason.back(), '.') << result.reason;
    }
}

// Every byte from the offset to the end, call after call.
Bytes readToEnd(OpenFile& file, std::uint64_t offset) {
    Bytes out;
    std::uint8_t chunk[97];
    for (;;) {
        const FileOpResult got = file.readAt(offset + out.size(), chunk);
        EXPECT_TRUE(got) << got.reason;
        if (!got || got.count == 0) return out;
        out.insert(out.end(), chunk, chunk + got.count);
    }
}

// Every byte written at the offset, call after call (a call may move fewer than asked).
void writeWhole(OpenFile& file, std::uint64_t offset, const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const FileOpResult put = file.writeAt(offset + done, std::span(bytes).subspan(done));
        ASSERT_TRUE(put) << put.reason;
        ASSERT_GT(put.count, 0u) << "a write to a regular file made no progress";
        done += put.count;
    }
}

FileStatus statusOf(OpenFile& file) {
    FileStatus status;
    const FileOpResult described = file.status(status);
    EXPECT_TRUE(described) << described.reason;
    return status;
}

// An open that fails leaves `out` as it was: here a handle on another file, still usable.
TYPED_TEST(FileOpsContract, OpeningWhatIsNotThereFailsAndSetsNothing) {
    const Bytes other = randomBytes(40, 1);
    std::unique_ptr<OpenFile> out = this->opened(this->file("other.MONS", other), Read);
    OpenFile* const before = out.get();
    const std::string missing = this->fresh("missing.MONS");
    for (const Access access : {Read, ReadWrite, ReadStream}) {
        SCOPED_TRACE(nameOf(access));
        expectRefused(this->ops().open(missing, access, out), "missing.MONS");
        EXPECT_EQ(out.get(), before);
        EXPECT_FALSE(this->bytesAt(missing)) << "an open never makes a file";
    }
    EXPECT_EQ(readToEnd(*out, 0), other);
}

TYPED_TEST(FileOpsContract, ReadAndReadWriteNeverCreateTruncateOrShorten) {
    for (const Access access : {Read, ReadWrite, ReadStream}) {
        for (const std::size_t size : {std::size_t{0}, std::size_t{700}}) {
            SCOPED_TRACE(nameOf(access) + (", " + std::to_string(size)) + " bytes");
            const Bytes original = randomBytes(size, 2);
            const std::string path = this->file("unit.MONS", original);
            const std::unique_ptr<OpenFile> f = this->opened(path, access);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(statusOf(*f).size, size);
            EXPECT_EQ(readToEnd(*f, 0), original);
            EXPECT_TRUE(f->close());
            EXPECT_EQ(this->bytesAt(path), original);
        }
    }
}

TYPED_TEST(FileOpsContract, CreateNewMakesAnEmptyFileAndRefusesATakenPath) {
    const std::string path = this->fresh("new.MONS");
    const std::unique_ptr<OpenFile> made = this->opened(path, CreateNew);
    ASSERT_NE(made, nullptr);
    const FileStatus status = statusOf(*made);
    EXPECT_EQ(status.type, FileType::Regular);
    EXPECT_EQ(status.size, 0u);
    const Bytes written = randomBytes(30, 3);
    writeWhole(*made, 0, written);
    EXPECT_EQ(readToEnd(*made, 0), written) << "a new file is read as well as written";
    EXPECT_TRUE(made->close());
    EXPECT_EQ(this->bytesAt(path), written);

    // Something at the path, even an empty file, and it is neither opened nor touched.
    for (const Bytes& standing : {written, Bytes{}}) {
        const std::string taken = this->file("taken.MONS", standing);
        std::unique_ptr<OpenFile> out;
        expectRefused(this->ops().open(taken, CreateNew, out), "taken.MONS");
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(this->bytesAt(taken), standing);
    }
}

TYPED_TEST(FileOpsContract, ReadsAtOrPastTheEndGiveNothing) {
    const Bytes original = randomBytes(100, 4);
    const std::unique_ptr<OpenFile> f = this->opened(this->file("unit.MONS", original), Read);
    ASSERT_NE(f, nullptr);
    std::uint8_t into[10];
    for (const std::uint64_t offset : {std::uint64_t{100}, std::uint64_t{101}, std::uint64_t{1} << 40}) {
        const FileOpResult got = f->readAt(offset, into);
        EXPECT_TRUE(got) << offset << ": " << got.reason;
        EXPECT_EQ(got.count, 0u) << offset;
    }
    EXPECT_EQ(readToEnd(*f, 95), Bytes(original.end() - 5, original.end())) << "up to the end, not beyond";
    EXPECT_EQ(readToEnd(*f, 37), Bytes(original.begin() + 37, original.end())) << "from the offset given";
}

// Within the file a write replaces exactly its bytes; past the end it makes the file longer,
// with zeros in any gap.
TYPED_TEST(FileOpsContract, WritesReplaceTheirBytesAndGrowTheFilePastTheEnd) {
    struct Case {
        const char* name;
        std::size_t offset;
        std::size_t length;
    };
    const Case cases[] = {
        {"inside", 3, 4},
        {"over the end", 8, 5},
        {"at the end", 10, 6},
        {"past the end", 20, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes original = randomBytes(10, 5);
        const Bytes put = randomBytes(c.length, 6);
        const std::string path = this->file("unit.MONS", original);
        const std::unique_ptr<OpenFile> f = this->opened(path, ReadWrite);
        ASSERT_NE(f, nullptr);
        writeWhole(*f, c.offset, put);

        Bytes expected = original;
        expected.resize(std::max(original.size(), c.offset + c.length), 0);
        std::copy(put.begin(), put.end(), expected.begin() + static_cast<long>(c.offset));
        const FileStatus status = statusOf(*f);
        EXPECT_EQ(status.type, FileType::Regular);
        EXPECT_EQ(status.size, expected.size());
        EXPECT_EQ(readToEnd(*f, 0), expected);
        EXPECT_TRUE(f->flush());
        EXPECT_TRUE(f->close());
        EXPECT_EQ(this->bytesAt(path), expected);
    }
}

TYPED_TEST(FileOpsContract, AReadHandleRefusesWrites) {
    for (const Access access : {Read, ReadStream}) {
        SCOPED_TRACE(nameOf(access));
        const Bytes original = randomBytes(50, 7);
        const std::string path = this->file("unit.MONS", original);
        const std::unique_ptr<OpenFile> f = this->opened(path, access);
        ASSERT_NE(f, nullptr);
        for (const std::uint64_t offset : {std::uint64_t{0}, std::uint64_t{50}}) {
            expectRefused(f->writeAt(offset, randomBytes(8, 8)), "unit.MONS");
        }
        EXPECT_EQ(readToEnd(*f, 0), original) << "the handle still reads";
        EXPECT_TRUE(f->close());
        EXPECT_EQ(this->bytesAt(path), original);
    }
}

TYPED_TEST(FileOpsContract, StatusNamesARegularFileAndItsSize) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{576}, std::size_t{70000}}) {
        for (const Access access : {Read, ReadWrite, ReadStream}) {
            SCOPED_TRACE(nameOf(access) + (", " + std::to_string(size)) + " bytes");
            const std::unique_ptr<OpenFile> f =
                this->opened(this->file("unit.MONS", randomBytes(size, 9)), access);
            ASSERT_NE(f, nullptr);
            const FileStatus status = statusOf(*f);
            EXPECT_EQ(status.type, FileType::Regular);
            EXPECT_EQ(status.size, size);
        }
    }
}

TYPED_TEST(FileOpsContract, EveryCallAfterCloseFails) {
    for (const Access access : {Read, ReadWrite, CreateNew, ReadStream}) {
        SCOPED_TRACE(nameOf(access));
        const std::string name = access == CreateNew ? "closed-new.MONS" : "closed.MONS";
        const std::string path =
            access == CreateNew ? this->fresh(name) : this->file(name, randomBytes(20, 10));
        const std::unique_ptr<OpenFile> f = this->opened(path, access);
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->close());
        const Bytes left = *this->bytesAt(path);

        FileStatus status;
        std::uint8_t into[4];
        const Bytes put = randomBytes(4, 11);
        const std::pair<const char*, std::function<FileOpResult()>> calls[] = {
            {"status", [&] { return f->status(status); }},
            {"readAt", [&] { return f->readAt(0, into); }},
            {"writeAt", [&] { return f->writeAt(0, put); }},
            {"flush", [&] { return f->flush(); }},
            {"lock", [&] { return f->lock(Lock::Shared, kNoWait); }},
            {"close", [&] { return f->close(); }},
        };
        for (const auto& [call, run] : calls) {
            SCOPED_TRACE(call);
            expectRefused(run(), name);
        }
        EXPECT_EQ(this->bytesAt(path), left);
    }
}

TYPED_TEST(FileOpsContract, RemoveRemovesAFileAndFailsOnAMissingOne) {
    const Bytes kept = randomBytes(10, 12);
    const std::string beside = this->file("beside.MONS", kept);
    const std::string path = this->file("unit.MONS", randomBytes(10, 13));
    EXPECT_TRUE(this->ops().remove(path));
    EXPECT_FALSE(this->bytesAt(path));
    expectRefused(this->ops().remove(path), "unit.MONS");
    expectRefused(this->ops().remove(this->fresh("never.MONS")), "never.MONS");
    EXPECT_EQ(this->bytesAt(beside), kept);

    // The path is free again for a new file.
    const std::unique_ptr<OpenFile> made = this->opened(path, CreateNew);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(statusOf(*made).size, 0u);
}

// A handle names the file it opened, not the path: another program may delete the file, and
// the handle still describes and reads what it opened.
TYPED_TEST(FileOpsContract, AnOpenFileOutlivesItsName) {
    const Bytes original = randomBytes(300, 14);
    const std::string path = this->file("unit.MONS", original);
    const std::unique_ptr<OpenFile> first = this->opened(path, Read);
    const std::unique_ptr<OpenFile> second = this->opened(path, ReadWrite);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(this->ops().remove(path));

    const Bytes put = randomBytes(7, 15);
    writeWhole(*second, 10, put);
    Bytes expected = original;
    std::copy(put.begin(), put.end(), expected.begin() + 10);
    for (OpenFile* f : {first.get(), second.get()}) {
        const FileStatus status = statusOf(*f);
        EXPECT_EQ(status.type, FileType::Regular);
        EXPECT_EQ(status.size, original.size());
        EXPECT_EQ(readToEnd(*f, 0), expected) << "both handles still name the one file";
        EXPECT_TRUE(f->close());
    }
    EXPECT_FALSE(this->bytesAt(path));
}

// Two handles on one file see each other's writes at once, as another program's handle does.
TYPED_TEST(FileOpsContract, HandlesOnOneFileSeeEachOthersWrites) {
    const Bytes original = randomBytes(64, 16);
    const std::string path = this->file("unit.MONS", original);
    const std::unique_ptr<OpenFile> reader = this->opened(path, Read);
    const std::unique_ptr<OpenFile> writer = this->opened(path, ReadWrite);
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(writer, nullptr);
    const Bytes put = randomBytes(80, 17);
    writeWhole(*writer, 0, put);
    EXPECT_EQ(statusOf(*reader).size, put.size());
    EXPECT_EQ(readToEnd(*reader, 0), put);
}

const char* nameOf(Lock kind) { return kind == Lock::Shared ? "Shared" : "Exclusive"; }

// A handle for a lock of this kind: a reader's, or a writer's for an exclusive lock.
Access accessFor(Lock kind) { return kind == Lock::Shared ? Read : ReadWrite; }

// Two handles on one file, each taking a lock: shared locks stand side by side, an exclusive
// one beside no other. A refused lock fails once its wait is over (none, or a few
// milliseconds of tries) and leaves the other handle's lock standing, until that handle is
// closed or destroyed.
TYPED_TEST(FileOpsContract, SharedLocksStandTogetherAndAnExclusiveOneAlone) {
    struct Case {
        Lock first, second;
        bool together;
    };
    const Case cases[] = {
        {Lock::Shared, Lock::Shared, true},
        {Lock::Shared, Lock::Exclusive, false},
        {Lock::Exclusive, Lock::Shared, false},
        {Lock::Exclusive, Lock::Exclusive, false},
    };
    const Bytes original = randomBytes(100, 19);
    for (const Case& c : cases) {
        for (const milliseconds wait : {kNoWait, milliseconds(20)}) {
            for (const bool byClose : {true, false}) {
                SCOPED_TRACE(std::string(nameOf(c.first)) + ", then " + nameOf(c.second) + ", waiting " +
                             std::to_string(wait.count()) + " ms, ended by " +
                             (byClose ? "close" : "destruction"));
                const std::string path = this->file("unit.MONS", original);
                std::unique_ptr<OpenFile> first = this->opened(path, accessFor(c.first));
                const std::unique_ptr<OpenFile> second = this->opened(path, accessFor(c.second));
                ASSERT_NE(first, nullptr);
                ASSERT_NE(second, nullptr);
                const FileOpResult firstLock = first->lock(c.first, wait);
                ASSERT_TRUE(firstLock) << firstLock.reason;

                const FileOpResult secondLock = second->lock(c.second, wait);
                if (c.together) {
                    EXPECT_TRUE(secondLock) << secondLock.reason;
                    EXPECT_EQ(readToEnd(*first, 0), original) << "both read";
                    EXPECT_EQ(readToEnd(*second, 0), original) << "both read";
                    continue;
                }
                expectRefused(secondLock, "unit.MONS");
                EXPECT_EQ(secondLock.reason, lockRefusal(c.second));
                const FileOpResult again = second->lock(c.second, kNoWait);
                EXPECT_EQ(again.reason, lockRefusal(c.second)) << "the first lock still stands";

                if (byClose) {
                    EXPECT_TRUE(first->close());
                } else {
                    first.reset();
                }
                const FileOpResult freed = second->lock(c.second, kNoWait);
                EXPECT_TRUE(freed) << freed.reason;
                EXPECT_TRUE(second->close());
                EXPECT_EQ(this->bytesAt(path), original) << "a lock changes no byte";
            }
        }
    }
}

// A lock covers its own file only, and a handle that was refused one holds nothing that stands
// in another's way.
TYPED_TEST(FileOpsContract, ALockKeepsToItsFileAndARefusedOneHoldsNothing) {
    const std::string path = this->file("unit.MONS", randomBytes(50, 20));
    const std::string beside = this->file("beside.MONS", randomBytes(50, 21));
    const std::unique_ptr<OpenFile> writer = this->opened(path, ReadWrite);
    const std::unique_ptr<OpenFile> refused = this->opened(path, ReadWrite);
    const std::unique_ptr<OpenFile> other = this->opened(beside, ReadWrite);
    ASSERT_NE(writer, nullptr);
    ASSERT_NE(refused, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(writer->lock(Lock::Exclusive, kNoWait));
    const FileOpResult besideLock = other->lock(Lock::Exclusive, kNoWait);
    EXPECT_TRUE(besideLock) << besideLock.reason;

    EXPECT_EQ(refused->lock(Lock::Exclusive, kNoWait).reason, lockRefusal(Lock::Exclusive));
    ASSERT_TRUE(writer->close());
    const std::unique_ptr<OpenFile> reader = this->opened(path, Read);
    ASSERT_NE(reader, nullptr);
    const FileOpResult readLock = reader->lock(Lock::Shared, kNoWait);
    EXPECT_TRUE(readLock) << readLock.reason;
}

// The system would take only the part before the NUL, another file's name: every call on such
// a path is refused with the one reason, whether anything stands at that part or not.
TYPED_TEST(FileOpsContract, APathHoldingANulIsRefused) {
    const Bytes original = randomBytes(30, 18);
    const std::string existing = this->file("unit.MONS", original);
    const std::string missing = this->fresh("new.MONS");
    std::unique_ptr<OpenFile> out;
    for (const std::string& before : {existing, missing}) {
        for (const std::string& tail : {std::string(), std::string(".PROJ")}) {
            const std::string path = before + std::string(1, '\0') + tail;
            for (const Access access : {Read, ReadWrite, CreateNew, ReadStream}) {
                SCOPED_TRACE(before + "\\0" + tail + ", " + nameOf(access));
                const FileOpResult opened = this->ops().open(path, access, out);
                EXPECT_FALSE(opened.ok);
                EXPECT_EQ(opened.reason, kNulInName);
                EXPECT_EQ(out, nullptr);
            }
            FileStatus status;
            for (const FileOpResult& refused : {this->ops().remove(path), this->ops().statusAt(path, status)}) {
                EXPECT_FALSE(refused.ok);
                EXPECT_EQ(refused.reason, kNulInName);
            }
        }
    }
    EXPECT_EQ(this->bytesAt(existing), original);
    EXPECT_FALSE(this->bytesAt(missing));
}

// A folder held open opens the files beneath it as openBeneath by the folder's name opens them:
// the same file, by the same final name. What leads out is refused, what is not there fails
// and sets nothing, and a new file is made in the folder.
TYPED_TEST(FileOpsContract, AHeldFolderOpensWhatOpenBeneathByItsNameOpens) {
    const Bytes original = randomBytes(576, 31);
    this->file("unit.MONS", original);
    const std::string folder = this->files_.folder();
    std::unique_ptr<OpenFolder> held;
    const FileOpResult opened = this->ops().openFolder(folder, held);
    ASSERT_TRUE(opened) << opened.reason;
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->name(), folder);

    std::unique_ptr<OpenFile> byName, beneath;
    ASSERT_TRUE(this->ops().openBeneath(folder, "unit.MONS", ReadWrite, byName));
    const FileOpResult within = this->ops().openBeneath(*held, "unit.MONS", ReadWrite, beneath);
    ASSERT_TRUE(within) << within.reason;
    EXPECT_EQ(readToEnd(*beneath, 0), original);
    const FileStatus status = statusOf(*beneath);
    EXPECT_EQ(status.type, FileType::Regular);
    EXPECT_EQ(identityIn(status), identityIn(statusOf(*byName)));
    std::string nameByName, nameBeneath;
    EXPECT_EQ(byName->finalName(nameByName).ok, beneath->finalName(nameBeneath).ok);
    EXPECT_EQ(nameBeneath, nameByName);

    struct Case {
        std::string path;
        const char* reason;  // nothing: the system's own
    };
    const Case refused[] = {
        {"../unit.MONS", kLeadsOut},
        {"/unit.MONS", kLeadsOut},
        {std::string("unit.MONS") + '\0', kNulInName},
        {"missing.MONS", nullptr},
        {"", nullptr},
    };
    for (const Case& c : refused) {
        for (const Access access : {Read, ReadWrite, CreateNew}) {
            if (access == CreateNew && c.path == "missing.MONS") continue;  // made below
            SCOPED_TRACE(c.path + ", " + nameOf(access));
            std::unique_ptr<OpenFile> out;
            const FileOpResult result = this->ops().openBeneath(*held, c.path, access, out);
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(out, nullptr);
            if (c.reason) {
                EXPECT_EQ(result.reason, c.reason);
            } else {
                EXPECT_NE(result.reason, kLeadsOut);
            }
        }
    }
    std::unique_ptr<OpenFile> made;
    ASSERT_TRUE(this->ops().openBeneath(*held, "missing.MONS", CreateNew, made));
    EXPECT_TRUE(made->close());
    EXPECT_EQ(this->bytesAt(this->fresh("missing.MONS")), Bytes{});
    std::unique_ptr<OpenFile> again;
    EXPECT_FALSE(this->ops().openBeneath(*held, "missing.MONS", CreateNew, again).ok) << "a taken path";
    EXPECT_EQ(again, nullptr);

    std::unique_ptr<OpenFolder> none;
    EXPECT_EQ(this->ops().openFolder(folder + '\0', none).reason, kNulInName);
    EXPECT_EQ(none, nullptr);
}

// What stands at a path, looked at without opening it: a file with its size and the identity
// that a handle on it tells, or nothing at all, in a folder or not.
TYPED_TEST(FileOpsContract, StatusAtTellsWhatStandsAtAPath) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{576}}) {
        SCOPED_TRACE(std::to_string(size) + " bytes");
        const std::string path = this->file("unit.MONS", randomBytes(size, 23));
        FileStatus at;
        const FileOpResult looked = this->ops().statusAt(path, at);
        ASSERT_TRUE(looked) << looked.reason;
        EXPECT_EQ(at.type, FileType::Regular);
        EXPECT_EQ(at.size, size);
        const std::unique_ptr<OpenFile> f = this->opened(path, Read);
        ASSERT_NE(f, nullptr);
        const FileStatus handle = statusOf(*f);
        EXPECT_EQ(at.identified, handle.identified);
        if (at.identified) {
            EXPECT_EQ(std::pair(at.device, at.index), std::pair(handle.device, handle.index));
        }
    }
    const std::string removed = this->file("removed.MONS", randomBytes(10, 24));
    ASSERT_TRUE(this->ops().remove(removed));
    for (const std::string& path : {removed, this->fresh("never.MONS"), this->fresh("nowhere/unit.MONS")}) {
        SCOPED_TRACE(path);
        FileStatus at;
        const FileOpResult looked = this->ops().statusAt(path, at);
        EXPECT_TRUE(looked) << looked.reason;
        EXPECT_EQ(at.type, FileType::Absent);
        EXPECT_FALSE(this->bytesAt(path)) << "a look makes no file";
    }
}

// A lock that another handle holds for a while is granted once that handle lets go: the call
// waits and tries again within its wait (a lock that tries once fails here), and then the
// write goes through. Another thread closes the other handle after a short sleep, and says
// so first: a lock granted before that did not wait for it.
TYPED_TEST(FileOpsContract, ALockIsGrantedOnceTheOtherHandleLetsGo) {
    struct Case {
        Lock held, wanted;
    };
    const Case cases[] = {
        {Lock::Shared, Lock::Exclusive},
        {Lock::Exclusive, Lock::Shared},
        {Lock::Exclusive, Lock::Exclusive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(nameOf(c.held)) + " held, " + nameOf(c.wanted) + " wanted");
        const std::string path = this->file("unit.MONS", randomBytes(100, 25));
        const std::unique_ptr<OpenFile> holder = this->opened(path, accessFor(c.held));
        const std::unique_ptr<OpenFile> waiter = this->opened(path, accessFor(c.wanted));
        ASSERT_NE(holder, nullptr);
        ASSERT_NE(waiter, nullptr);
        ASSERT_TRUE(holder->lock(c.held, kNoWait));

        std::atomic<bool> lettingGo = false;
        std::thread other([&] {
            std::this_thread::sleep_for(milliseconds(50));
            lettingGo = true;
            EXPECT_TRUE(holder->close());
        });
        const FileOpResult got = waiter->lock(c.wanted, kLongWait);
        const bool waited = lettingGo;
        other.join();

        ASSERT_TRUE(got) << got.reason;
        EXPECT_TRUE(waited) << "the lock was granted while the other handle held its own";
        if (c.wanted == Lock::Exclusive) {
            const Bytes put = randomBytes(100, 26);
            writeWhole(*waiter, 0, put);
            EXPECT_TRUE(waiter->flush());
            EXPECT_TRUE(waiter->close());
            EXPECT_EQ(this->bytesAt(path), put);
        }
    }
}

// What only a disk holds: a folder opens for reading and says what it is, so that a caller can
// refuse it by name; nothing makes a file over it or in a folder that is not there, and remove
// leaves it.
TEST(SystemFileOps, AFolderIsNamedAndNeitherReplacedNorRemoved) {
    const testing::TempFolder dir;
    const std::string folder = dir.pathTo("tavo-units");
    ASSERT_TRUE(fs::create_directory(testing::pathOf(folder)));
    FileOps& ops = systemFileOps();

    std::unique_ptr<OpenFile> out;
    ASSERT_TRUE(ops.open(folder, Read, out));
    FileStatus status;
    ASSERT_TRUE(out->status(status));
    EXPECT_EQ(status.type, FileType::Folder);
    EXPECT_TRUE(out->close());

    out.reset();
    expectRefused(ops.open(folder, CreateNew, out), "tavo-units");
    EXPECT_EQ(out, nullptr);
    expectRefused(ops.remove(folder), "tavo-units");
    EXPECT_TRUE(fs::is_directory(testing::pathOf(folder)));

    const std::string inMissing = dir.pathTo("nowhere/unit.MONS");
    expectRefused(ops.open(inMissing, CreateNew, out), "unit.MONS");
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(fs::exists(testing::pathOf(dir.pathTo("nowhere"))));
}

// A handle tells which file it names, whatever name it was opened by, and the name that the
// system finally opened for it, every link followed.
TEST(SystemFileOps, AHandleTellsItsFileAndItsFinalName) {
    const testing::TempFolder dir;
    const std::string file = dir.pathTo("unit.MONS"), other = dir.pathTo("other.MONS");
    testing::writeFile(file, randomBytes(576, 1));
    testing::writeFile(other, randomBytes(576, 2));
    std::error_code error;
    fs::create_hard_link(testing::pathOf(file), testing::pathOf(dir.pathTo("second.MONS")), error);
    ASSERT_FALSE(error) << error.message();
    fs::create_symlink(testing::pathOf(file), testing::pathOf(dir.pathTo("link.PRGR")), error);
    if (error) GTEST_SKIP() << "the system does not let this test make links: " << error.message();
    FileOps& ops = systemFileOps();

    const auto opened = [&](const std::string& path, std::string& finalName) -> std::optional<FileIdentity> {
        std::unique_ptr<OpenFile> out;
        if (!ops.open(path, ReadWrite, out)) return std::nullopt;
        FileStatus status;
        EXPECT_TRUE(out->status(status));
        EXPECT_TRUE(status.identified);
        const FileOpResult told = out->finalName(finalName);
        EXPECT_TRUE(told) << told.reason;
        return identityIn(status);
    };
    std::string name;
    const auto first = opened(file, name);
    ASSERT_TRUE(first);
    const std::string real = testing::utf8Of(fs::canonical(testing::pathOf(file)));
    EXPECT_EQ(name, real);
    EXPECT_EQ(opened(dir.pathTo("second.MONS"), name), first) << "another name of the same file";
    EXPECT_EQ(opened(dir.pathTo("link.PRGR"), name), first) << "open follows a link";
    EXPECT_EQ(name, real) << "the name finally opened is the link's target";
    EXPECT_NE(opened(other, name), first);
}

// openBeneath, both ways that the system's operations make it: with openat2 where the kernel
// has it, and one component at a time from a folder handle; each beneath the folder opened by
// its name, and beneath the folder that openFolder holds.
struct BeneathWay {
    bool byComponents;
    bool held;
};
void PrintTo(const BeneathWay& way, std::ostream* out) {
    *out << (way.byComponents ? "component by component" : "as the kernel has it")
         << (way.held ? ", from a held folder" : ", from the folder by its name");
}

class OpenBeneath : public ::testing::TestWithParam<BeneathWay> {
protected:
    FileOps& ops() const { return GetParam().byComponents ? componentFileOps() : systemFileOps(); }

    void SetUp() override {
        fs::create_directories(testing::pathOf(root_.pathTo("game/sub")));
        fs::create_directories(testing::pathOf(root_.pathTo("away")));
        game_ = root_.pathTo("game");
        testing::writeFile(root_.pathTo("game/unit.MONS"), randomBytes(576, 1));
        testing::writeFile(root_.pathTo("game/sub/deep.MONS"), randomBytes(576, 2));
        testing::writeFile(root_.pathTo("away/target.MONS"), randomBytes(576, 3));
        std::error_code error;
        const auto link = [&](const std::string& to, const std::string& at) {
            if (!error) fs::create_symlink(to, testing::pathOf(root_.pathTo("game/" + at)), error);
        };
        link("unit.MONS", "inside.MONS");
        link("../unit.MONS", "sub/up.MONS");
        link("sub", "down");
        link("../away/target.MONS", "out.MONS");
        link("../away", "folder");
        link(root_.pathTo("game/unit.MONS"), "absolute.MONS");
        link("loop.MONS", "loop.MONS");
        link("down/../../away/target.MONS", "around.MONS");
        linksMade_ = !error;
    }

    // The identity of what openBeneath opens, or its reason.
    std::variant<FileIdentity, std::string> open(const std::string& folder, const std::string& path,
                                                 Access access = ReadWrite) {
        std::unique_ptr<OpenFile> out;
        std::unique_ptr<OpenFolder> held;
        if (GetParam().held) {
            const FileOpResult holds = ops().openFolder(folder, held);
            EXPECT_TRUE(holds) << holds.reason;
            if (!holds) return holds.reason;
        }
        const FileOpResult opened =
            held ? ops().openBeneath(*held, path, access, out) : ops().openBeneath(folder, path, access, out);
        if (!opened) {
            EXPECT_EQ(out, nullptr);
            return opened.reason;
        }
        FileStatus status;
        EXPECT_TRUE(out->status(status));
        return identityIn(status).value_or(FileIdentity{});
    }
    FileIdentity of(const std::string& name) {
        std::unique_ptr<OpenFile> out;
        EXPECT_TRUE(systemFileOps().open(root_.pathTo(name), Read, out));
        FileStatus status;
        EXPECT_TRUE(out && out->status(status));
        return identityIn(status).value_or(FileIdentity{});
    }

    testing::TempFolder root_;
    std::string game_;
    bool linksMade_ = false;
};

TEST_P(OpenBeneath, OpensWhatLiesInsideAndRefusesWhatLeadsOut) {
    const FileIdentity unit = of("game/unit.MONS"), deep = of("game/sub/deep.MONS");
    struct Case {
        const char* path;
        bool link;
        std::optional<FileIdentity> opens;  // nothing: refused with kLeadsOut
    };
    const Case cases[] = {
        {"unit.MONS", false, unit},
        {"sub/deep.MONS", false, deep},
        {"./sub//deep.MONS", false, deep},
        {"sub/../unit.MONS", false, unit},
        {"../away/target.MONS", false, std::nullopt},
        {"sub/../../away/target.MONS", false, std::nullopt},
        {"inside.MONS", true, unit},
        {"sub/up.MONS", true, unit},
        {"down/deep.MONS", true, deep},
        {"down/up.MONS", true, unit},
        {"out.MONS", true, std::nullopt},
        {"folder/target.MONS", true, std::nullopt},
        {"around.MONS", true, std::nullopt},
#ifdef _WIN32
        // Windows judges the final path: an absolute link to a file inside stays inside.
        {"absolute.MONS", true, unit},
#else
        // An absolute link leads out even to a file inside: the folder is all there is.
        {"absolute.MONS", true, std::nullopt},
#endif
    };
    for (const Case& c : cases) {
        if (c.link && !linksMade_) continue;
        SCOPED_TRACE(c.path);
        const auto opened = open(game_, c.path);
        if (c.opens) {
            ASSERT_TRUE(std::holds_alternative<FileIdentity>(opened)) << std::get<std::string>(opened);
            EXPECT_EQ(std::get<FileIdentity>(opened), *c.opens);
        } else {
            ASSERT_TRUE(std::holds_alternative<std::string>(opened));
            EXPECT_EQ(std::get<std::string>(opened), kLeadsOut);
        }
    }
    EXPECT_EQ(std::get<std::string>(open(game_, root_.pathTo("game/unit.MONS"))), kLeadsOut)
        << "an absolute path";
    // What fails inside fails with the system's reason, not as leading out.
    for (const char* path : {"missing.MONS", "unit.MONS/under", "loop.MONS"}) {
        if (std::string_view(path) == "loop.MONS" && !linksMade_) continue;
        const auto opened = open(game_, path);
        ASSERT_TRUE(std::holds_alternative<std::string>(opened)) << path;
        EXPECT_NE(std::get<std::string>(opened), kLeadsOut) << path;
    }
}

TEST_P(OpenBeneath, CreatesOnlyInsideAndNeverThroughALink) {
    ASSERT_TRUE(std::holds_alternative<FileIdentity>(open(game_, "sub/new.MONS", CreateNew)));
    EXPECT_TRUE(fs::is_regular_file(testing::pathOf(root_.pathTo("game/sub/new.MONS"))));
    if (!linksMade_) GTEST_SKIP() << "the system does not let this test make links";
    EXPECT_EQ(std::get<std::string>(open(game_, "folder/new.MONS", CreateNew)), kLeadsOut);
    EXPECT_FALSE(fs::exists(testing::pathOf(root_.pathTo("away/new.MONS"))));
    const auto overLink = open(game_, "inside.MONS", CreateNew);
    ASSERT_TRUE(std::holds_alternative<std::string>(overLink)) << "something stands there";
}

// An empty folder is the current one.
TEST_P(OpenBeneath, AnEmptyFolderIsTheCurrentOne) {
    const fs::path before = fs::current_path();
    fs::current_path(testing::pathOf(game_));
    const auto inside = open("", "sub/deep.MONS");
    const auto outside = open("", "../away/target.MONS");
    fs::current_path(before);
    ASSERT_TRUE(std::holds_alternative<FileIdentity>(inside)) << std::get<std::string>(inside);
    EXPECT_EQ(std::get<FileIdentity>(inside), of("game/sub/deep.MONS"));
    EXPECT_EQ(std::get<std::string>(outside), kLeadsOut);
}

INSTANTIATE_TEST_SUITE_P(EveryWay, OpenBeneath,
                         ::testing::Values(BeneathWay{false, false}, BeneathWay{true, false}, BeneathWay{false, true},
                                           BeneathWay{true, true}),
                         [](const ::testing::TestParamInfo<BeneathWay>& way) {
                             return std::string(way.param.byComponents ? "ComponentByComponent" : "AsTheKernelHasIt") +
                                    (way.param.held ? "FromAHeldFolder" : "FromTheFolderByName");
                         });

// A held folder is the folder that was opened, whatever its name comes to name: once it is
// moved and a link to another folder put at its name, its files still open (the kernel's way
// and component by component alike), by a name of their own kind, and the other folder's do
// not. Windows, which checks the final path of what it opened against the folder's, refuses
// the other folder's file as leading out.
TEST(SystemFileOps, AHeldFolderIsTheOneThatWasOpenedThoughItsNameMoves) {
    const testing::TempFolder root;
    const std::string game = root.pathTo("game");
    fs::create_directories(testing::pathOf(root.pathTo("away")));
    fs::create_directories(testing::pathOf(game));
    testing::writeFile(root.pathTo("game/unit.MONS"), randomBytes(576, 1));
    testing::writeFile(root.pathTo("away/target.MONS"), randomBytes(576, 2));
    for (FileOps* ops : {&systemFileOps(), &componentFileOps()}) {
        std::unique_ptr<OpenFolder> held;
        ASSERT_TRUE(ops->openFolder(game, held));
        std::unique_ptr<OpenFile> unit;
        ASSERT_TRUE(ops->open(root.pathTo("game/unit.MONS"), Read, unit));
        [[maybe_unused]] const std::optional<FileIdentity> original = identityIn(statusOf(*unit));  // not on Windows
        unit.reset();
        fs::rename(testing::pathOf(game), testing::pathOf(root.pathTo("moved")));
        std::error_code error;
        fs::create_directory_symlink("away", testing::pathOf(game), error);
        if (error) {
            fs::rename(testing::pathOf(root.pathTo("moved")), testing::pathOf(game));
            GTEST_SKIP() << "the system does not let this test make links: " << error.message();
        }

        std::unique_ptr<OpenFile> out;
        const FileOpResult other = ops->openBeneath(*held, "target.MONS", Read, out);
        EXPECT_FALSE(other.ok) << "the file of the folder that the name now names";
        EXPECT_EQ(out, nullptr);
#ifdef _WIN32
        EXPECT_EQ(other.reason, kLeadsOut);
#else
        EXPECT_NE(other.reason, kLeadsOut);
        const FileOpResult opened = ops->openBeneath(*held, "unit.MONS", Read, out);
        ASSERT_TRUE(opened) << opened.reason;
        EXPECT_EQ(identityIn(statusOf(*out)), original);
        std::string name;
        ASSERT_TRUE(out->finalName(name));
        EXPECT_TRUE(name.ends_with("/unit.MONS")) << name;
#endif
        fs::remove(testing::pathOf(game));
        fs::rename(testing::pathOf(root.pathTo("moved")), testing::pathOf(game));
    }
}

#ifndef _WIN32
// statusAt looks at the name itself: a link, even one that leads nowhere, is a link; a folder
// is a folder.
TEST(SystemFileOps, StatusAtTellsALinkAndAFolder) {
    const testing::TempFolder dir;
    const std::string file = dir.pathTo("unit.MONS");
    testing::writeFile(file, randomBytes(576, 3));
    std::error_code error;
    fs::create_symlink(testing::pathOf(file), testing::pathOf(dir.pathTo("link.MONS")), error);
    ASSERT_FALSE(error) << error.message();
    fs::create_symlink(testing::pathOf(dir.pathTo("gone.MONS")), testing::pathOf(dir.pathTo("broken.MONS")), error);
    ASSERT_FALSE(error) << error.message();
    ASSERT_TRUE(fs::create_directory(testing::pathOf(dir.pathTo("units"))));
    const std::pair<std::string, FileType> cases[] = {
        {"link.MONS", FileType::Link},
        {"broken.MONS", FileType::Link},
        {"units", FileType::Folder},
        {"unit.MONS/under", FileType::Absent},  // under a file, which is no folder
    };
    for (const auto& [name, type] : cases) {
        FileStatus status;
        const FileOpResult looked = systemFileOps().statusAt(dir.pathTo(name), status);
        EXPECT_TRUE(looked) << name << ": " << looked.reason;
        EXPECT_EQ(status.type, type) << name;
    }
}

// Standard input is read in order from where it stands, a pipe or a file alike, and closing
// it leaves the program's standard input open.
TEST(SystemFileOps, StandardInputIsReadFromWhereItStandsAndStaysOpen) {
    struct SavedInput {
        int fd = ::dup(STDIN_FILENO);
        ~SavedInput() {
            ::dup2(fd, STDIN_FILENO);
            ::close(fd);
        }
    } saved;
    ASSERT_GE(saved.fd, 0);
    const std::string text = "first line\nsecond line\n";
    const testing::TempFolder dir;
    const std::string file = dir.pathTo("stream.txt");
    testing::writeFile(file, Bytes(text.begin(), text.end()));

    for (const bool pipe : {true, false}) {
        SCOPED_TRACE(pipe ? "a pipe" : "a file read from byte 6 on");
        int fd = -1;
        if (pipe) {
            int ends[2];
            ASSERT_EQ(::pipe(ends), 0);
            ASSERT_EQ(::write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
            ::close(ends[1]);
            fd = ends[0];
        } else {
            fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::lseek(fd, 6, SEEK_SET), 6);
        }
        ASSERT_EQ(::dup2(fd, STDIN_FILENO), STDIN_FILENO);
        ::close(fd);

        std::unique_ptr<OpenFile> in;
        const FileOpResult opened = systemFileOps().openStandardInput(in);
        ASSERT_TRUE(opened) << opened.reason;
        EXPECT_EQ(statusOf(*in).type, pipe ? FileType::Pipe : FileType::Regular);
        const Bytes read = readToEnd(*in, 0);
        EXPECT_EQ(std::string(read.begin(), read.end()), pipe ? text : text.substr(6));
        EXPECT_TRUE(in->close());
        std::uint8_t into[4];
        expectRefused(in->readAt(0, into), "stream.txt");
        EXPECT_NE(::fcntl(STDIN_FILENO, F_GETFD), -1) << "standard input is still open";
    }
}

// A stream opened by name waits for a pipe's writer and for its bytes, and reads them in
// order, as they come.
TEST(SystemFileOps, AStreamWaitsForItsWriterAndReadsInOrder) {
    const testing::TempFolder dir;
    const std::string fifo = dir.pathTo("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string first = "abc", second = "defg";
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return;
        EXPECT_EQ(::write(fd, first.data(), first.size()), static_cast<ssize_t>(first.size()));
        std::this_thread::sleep_for(milliseconds(20));
        EXPECT_EQ(::write(fd, second.data(), second.size()), static_cast<ssize_t>(second.size()));
        ::close(fd);
    });
    std::unique_ptr<OpenFile> stream;
    const FileOpResult opened = systemFileOps().open(fifo, ReadStream, stream);
    ASSERT_TRUE(opened) << opened.reason;
    EXPECT_EQ(statusOf(*stream).type, FileType::Pipe);
    const Bytes read = readToEnd(*stream, 0);
    writer.join();
    EXPECT_EQ(std::string(read.begin(), read.end()), first + second);
}
#endif

// A path in a folder, as the platform's users write one.
TEST(SystemFileOps, PathInFolderJoinsAsThePlatformWritesPaths) {
    struct Case {
        const char* folder;
        const char* name;
        const char* path;
    };
#ifdef _WIN32
    const Case cases[] = {
        {"C:\\units", "unit.MONS", "C:\\units\\unit.MONS"},
        {"C:\\units\\", "sub/unit.MONS", "C:\\units\\sub\\unit.MONS"},
        {"units/", "unit.MONS", "units\\unit.MONS"},
        {"", "unit.MONS", "unit.MONS"},
    };
#else
    const Case cases[] = {
        {"/units", "unit.MONS", "/units/unit.MONS"},
        {"/units/", "sub/unit.MONS", "/units/sub/unit.MONS"},
        {"units", "unit.MONS", "units/unit.MONS"},
        {"", "unit.MONS", "unit.MONS"},
    };
#endif
    for (const Case& c : cases) EXPECT_EQ(pathInFolder(c.folder, c.name), c.path) << c.folder << " + " << c.name;
}

}  // namespace
}  // namespace tavo

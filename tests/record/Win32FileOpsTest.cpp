// The Windows file operations on what a Windows desktop holds: folders, named pipes, the
// console and other devices, read-only files, files other programs hold open, names
// beyond ASCII; and the system's reasons, in UTF-8.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "record/FileOps.h"
#include "record/RecordFile.h"
#include "record/Utf8.h"
#include "record/WindowsText.h"
#include "record/modMonsDef.h"
#include "tests/support/TestFiles.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::contents;
using testing::randomBytes;

std::wstring wide(const std::string& utf8) {
    std::wstring out;
    EXPECT_TRUE(win32::toUtf16(utf8, out)) << utf8;
    return out;
}

// A handle of the test's own, closed when it goes.
class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (valid()) ::CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Handle openedBySomeoneElse(const std::string& path, DWORD share) {
    return Handle(::CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The message of a call refused with the system's reason for this error code.
std::string refusal(const std::string& action, const std::string& path, DWORD error) {
    return "Cannot " + action + " \"" + path + "\": " + win32::reasonFor(error) + ".";
}

class Win32FileOpsTest : public ::testing::Test {
protected:
    std::string file(const std::string& name, const Bytes& content) const { return dir_.file(name, content); }

    testing::TempFolder dir_;
};

// Nothing but a disk file holds a record, and no other kind of thing makes a call wait:
// each read and write is refused with what the path names, within the bound.
TEST_F(Win32FileOpsTest, RefusesFoldersPipesAndDevicesWithoutBlocking) {
    const std::string folder = dir_.pathTo("folder");
    fs::create_directory(testing::pathOf(folder));

    // A pipe with free instances (one for the read, one for the write), which CreateFileW
    // connects to at once, and a pipe whose only instance is taken, which it refuses.
    const std::string freePipe = "\\\\.\\pipe\\tavo-test-free-" + std::to_string(::GetCurrentProcessId());
    auto pipeInstance = [&] {
        return ::CreateNamedPipeW(wide(freePipe).c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT,
                                  PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
    };
    const Handle forRead(pipeInstance());
    const Handle forWrite(pipeInstance());
    ASSERT_TRUE(forRead.valid() && forWrite.valid());
    const std::string busyPipe = "\\\\.\\pipe\\tavo-test-busy-" + std::to_string(::GetCurrentProcessId());
    const Handle busyServer(::CreateNamedPipeW(wide(busyPipe).c_str(), PIPE_ACCESS_DUPLEX,
                                               PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr));
    ASSERT_TRUE(busyServer.valid());
    const Handle busyClient(::CreateFileW(wide(busyPipe).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(busyClient.valid());

    struct Case {
        std::string path;
        std::string said;  // part of both messages; empty: the system's reason, whatever it is
    };
    const std::vector<Case> cases = {
        {folder, "it is a folder, not a data file"},
        {freePipe, "it is a pipe, not a data file"},
        {busyPipe, ""},
        {"NUL", "NUL is a name that Windows reserves for the null device"},
        {"CONIN$", ""},
        {"CONOUT$", ""},
    };
    for (const Case& c : cases) {
        const bool refused = testing::finishesWithin(std::chrono::seconds(5), [&] {
            RecordImage image(MonsRecord);
            const FileResult read = RecordFile::readRecord(c.path, image);
            const WriteResult written = RecordFile::writeRecord(c.path, image);
            EXPECT_NE(read.message.find(c.said), std::string::npos) << read.message;
            EXPECT_NE(written.message.find(c.said), std::string::npos) << written.message;
            return !read && !written && written.outcome == WriteOutcome::Untouched &&
                   read.message.find(c.path) != std::string::npos;
        });
        EXPECT_TRUE(refused) << c.path;
    }
}

// The read-only attribute refuses the write with the system's reason and leaves every byte;
// the file can still be read.
TEST_F(Win32FileOpsTest, AReadOnlyFileIsReadButNotWritten) {
    const Bytes original = randomBytes(676, 1);
    const std::string path = file("locked.MONS", original);
    ASSERT_TRUE(::SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_READONLY));

    RecordImage image(MonsRecord);
    ASSERT_TRUE(RecordFile::readRecord(path, image));
    ASSERT_TRUE(image.replaceBytes(randomBytes(576, 2)));
    const WriteResult written = RecordFile::writeRecord(path, image);

    EXPECT_EQ(written.outcome, WriteOutcome::Untouched);
    EXPECT_EQ(written.message, refusal("write", path, ERROR_ACCESS_DENIED));
    EXPECT_EQ(contents(path), original);
    ::SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Another program that holds the file open and lets others write is no obstacle, and sees
// the new record through its own handle; one that holds it for itself alone is named in
// the message, and the file keeps every byte.
TEST_F(Win32FileOpsTest, AFileHeldOpenByAnotherHandle) {
    struct Case {
        const char* name;
        DWORD othersShare;
        bool written;
    };
    const Case cases[] = {
        {"shared", kShareAll, true},
        {"shared for reading only", FILE_SHARE_READ, false},
        {"held alone", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes original = randomBytes(600, 3);
        const std::string path = file("held.MONS", original);
        const Bytes record = randomBytes(576, 4);
        RecordImage image(MonsRecord);
        ASSERT_TRUE(image.replaceBytes(record));
        {
            const Handle other = openedBySomeoneElse(path, c.othersShare);
            ASSERT_TRUE(other.valid());
            const WriteResult written = RecordFile::writeRecord(path, image);
            if (c.written) {
                EXPECT_TRUE(written) << written.message;
                Bytes seen(576);
                DWORD got = 0;
                ASSERT_TRUE(::ReadFile(other.get(), seen.data(), 576, &got, nullptr));
                EXPECT_EQ(seen, record);
            } else {
                EXPECT_EQ(written.outcome, WriteOutcome::Untouched);
                EXPECT_EQ(written.message, refusal("write", path, ERROR_SHARING_VIOLATION));
            }
        }
        Bytes expected = c.written ? record : original;
        if (c.written) expected.insert(expected.end(), original.begin() + 576, original.end());
        EXPECT_EQ(contents(path), expected);
    }
}

// A lock that another Windows program takes itself with LockFileEx, as the game or another
// editor may, stands in the way of this program's, and this program's in the way of theirs
// until its file closes; then it is gone at once, not when Windows gets round to it.
TEST_F(Win32FileOpsTest, LocksMeetTheLocksOfOtherWindowsPrograms) {
    const std::string path = file("locked.MONS", randomBytes(576, 8));
    const Handle other = openedBySomeoneElse(path, kShareAll);
    ASSERT_TRUE(other.valid());
    const auto lockOther = [&] {
        OVERLAPPED from{};
        return ::LockFileEx(other.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                            MAXDWORD, &from) != FALSE;
    };
    const auto unlockOther = [&] {
        OVERLAPPED from{};
        return ::UnlockFileEx(other.get(), 0, MAXDWORD, MAXDWORD, &from) != FALSE;
    };
    std::unique_ptr<OpenFile> mine;
    ASSERT_TRUE(systemFileOps().open(path, FileOps::Access::Read, mine));

    ASSERT_TRUE(lockOther());
    EXPECT_EQ(mine->lock(Lock::Shared, std::chrono::milliseconds(0)).reason, lockRefusal(Lock::Shared));
    ASSERT_TRUE(unlockOther());
    const FileOpResult locked = mine->lock(Lock::Shared, std::chrono::milliseconds(0));
    ASSERT_TRUE(locked) << locked.reason;
    EXPECT_FALSE(lockOther()) << "this program's lock stands in the other's way";
    EXPECT_TRUE(mine->close());
    EXPECT_TRUE(lockOther()) << "closing the file let go of its lock";
}

// While the file is open here, unlocked, other programs may read it, write it, and rename or
// delete it, as the editor must not hold a modder's files for itself.
TEST_F(Win32FileOpsTest, OpenFilesLeaveOthersReadingWritingAndDeleting) {
    for (const FileOps::Access access : {FileOps::Access::Read, FileOps::Access::ReadWrite}) {
        const std::string path = file("open.MONS", randomBytes(576, 5));
        std::unique_ptr<OpenFile> mine;
        ASSERT_TRUE(systemFileOps().open(path, access, mine));

        EXPECT_TRUE(openedBySomeoneElse(path, kShareAll).valid());
        const std::string moved = dir_.pathTo("moved.MONS");
        EXPECT_TRUE(::MoveFileW(wide(path).c_str(), wide(moved).c_str()))
            << win32::reasonFor(::GetLastError());
        EXPECT_TRUE(::DeleteFileW(wide(moved).c_str())) << win32::reasonFor(::GetLastError());
        EXPECT_TRUE(mine->close());
    }
}

// A name beyond ASCII is the file of exactly that name; its N + 100 bytes keep their tail
// and their length, and a file made anew gets exactly that name.
TEST_F(Win32FileOpsTest, NamesBeyondAsciiAndTheBytesBehindTheRecord) {
    for (const std::string name : {"Drachenz\xc3\xa4hmer.MONS", "\xd0\x81\xd0\xb6 \xce\xa9.MONS",
                                   "\xe7\x81\xab\xe3\x81\xae\xe7\x8e\x89 \xf0\x9f\x90\x89.MONS"}) {
        SCOPED_TRACE(name);
        const Bytes original = randomBytes(576 + 100, 6);
        const std::string path = file(name, original);
        RecordImage image(MonsRecord);
        ASSERT_TRUE(RecordFile::readRecord(path, image));
        EXPECT_TRUE(std::equal(image.bytes().begin(), image.bytes().end(), original.begin()));

        const Bytes record = randomBytes(576, 7);
        ASSERT_TRUE(image.replaceBytes(record));
        ASSERT_TRUE(RecordFile::writeRecord(path, image));
        Bytes expected = record;
        expected.insert(expected.end(), original.begin() + 576, original.end());
        EXPECT_EQ(contents(path), expected);

        const std::string made = dir_.pathTo("new " + name);
        std::unique_ptr<OpenFile> created;
        ASSERT_TRUE(systemFileOps().open(made, FileOps::Access::CreateNew, created));
        ASSERT_TRUE(created->close());
        const FileOpResult again = systemFileOps().open(made, FileOps::Access::CreateNew, created);
        EXPECT_EQ(again.reason, win32::reasonFor(ERROR_FILE_EXISTS));

        std::vector<std::wstring> listed;
        for (const auto& entry : fs::directory_iterator(dir_.path()))
            listed.push_back(entry.path().filename().wstring());
        EXPECT_NE(std::find(listed.begin(), listed.end(), wide(name)), listed.end());
        EXPECT_NE(std::find(listed.begin(), listed.end(), wide("new " + name)), listed.end());
        ASSERT_TRUE(systemFileOps().remove(made));
        EXPECT_FALSE(fs::exists(testing::pathOf(made)));
    }
    EXPECT_EQ(systemFileOps().remove(dir_.pathTo("\xc3\xa4-gone.MONS")).reason,
              win32::reasonFor(ERROR_FILE_NOT_FOUND));
}

// A path that is not UTF-8 cannot name any Windows file: it is refused before the system
// sees it, and nothing is made.
TEST_F(Win32FileOpsTest, APathThatIsNotUtf8IsRefused) {
    for (const std::string tail : {"\xff.MONS", "a\xc3.MONS", "\xed\xa0.MONS"}) {
        const std::string path = dir_.path().string() + "\\" + tail;
        std::unique_ptr<OpenFile> file;
        using enum FileOps::Access;
        for (const auto access : {Read, ReadWrite, CreateNew})
            EXPECT_EQ(systemFileOps().open(path, access, file).reason, win32::kNotUtf8);
        EXPECT_EQ(file, nullptr);
        EXPECT_EQ(systemFileOps().remove(path).reason, win32::kNotUtf8);
    }
    EXPECT_TRUE(fs::is_empty(dir_.path()));
}

// The names that Windows keeps for its devices in every folder, with any extension and in
// any letter case, name no file: each is refused by name, whatever the access, and nothing is
// made; so is a name with a wildcard, which no Windows file has. Names that only look alike
// are files like any other.
TEST_F(Win32FileOpsTest, DeviceNamesAndWildcardsAreRefusedByName) {
    struct Case {
        std::string name;
        std::string device;  // empty: an ordinary name
    };
    const std::vector<Case> cases = {
        {"NUL", "NUL"},           {"aux.mons", "AUX"},      {"Aux .MONS", "AUX"},     {"con", "CON"},
        {"prn.txt.MONS", "PRN"},  {"COM1.MONS", "COM1"},    {"lpt9", "LPT9"},         {"conout$", "CONOUT$"},
        {"COMX.MONS", ""},        {"NULL.MONS", ""},        {"console.MONS", ""},     {"LPT10", ""},
        // As Windows opens the name: without the dots and spaces at its end.
        {"nul. ", "NUL"},         {"Lpt1 . .", "LPT1"},     {"CON.MONS. ", "CON"},    {"NULL. ", ""},
    };
    using enum FileOps::Access;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.pathTo(c.name);
        const std::optional<std::string> reason = win32::reservedDeviceName(path);
        if (c.device.empty()) {
            EXPECT_EQ(reason, std::nullopt);
            continue;
        }
        ASSERT_TRUE(reason);
        EXPECT_EQ(reason->rfind(c.device + " is a name that Windows reserves for ", 0), 0u) << *reason;
        std::unique_ptr<OpenFile> file;
        for (const auto access : {Read, ReadWrite, CreateNew})
            EXPECT_EQ(systemFileOps().open(path, access, file).reason, *reason);
        EXPECT_EQ(file, nullptr);
        EXPECT_EQ(systemFileOps().remove(path).reason, *reason);
        FileStatus status;
        EXPECT_EQ(systemFileOps().statusAt(path, status).reason, *reason);
        RecordImage image(MonsRecord);
        EXPECT_EQ(RecordFile::readRecord(path, image).message, "Cannot read \"" + path + "\": " + *reason + ".");
    }
    // A device named in its own namespace is what it spells.
    EXPECT_EQ(win32::reservedDeviceName("\\\\.\\NUL"), std::nullopt);

    std::unique_ptr<OpenFile> file;
    EXPECT_EQ(systemFileOps().open(dir_.pathTo("*.MONS"), Read, file).reason, win32::kNoMatch);
    EXPECT_EQ(systemFileOps().open(dir_.pathTo("a?.MONS"), CreateNew, file).reason, win32::kWildcardInNewName);
    EXPECT_TRUE(win32::holdsWildcard("C:\\units\\*.MONS"));
    EXPECT_FALSE(win32::holdsWildcard("\\\\?\\C:\\units\\a.MONS"));
    EXPECT_TRUE(fs::is_empty(dir_.path()));
}

// A stream may come from a device or a pipe, as a document may: a ReadStream open takes the
// names that Windows keeps for devices, and reads a pipe in order until its writer goes.
TEST_F(Win32FileOpsTest, AStreamIsReadFromADeviceOrAPipe) {
    std::unique_ptr<OpenFile> device;
    const FileOpResult openedDevice = systemFileOps().open("NUL", FileOps::Access::ReadStream, device);
    ASSERT_TRUE(openedDevice) << openedDevice.reason;
    FileStatus status;
    ASSERT_TRUE(device->status(status));
    EXPECT_EQ(status.type, FileType::Device);
    std::uint8_t into[64];
    const FileOpResult nothing = device->readAt(0, into);
    EXPECT_TRUE(nothing) << nothing.reason;
    EXPECT_EQ(nothing.count, 0u);

    const std::string name = "\\\\.\\pipe\\tavo-test-stream-" + std::to_string(::GetCurrentProcessId());
    const HANDLE server = ::CreateNamedPipeW(wide(name).c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                             4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    // The reader connects first, so that the writer never waits for one.
    std::unique_ptr<OpenFile> pipe;
    const FileOpResult opened = systemFileOps().open(name, FileOps::Access::ReadStream, pipe);
    if (!opened) ::CloseHandle(server);
    ASSERT_TRUE(opened) << opened.reason;
    const std::string first = "abc", second = "defg";
    std::thread writer([&] {
        if (!::ConnectNamedPipe(server, nullptr) && ::GetLastError() != ERROR_PIPE_CONNECTED) {
            ::CloseHandle(server);
            return;
        }
        DWORD put = 0;
        for (const std::string& piece : {first, second})
            EXPECT_TRUE(::WriteFile(server, piece.data(), static_cast<DWORD>(piece.size()), &put, nullptr));
        ::FlushFileBuffers(server);  // until the reader has every byte
        ::CloseHandle(server);
    });
    std::string read;
    for (std::uint64_t offset = 0;;) {
        const FileOpResult got = pipe->readAt(offset, into);
        EXPECT_TRUE(got) << got.reason;
        if (!got || got.count == 0) break;
        read.append(reinterpret_cast<const char*>(into), got.count);
        offset += got.count;
    }
    pipe.reset();
    writer.join();
    EXPECT_EQ(read, first + second);
}

// A file in a folder deeper than the classic 260 characters is read, written, made and
// removed through the plain path the user gives, with / or \ between its parts.
TEST_F(Win32FileOpsTest, FilesInDeepFoldersAreReachedThroughThePlainPath) {
    std::wstring deep = L"\\\\?\\" + dir_.path().wstring();
    std::string plain = dir_.path().string();
    for (int level = 0; level < 6; ++level) {
        const std::string part = "Drachenz\xc3\xa4hmer-" + std::string(50, static_cast<char>('a' + level));
        deep += L"\\" + wide(part);
        plain += (level % 2 == 0 ? "\\" : "/") + part;
        ASSERT_TRUE(::CreateDirectoryW(deep.c_str(), nullptr)) << ::GetLastError();
    }
    const std::string path = plain + "\\deep.MONS";
    ASSERT_GT(path.size(), 300u);
    EXPECT_EQ(win32::longPathForm(L"short.MONS"), L"short.MONS");
    EXPECT_EQ(win32::longPathForm(wide(path)).rfind(L"\\\\?\\", 0), 0u);

    std::unique_ptr<OpenFile> made;
    ASSERT_TRUE(systemFileOps().open(path, FileOps::Access::CreateNew, made));
    ASSERT_TRUE(made->close());
    const Bytes original = randomBytes(600, 9);
    {
        const Handle raw(::CreateFileW((deep + L"\\deep.MONS").c_str(), GENERIC_WRITE, 0, nullptr,
                                       TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(raw.valid());
        DWORD wrote = 0;
        ASSERT_TRUE(::WriteFile(raw.get(), original.data(), static_cast<DWORD>(original.size()), &wrote, nullptr));
    }

    RecordImage image(MonsRecord);
    ASSERT_TRUE(RecordFile::readRecord(path, image));
    EXPECT_TRUE(std::equal(original.begin(), original.begin() + 576, image.bytes().begin()));
    ASSERT_TRUE(RecordFile::writeRecord(path, image));
    EXPECT_TRUE(systemFileOps().remove(path));
    EXPECT_EQ(::GetFileAttributesW((deep + L"\\deep.MONS").c_str()), INVALID_FILE_ATTRIBUTES);
    for (int level = 0; level < 6; ++level) {
        ASSERT_TRUE(::RemoveDirectoryW(deep.c_str())) << ::GetLastError();
        deep.resize(deep.find_last_of(L'\\'));
    }
}

// NTFS lets a name hold an unpaired surrogate; the program spells such a name with the
// surrogate's own three bytes. Every call refuses it with a reason that names the surrogate
// and says what to do, and nothing throws. Where the file system can hold the name (NTFS;
// not Wine's, whose names are the host's UTF-8), the name listed from the folder is that one.
TEST_F(Win32FileOpsTest, ANameWithAnUnpairedSurrogateIsRefusedWithItsReason) {
    const std::wstring name{L'a', wchar_t{0xD800}, L'.', L'M', L'O', L'N', L'S'};
    const std::string listed = utf8KeepingLoneSurrogates(std::u16string(name.begin(), name.end()));
    EXPECT_EQ(listed, "a\xed\xa0\x80.MONS");
    const Handle raw(::CreateFileW((dir_.path().wstring() + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (raw.valid()) {
        for (const auto& entry : fs::directory_iterator(dir_.path())) {
            const std::wstring w = entry.path().filename().wstring();
            EXPECT_EQ(utf8KeepingLoneSurrogates(std::u16string(w.begin(), w.end())), listed);
        }
    }
    const std::string path = dir_.path().string() + "\\" + listed;
    const std::string reason = win32::notUtf8Reason(path);
    EXPECT_NE(reason.find("unpaired surrogate, U+D800"), std::string::npos) << reason;
    std::unique_ptr<OpenFile> file;
    using enum FileOps::Access;
    for (const auto access : {Read, ReadWrite, CreateNew})
        EXPECT_EQ(systemFileOps().open(path, access, file).reason, reason);
    EXPECT_EQ(systemFileOps().remove(path).reason, reason);
    RecordImage image(MonsRecord);
    const FileResult read = RecordFile::readRecord(path, image);
    EXPECT_FALSE(read);
    EXPECT_NE(read.message.find(reason), std::string::npos) << read.message;
}

TEST(WindowsText, ConvertsBetweenUtf8AndUtf16) {
    struct Case {
        std::string utf8;
        std::wstring utf16;
    };
    const Case cases[] = {
        {"", L""},
        {"plain", L"plain"},
        {"\xc3\xa4\xe2\x82\xac", L"\u00e4\u20ac"},
        {"\xf0\x9f\x90\x89", L"\U0001F409"},  // a surrogate pair
    };
    for (const Case& c : cases) {
        std::wstring out = L"left over";
        ASSERT_TRUE(win32::toUtf16(c.utf8, out)) << c.utf8;
        EXPECT_EQ(out, c.utf16);
        EXPECT_EQ(win32::toUtf8(c.utf16), c.utf8);
    }
    for (const std::string bad : {"\x80", "\xc0\xaf", "\xe2\x82", "\xed\xa0\x80", "\xf4\x90\x80\x80"}) {
        std::wstring out = L"kept";
        EXPECT_FALSE(win32::toUtf16(bad, out));
        EXPECT_EQ(out, L"kept");
    }
    EXPECT_EQ(win32::toUtf8(std::wstring(1, wchar_t(0xD800))), std::nullopt);  // an unpaired surrogate
}

// The system's sentence, trimmed of its full stop and line end, so that the callers' own
// sentence around it reads right; a code without one is named by its number.
TEST(WindowsText, ReasonsAreTheSystemsSentences) {
    for (const DWORD error : {DWORD{ERROR_FILE_NOT_FOUND}, DWORD{ERROR_ACCESS_DENIED},
                              DWORD{ERROR_SHARING_VIOLATION}, DWORD{ERROR_DISK_FULL}}) {
        const std::string reason = win32::reasonFor(error);
        ASSERT_FALSE(reason.empty());
        EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos) << reason;
        EXPECT_NE(reason.back(), '.') << reason;
        EXPECT_NE(reason.back(), ' ') << reason;
        EXPECT_EQ(reason.find("Windows error"), std::string::npos) << reason;
    }
    EXPECT_NE(win32::reasonFor(ERROR_FILE_NOT_FOUND), win32::reasonFor(ERROR_ACCESS_DENIED));
    EXPECT_EQ(win32::reasonFor(0x2badcafe), "Windows error 732809982");
}

}  // namespace
}  // namespace tavo

// The file operations on Windows: CreateFileW on the UTF-16 form of the path (systemPath,
// which gives a deep path its long form; names of devices and wildcards are refused first),
// GetFileType and GetFileInformationByHandle, ReadFile and WriteFile at explicit offsets,
// FlushFileBuffers, LockFileEx and UnlockFileEx, CloseHandle and DeleteFileW. The system's
// reasons come from FormatMessageW, in UTF-8.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "record/FileOps.h"
#include "record/Utf8.h"
#include "record/WindowsText.h"

namespace tavo {
namespace {

FileOpResult systemError(DWORD error) { return FileOpResult::failed(win32::reasonFor(error)); }
FileOpResult lastError() { return systemError(::GetLastError()); }

// ReadFile and WriteFile move at most a DWORD of bytes a call; a gigabyte keeps well inside.
constexpr std::size_t kMostPerCall = std::size_t{1} << 30;

// Where a call on a synchronous handle starts: the offset given, not the file position.
OVERLAPPED at(std::uint64_t offset) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(offset & 0xffffffffu);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return where;
}

// What a path is refused for before the system sees it, or its UTF-16 form for the system.
// A name that Windows keeps for a device names no file to read, write or create.
std::optional<std::string> refusal(const std::string& path, bool creating) {
    if (holdsNul(path)) return kNulInName;
    if (win32::holdsWildcard(path)) return creating ? win32::kWildcardInNewName : win32::kNoMatch;
    if (!isUtf8(path)) return win32::notUtf8Reason(path);
    return win32::reservedDeviceName(path);
}

class Win32File final : public OpenFile {
public:
    explicit Win32File(HANDLE handle) : handle_(handle) {}
    ~Win32File() override {
        if (handle_ != INVALID_HANDLE_VALUE) close();
    }
    Win32File(const Win32File&) = delete;
    Win32File& operator=(const Win32File&) = delete;

    FileOpResult status(FileStatus& out) override {
        if (handle_ == INVALID_HANDLE_VALUE) return systemError(ERROR_INVALID_HANDLE);
        ::SetLastError(NO_ERROR);
        switch (::GetFileType(handle_)) {
        case FILE_TYPE_DISK: break;
        case FILE_TYPE_PIPE: out = {FileType::Pipe, 0}; return FileOpResult::done();
        case FILE_TYPE_CHAR: out = {FileType::Device, 0}; return FileOpResult::done();
        default:
            if (::GetLastError() != NO_ERROR) return lastError();
            out = {FileType::Other, 0};
            return FileOpResult::done();
        }
        BY_HANDLE_FILE_INFORMATION info{};
        if (!::GetFileInformationByHandle(handle_, &info)) return lastError();
        if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out = {FileType::Folder, 0};
        } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) {
            out = {FileType::Device, 0};
        } else {
            out = {FileType::Regular, (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow};
        }
        return FileOpResult::done();
    }

    FileOpResult readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
        OVERLAPPED where = at(offset);
        DWORD got = 0;
        const auto want = static_cast<DWORD>(std::min(into.size(), kMostPerCall));
        if (::ReadFile(handle_, into.data(), want, &got, &where)) return FileOpResult::done(got);
        const DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF) return FileOpResult::done(0);  // at or past the end
        return systemError(error);
    }

    FileOpResult writeAt(std::uint64_t offset, std::span<const std::uint8_t> from) override {
        OVERLAPPED where = at(offset);
        DWORD put = 0;
        const auto want = static_cast<DWORD>(std::min(from.size(), kMostPerCall));
        if (::WriteFile(handle_, from.data(), want, &put, &where)) return FileOpResult::done(put);
        return lastError();
    }

    FileOpResult flush() override {
        if (!::FlushFileBuffers(handle_)) return lastError();
        return FileOpResult::done();
    }

    // Every byte from offset 0 on, even those past the end, with one try that never blocks.
    FileOpResult lock(Lock kind, std::chrono::milliseconds wait) override {
        if (handle_ == INVALID_HANDLE_VALUE) return systemError(ERROR_INVALID_HANDLE);
        const DWORD flags =
            LOCKFILE_FAIL_IMMEDIATELY | (kind == Lock::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
        return lockWithin(kind, wait, [&]() -> std::optional<FileOpResult> {
            OVERLAPPED from = at(0);
            if (::LockFileEx(handle_, flags, 0, MAXDWORD, MAXDWORD, &from)) {
                locked_ = true;
                return FileOpResult::done();
            }
            const DWORD error = ::GetLastError();
            if (error == ERROR_LOCK_VIOLATION) return std::nullopt;  // another holds a lock
            return systemError(error);
        });
    }

    // INVALID_HANDLE_VALUE is also the pseudo-handle of the current process, which
    // CloseHandle accepts: a second close must be refused here. The lock goes first, as
    // Windows may take a while to drop the locks of a closed handle itself.
    FileOpResult close() override {
        if (handle_ == INVALID_HANDLE_VALUE) return systemError(ERROR_INVALID_HANDLE);
        OVERLAPPED from = at(0);
        if (std::exchange(locked_, false)) ::UnlockFileEx(handle_, 0, MAXDWORD, MAXDWORD, &from);
        if (!::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE))) return lastError();
        return FileOpResult::done();
    }

private:
    HANDLE handle_;
    bool locked_ = false;
};

class Win32FileOps final : public FileOps {
public:
    FileOpResult open(const std::string& path, Access access, std::unique_ptr<OpenFile>& out) override {
        if (std::optional<std::string> refused = refusal(path, access == Access::CreateNew))
            return FileOpResult::failed(std::move(*refused));
        const std::optional<std::wstring> native = win32::systemPath(path);
        if (!native) return FileOpResult::failed(win32::notUtf8Reason(path));
        const DWORD rights = access == Access::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
        const DWORD disposition = access == Access::CreateNew ? CREATE_NEW : OPEN_EXISTING;
        // Other programs may go on reading, writing, renaming or deleting the file while it
        // is open here. Backup semantics let a folder open too, so that status() names it.
        const HANDLE handle =
            ::CreateFileW(native->c_str(), rights, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return lastError();
        auto file = std::make_unique<Win32File>(handle);
        // Windows refuses to write a file marked read-only, administrators included; Wine run
        // by root does not, as it keeps the mark in permission bits that root passes. The
        // mark is checked here as well so that it binds wherever the program runs.
        constexpr DWORD kReadOnlyFile = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY;
        BY_HANDLE_FILE_INFORMATION info{};
        if (access != Access::Read && ::GetFileInformationByHandle(handle, &info) &&
            (info.dwFileAttributes & kReadOnlyFile) == FILE_ATTRIBUTE_READONLY)
            return systemError(ERROR_ACCESS_DENIED);
        out = std::move(file);
        return FileOpResult::done();
    }

    FileOpResult remove(const std::string& path) override {
        if (std::optional<std::string> refused = refusal(path, false)) return FileOpResult::failed(std::move(*refused));
        const std::optional<std::wstring> native = win32::systemPath(path);
        if (!native) return FileOpResult::failed(win32::notUtf8Reason(path));
        if (!::DeleteFileW(native->c_str())) return lastError();
        return FileOpResult::done();
    }

    // A folder opened with backup semantics takes FlushFileBuffers as a file does (on NTFS
    // it writes the folder's entries; where the system refuses, as for one opened only to
    // read, its entries go with the next flush of the volume, which is all Windows offers).
    FileOpResult flushFolder(const std::string& folder) override {
        if (std::optional<std::string> refused = refusal(folder, false)) return FileOpResult::failed(std::move(*refused));
        const std::optional<std::wstring> native = win32::systemPath(folder);
        if (!native) return FileOpResult::failed(win32::notUtf8Reason(folder));
        const HANDLE handle =
            ::CreateFileW(native->c_str(), GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return lastError();
        ::FlushFileBuffers(handle);
        ::CloseHandle(handle);
        return FileOpResult::done();
    }

    // Windows locks no folder: the lock is a file in it, .tavo-journal.lock, opened with no
    // sharing, so that a second opener is refused while the first holds it, and removed by
    // the system when its handle closes, however the program ends.
    FileOpResult lockFolder(const std::string& folder, std::chrono::milliseconds wait,
                            std::unique_ptr<OpenFile>& out) override {
        const std::string path = folder + "\\.tavo-journal.lock";
        if (std::optional<std::string> refused = refusal(path, true)) return FileOpResult::failed(std::move(*refused));
        const std::optional<std::wstring> native = win32::systemPath(path);
        if (!native) return FileOpResult::failed(win32::notUtf8Reason(path));
        return lockWithin(Lock::Exclusive, wait, [&]() -> std::optional<FileOpResult> {
            const HANDLE handle = ::CreateFileW(native->c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                                FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
            if (handle != INVALID_HANDLE_VALUE) {
                out = std::make_unique<Win32File>(handle);
                return FileOpResult::done();
            }
            const DWORD error = ::GetLastError();
            // Held by another, or still being removed after another let it go.
            if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) return std::nullopt;
            return systemError(error);
        });
    }
};

}  // namespace

FileOps& systemFileOps() {
    static Win32FileOps ops;
    return ops;
}

namespace win32 {

// A document may come from a device or a pipe as well as from a file, so only what no name
// can reach is refused first; a folder, which the C runtime's own open would refuse as
// "Permission denied", is named as one.
int openForReading(std::string_view path, std::string& reason) {
    const auto refused = [&reason](std::string why) {
        reason = std::move(why);
        return -1;
    };
    if (holdsNul(std::string(path))) return refused(kNulInName);
    if (holdsWildcard(path)) return refused(kNoMatch);
    const std::optional<std::wstring> native = systemPath(path);
    if (!native) return refused(notUtf8Reason(path));
    const HANDLE handle =
        ::CreateFileW(native->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return refused(reasonFor(::GetLastError()));
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::CloseHandle(handle);
        return refused("it is a folder, not a document");
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        return refused(reasonFor(ERROR_TOO_MANY_OPEN_FILES));
    }
    return fd;
}

}  // namespace win32

}  // namespace tavo

// The file operations on Windows: CreateFileW on the UTF-16 form of the path (systemPath,
// which gives a deep path its long form; names of devices and wildcards are refused first),
// GetFileType and GetFileInformationByHandle, ReadFile (in order for what has no offsets) and
// WriteFile at explicit offsets, FlushFileBuffers, LockFileEx and UnlockFileEx, CloseHandle
// and DeleteFileW; GetStdHandle for standard input; GetFinalPathNameByHandleW for the final
// name of an open file and for what openBeneath checks. The system's reasons come from
// FormatMessageW, in UTF-8.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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
// A name that Windows keeps for a device names no file to read, write or create; a stream
// may come from one.
std::optional<std::string> refusal(const std::string& path, FileOps::Access access) {
    if (holdsNul(path)) return kNulInName;
    if (win32::holdsWildcard(path))
        return access == FileOps::Access::CreateNew ? win32::kWildcardInNewName : win32::kNoMatch;
    if (!isUtf8(path)) return win32::notUtf8Reason(path);
    if (access == FileOps::Access::ReadStream) return std::nullopt;
    return win32::reservedDeviceName(path);
}

// Another program (an indexer, a virus scanner, or the system still closing a handle of a
// program that has just ended) may hold a file for a moment without sharing it: a call that
// the system refuses for that alone is made again for a short while. `call` returns true on
// success and leaves its error for GetLastError.
template <class Call>
bool retriedWhileHeld(Call call) {
    constexpr std::chrono::milliseconds kFor{1000}, kRetry{10};
    const auto deadline = std::chrono::steady_clock::now() + kFor;
    for (;;) {
        if (call()) return true;
        if (::GetLastError() != ERROR_SHARING_VIOLATION || std::chrono::steady_clock::now() >= deadline) return false;
        ::Sleep(static_cast<DWORD>(kRetry.count()));
    }
}

// Whether the handle names a link: a reparse point that stands for another name (a symbolic
// link or a junction), not one that only keeps the file elsewhere.
bool namesLink(HANDLE handle) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    return ::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
           (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(tag.ReparseTag);
}

// The path that the system finally opened for the handle, every link followed, without the
// \\?\ in front that the call puts there.
std::optional<std::wstring> finalPathOf(HANDLE handle, DWORD& error) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (got == 0) {
            error = ::GetLastError();
            return std::nullopt;
        }
        if (got < path.size()) {
            path.resize(got);
            break;
        }
        path.resize(got);
    }
    if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\" + path.substr(7);
    if (path.starts_with(L"\\\\?\\")) return path.substr(4);
    return path;
}

// Whether `path` is `folder` or lies below it, letter case aside, as Windows compares names.
bool liesWithin(std::wstring path, std::wstring folder) {
    if (folder.empty() || folder.back() != L'\\') folder += L'\\';
    if (path.empty() || path.back() != L'\\') path += L'\\';
    return path.size() >= folder.size() &&
           ::CompareStringOrdinal(path.data(), static_cast<int>(folder.size()), folder.data(),
                                  static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

// Why openBeneath refuses the path before it opens anything.
std::optional<FileOpResult> refusalBeneath(const std::string& folder, const std::string& path) {
    if (holdsNul(folder) || holdsNul(path)) return FileOpResult::failed(kNulInName);
    if (path.empty()) return systemError(ERROR_FILE_NOT_FOUND);
    const bool absolute = path.front() == '/' || path.front() == '\\' || (path.size() > 1 && path[1] == ':');
    if (absolute) return FileOpResult::failed(kLeadsOut);
    // A ".." that climbs above the folder leads out whether or not anything stands there, as
    // the kernel's walk beneath a folder says before it looks.
    int depth = 0;
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t end = std::min(path.find_first_of("/\\", at), path.size());
        const std::string_view part(path.data() + at, end - at);
        if (part == "..") {
            if (--depth < 0) return FileOpResult::failed(kLeadsOut);
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        at = end + 1;
    }
    return std::nullopt;
}

// A folder that openFolder holds: the path that the system finally opened for it.
class Win32Folder final : public OpenFolder {
public:
    Win32Folder(std::string name, std::wstring finalPath) : OpenFolder(std::move(name)), finalPath_(std::move(finalPath)) {}
    const std::wstring& finalPath() const { return finalPath_; }

private:
    std::wstring finalPath_;
};

class Win32File final : public OpenFile {
public:
    // Standard input stays open after close().
    enum class Handle { Owned, StandardInput };

    explicit Win32File(HANDLE handle, Handle kind = Handle::Owned)
        : handle_(handle), owned_(kind == Handle::Owned), inOrder_(!owned_ || ::GetFileType(handle) != FILE_TYPE_DISK) {}
    ~Win32File() override {
        if (handle_ != INVALID_HANDLE_VALUE) close();
    }
    Win32File(const Win32File&) = delete;
    Win32File& operator=(const Win32File&) = delete;

    FileOpResult status(FileStatus& out) override {
        if (handle_ == INVALID_HANDLE_VALUE) return systemError(ERROR_INVALID_HANDLE);
        out = {};
        ::SetLastError(NO_ERROR);
        switch (::GetFileType(handle_)) {
        case FILE_TYPE_DISK: break;
        case FILE_TYPE_PIPE: out.type = FileType::Pipe; return FileOpResult::done();
        case FILE_TYPE_CHAR: out.type = FileType::Device; return FileOpResult::done();
        default:
            if (::GetLastError() != NO_ERROR) return lastError();
            return FileOpResult::done();  // FileType::Other
        }
        BY_HANDLE_FILE_INFORMATION info{};
        if (!::GetFileInformationByHandle(handle_, &info)) return lastError();
        if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out.type = FileType::Folder;
        } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) {
            out.type = FileType::Device;
        } else {
            out.type = FileType::Regular;
            out.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
        }
        out.identified = true;
        out.device = info.dwVolumeSerialNumber;
        out.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
        return FileOpResult::done();
    }

    // A pipe or the console has no offsets: it is read in order, and a pipe whose writer has
    // gone is at its end.
    FileOpResult readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
        OVERLAPPED where = at(offset);
        DWORD got = 0;
        const auto want = static_cast<DWORD>(std::min(into.size(), kMostPerCall));
        if (::ReadFile(handle_, into.data(), want, &got, inOrder_ ? nullptr : &where)) return FileOpResult::done(got);
        const DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return FileOpResult::done(0);  // at the end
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

    FileOpResult unlock() override {
        if (handle_ == INVALID_HANDLE_VALUE) return systemError(ERROR_INVALID_HANDLE);
        OVERLAPPED from = at(0);
        if (std::exchange(locked_, false) && !::UnlockFileEx(handle_, 0, MAXDWORD, MAXDWORD, &from)) return lastError();
        return FileOpResult::done();
    }

    FileOpResult finalName(std::string& out) override {
        if (handle_ == INVALID_HANDLE_VALUE) return systemError(ERROR_INVALID_HANDLE);
        DWORD error = NO_ERROR;
        const std::optional<std::wstring> path = finalPathOf(handle_, error);
        if (!path) return systemError(error);
        std::optional<std::string> name = win32::toUtf8(*path);
        if (!name) return systemError(ERROR_NO_UNICODE_TRANSLATION);
        out = std::move(*name);
        return FileOpResult::done();
    }

    HANDLE handle() const { return handle_; }

    // INVALID_HANDLE_VALUE is also the pseudo-handle of the current process, which
    // CloseHandle accepts: a second close must be refused here. The lock goes first, as
    // Windows may take a while to drop the locks of a closed handle itself.
    FileOpResult close() override {
        if (handle_ == INVALID_HANDLE_VALUE) return systemError(ERROR_INVALID_HANDLE);
        OVERLAPPED from = at(0);
        if (std::exchange(locked_, false)) ::UnlockFileEx(handle_, 0, MAXDWORD, MAXDWORD, &from);
        const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
        if (owned_ && !::CloseHandle(handle)) return lastError();
        return FileOpResult::done();
    }

private:
    HANDLE handle_;
    bool owned_;
    bool inOrder_;
    bool locked_ = false;
};

class Win32FileOps final : public FileOps {
public:
    FileOpResult open(const std::string& path, Access access, std::unique_ptr<OpenFile>& out) override {
        if (std::optional<std::string> refused = refusal(path, access))
            return FileOpResult::failed(std::move(*refused));
        const std::optional<std::wstring> native = win32::systemPath(path);
        if (!native) return FileOpResult::failed(win32::notUtf8Reason(path));
        const bool reading = access == Access::Read || access == Access::ReadStream;
        const DWORD rights = reading ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
        const DWORD disposition = access == Access::CreateNew ? CREATE_NEW : OPEN_EXISTING;
        // Other programs may go on reading, writing, renaming or deleting the file while it
        // is open here. Backup semantics let a folder open too, so that status() names it.
        HANDLE handle = INVALID_HANDLE_VALUE;
        if (!retriedWhileHeld([&] {
                handle = ::CreateFileW(native->c_str(), rights, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS,
                                       nullptr);
                return handle != INVALID_HANDLE_VALUE;
            }))
            return lastError();
        auto file = std::make_unique<Win32File>(handle);
        // Windows refuses to write a file marked read-only, administrators included; Wine run
        // by root does not, as it keeps the mark in permission bits that root passes. The
        // mark is checked here as well so that it binds wherever the program runs.
        constexpr DWORD kReadOnlyFile = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY;
        BY_HANDLE_FILE_INFORMATION info{};
        if (!reading && ::GetFileInformationByHandle(handle, &info) &&
            (info.dwFileAttributes & kReadOnlyFile) == FILE_ATTRIBUTE_READONLY)
            return systemError(ERROR_ACCESS_DENIED);
        out = std::move(file);
        return FileOpResult::done();
    }

    FileOpResult openBeneath(const std::string& folder, const std::string& path, Access access,
                             std::unique_ptr<OpenFile>& out) override {
        if (std::optional<FileOpResult> refused = refusalBeneath(folder, path)) return std::move(*refused);
        std::unique_ptr<OpenFolder> held;
        if (FileOpResult opened = openFolder(folder, held); !opened) return opened;
        return openBeneath(*held, path, access, out);
    }

    // Windows opens no file beneath a handle here: the folder's final path is found once, and
    // each file beneath it is checked against it.
    FileOpResult openFolder(const std::string& folder, std::unique_ptr<OpenFolder>& out) override {
        if (holdsNul(folder)) return FileOpResult::failed(kNulInName);
        const std::optional<std::wstring> native = win32::systemPath(folder.empty() ? "." : folder);
        if (!native) return FileOpResult::failed(win32::notUtf8Reason(folder));
        const HANDLE handle = ::CreateFileW(native->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return lastError();
        DWORD error = NO_ERROR;
        std::optional<std::wstring> within = finalPathOf(handle, error);
        ::CloseHandle(handle);
        if (!within) return systemError(error);
        out = std::make_unique<Win32Folder>(folder, std::move(*within));
        return FileOpResult::done();
    }

    // The file is opened as open() opens it, and kept only when the final path of its handle
    // lies within the final path of the folder's: whatever links or swapped folders it passed
    // through, the file that the handle names is inside. A new file found outside is removed
    // again.
    FileOpResult openBeneath(const OpenFolder& folder, const std::string& path, Access access,
                             std::unique_ptr<OpenFile>& out) override {
        if (std::optional<FileOpResult> refused = refusalBeneath(folder.name(), path)) return std::move(*refused);
        std::unique_ptr<OpenFile> file;
        const std::string full = folder.name().empty() ? path : pathInFolder(folder.name(), path);
        if (FileOpResult opened = open(full, access, file); !opened) return opened;
        DWORD error = NO_ERROR;
        const std::optional<std::wstring> final = finalPathOf(static_cast<Win32File&>(*file).handle(), error);
        if (!final) return systemError(error);
        if (!liesWithin(*final, static_cast<const Win32Folder&>(folder).finalPath())) {
            file->close();
            if (access == Access::CreateNew) ::DeleteFileW(win32::longPathForm(*final).c_str());
            return FileOpResult::failed(kLeadsOut);
        }
        out = std::move(file);
        return FileOpResult::done();
    }

    FileOpResult openStandardInput(std::unique_ptr<OpenFile>& out) override {
        const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
        if (input == INVALID_HANDLE_VALUE) return lastError();
        if (input == nullptr) return systemError(ERROR_INVALID_HANDLE);  // started without one
        out = std::make_unique<Win32File>(input, Win32File::Handle::StandardInput);
        return FileOpResult::done();
    }

    // Opened for no access at all, which any sharing allows, only to look at what it names.
    FileOpResult statusAt(const std::string& path, FileStatus& out) override {
        if (std::optional<std::string> refused = refusal(path, Access::Read))
            return FileOpResult::failed(std::move(*refused));
        const std::optional<std::wstring> native = win32::systemPath(path);
        if (!native) return FileOpResult::failed(win32::notUtf8Reason(path));
        const HANDLE handle =
            ::CreateFileW(native->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return systemError(error);
            out = {FileType::Absent};
            return FileOpResult::done();
        }
        Win32File file(handle);
        if (namesLink(handle)) {
            out = {FileType::Link};
            return FileOpResult::done();
        }
        return file.status(out);
    }

    FileOpResult remove(const std::string& path) override {
        if (std::optional<std::string> refused = refusal(path, Access::ReadWrite))
            return FileOpResult::failed(std::move(*refused));
        const std::optional<std::wstring> native = win32::systemPath(path);
        if (!native) return FileOpResult::failed(win32::notUtf8Reason(path));
        if (!retriedWhileHeld([&] { return ::DeleteFileW(native->c_str()) != 0; })) return lastError();
        return FileOpResult::done();
    }

    // A folder opened with backup semantics takes FlushFileBuffers as a file does (on NTFS
    // it writes the folder's entries; where the system refuses, as for one opened only to
    // read, its entries go with the next flush of the volume, which is all Windows offers).
    FileOpResult flushFolder(const std::string& folder) override {
        if (std::optional<std::string> refused = refusal(folder, Access::Read)) return FileOpResult::failed(std::move(*refused));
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
        if (std::optional<std::string> refused = refusal(path, Access::CreateNew)) return FileOpResult::failed(std::move(*refused));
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

FileOps& componentFileOps() { return systemFileOps(); }

std::string pathInFolder(const std::string& folder, const std::string& name) {
    // The path as a Windows user reads it: \ between all its parts.
    constexpr char kSeparator = '\\';
    std::string path = folder;
    if (!path.empty() && path.back() != '/' && path.back() != kSeparator) path += kSeparator;
    path += name;
    std::replace(path.begin(), path.end(), '/', kSeparator);
    return path;
}

}  // namespace tavo

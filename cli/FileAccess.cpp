#include "cli/FileAccess.h"

#include <fcntl.h>
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "record/Notation.h"
#include "record/Utf8.h"
#ifdef _WIN32
#include "record/WindowsText.h"
#endif

namespace tavo::cli {
namespace {

FileResult systemFailure(const std::string& action, const std::string& path, int error) {
    return FileResult::failure("Cannot " + action + " " + inQuotes(path) + ": " + std::strerror(error) + ".");
}

FileOps* current = nullptr;

using exchange::openForReading;
using exchange::readSome;

}  // namespace

FileOps& fileOps() { return current ? *current : systemFileOps(); }
void useFileOps(FileOps& ops) { current = &ops; }

bool nothingAt(const std::string& path) {
    if (holdsNul(path)) return true;  // no file has such a name
    const std::optional<std::filesystem::path> native = pathFromUtf8(path);
    if (!native) return true;  // nor one that is no UTF-8, on Windows
    std::error_code error;
    const auto status = std::filesystem::symlink_status(*native, error);
    return status.type() == std::filesystem::file_type::not_found;
}

std::optional<FileIdentity> identityOf(const std::string& path) {
    if (holdsNul(path)) return std::nullopt;  // names no file (the system would see another)
#ifdef _WIN32
    // Opened for no access at all, which any sharing allows, only to ask for the index.
    const std::optional<std::filesystem::path> native = pathFromUtf8(path);
    if (!native) return std::nullopt;
    const HANDLE handle =
        ::CreateFileW(native->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(handle, &info);
    ::CloseHandle(handle);
    if (!known) return std::nullopt;
    const std::uint64_t index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    return FileIdentity{info.dwVolumeSerialNumber, index};
#else
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
#endif
}

FileResult createRecordFile(const std::string& path, const RecordImage& image) {
    std::unique_ptr<OpenFile> file;
    if (FileOpResult opened = fileOps().open(path, FileOps::Access::CreateNew, file); !opened)
        return FileResult::failure("Cannot create " + inQuotes(path) + ": " + opened.reason + ".");
    // What CreateNew opened is new, unless the path named a device (\\.\NUL on Windows):
    // nothing was made there, so nothing is written or removed.
    FileStatus status;
    if (const FileOpResult described = file->status(status); !described || status.type != FileType::Regular)
        return FileResult::failure(
            "Cannot create " + inQuotes(path) + ": " +
            (!described ? described.reason : status.type == FileType::Pipe ? "it names a pipe" : "it names a device") +
            ".");
    FileOpResult done = RecordFile::writeAll(*file, 0, image.bytes());
    if (done) done = file->flush();
    if (FileOpResult closed = file->close(); done && !closed) done = closed;
    if (!done) {
        std::string message = "Cannot create " + inQuotes(path) + ": " + done.reason + ".";
        if (const FileOpResult removed = fileOps().remove(path); !removed)
            message += " The unfinished file could not be removed: " + removed.reason + ".";
        return FileResult::failure(message);
    }
    return FileResult::success();
}

DocumentRead readAtMost(int fd, std::size_t limit, const std::string& name, std::string& out) {
    // Grown as the bytes come, so that a large bound costs nothing for a small document.
    std::string text;
    char chunk[65536];
    while (text.size() <= limit) {
        const ssize_t got = readSome(fd, chunk, std::min(sizeof chunk, limit + 1 - text.size()));
        if (got < 0) return {DocumentRead::Failed, "Cannot read " + name + ": " + std::strerror(errno) + "."};
        if (got == 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    if (text.size() > limit) {
        return {DocumentRead::TooLarge, name + " is larger than " + std::to_string(limit) +
                                            " bytes, far more than a document of this kind can be."};
    }
    out = std::move(text);
    return {};
}

DocumentRead readDocument(const std::string& source, std::size_t limit, std::string& out) {
    if (isStandardInput(source)) return readAtMost(STDIN_FILENO, limit, documentName(source), out);
#ifdef _WIN32
    // Opened through the wide API, and named with the system's own reasons: the C runtime's
    // would call a folder, a file another program holds and one it has locked alike
    // "Permission denied".
    std::string reason;
    const int fd = win32::openForReading(source, reason);
    if (fd < 0) return {DocumentRead::Failed, "Cannot read " + documentName(source) + ": " + reason + "."};
    _doserrno = 0;
    DocumentRead read = readAtMost(fd, limit, documentName(source), out);
    if (read.outcome == DocumentRead::Failed && _doserrno != 0)
        read.message = "Cannot read " + documentName(source) + ": " + win32::reasonFor(_doserrno) + ".";
#else
    const int fd = openForReading(source);
    if (fd < 0) return {DocumentRead::Failed, systemFailure("read", source, errno).message};
    DocumentRead read = readAtMost(fd, limit, documentName(source), out);
#endif
    if (::close(fd) != 0 && read.outcome != DocumentRead::Failed)
        read = {DocumentRead::Failed, systemFailure("read", source, errno).message};
    return read;
}

}  // namespace tavo::cli

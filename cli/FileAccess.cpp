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

#include "cli/FieldValues.h"
#include "record/Utf8.h"

namespace tavo::cli {
namespace {

FileResult systemFailure(const std::string& action, const std::string& path, int error) {
    return FileResult::failure("Cannot " + action + " " + inQuotes(path) + ": " + std::strerror(error) + ".");
}

FileOps* current = nullptr;

// A descriptor for reading; the path is UTF-8 on every system.
int openForReading(const std::string& path) {
#ifdef _WIN32
    const std::optional<std::filesystem::path> native = pathFromUtf8(path);
    if (!native) {
        errno = EILSEQ;  // no Windows name is spelt by it
        return -1;
    }
    return ::_wopen(native->c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
#else
    return ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
#endif
}

// Reads what the descriptor has, up to `size` bytes, and again when a signal broke the read
// off: the count of bytes, 0 at the end, less than 0 on a failure (errno says which).
ssize_t readSome(int fd, char* into, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, into, size);
        if (got >= 0 || errno != EINTR) return got;
    }
}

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

bool isStandardInput(const std::string& source) { return source == "-"; }

std::string documentName(const std::string& source) {
    return isStandardInput(source) ? "standard input" : inQuotes(source);
}

DocumentRead readDocument(const std::string& source, std::size_t limit, std::string& out) {
    if (isStandardInput(source)) return readAtMost(STDIN_FILENO, limit, documentName(source), out);
    const int fd = openForReading(source);
    if (fd < 0) return {DocumentRead::Failed, systemFailure("read", source, errno).message};
    DocumentRead read = readAtMost(fd, limit, documentName(source), out);
    if (::close(fd) != 0 && read.outcome != DocumentRead::Failed)
        read = {DocumentRead::Failed, systemFailure("read", source, errno).message};
    return read;
}

ByteReader::ByteReader(const std::string& source) : name_(documentName(source)), buffer_(kBufferSize) {
    if (isStandardInput(source)) {
        fd_ = STDIN_FILENO;
        return;
    }
    fd_ = openForReading(source);
    if (fd_ < 0) {
        const int error = errno;
        failure_ = systemFailure("read", source, error).message;
        ended_ = true;
        return;
    }
    owned_ = true;
}

ByteReader::ByteReader(InMemory source) : pending_(source.text), piece_(source.piece) {}

ByteReader::~ByteReader() {
    if (owned_) ::close(fd_);  // only read: nothing is lost when closing fails
}

std::string_view ByteReader::peek(std::size_t least) {
    least = std::min(least, kBufferSize);
    while (ready_.size() < least && !ended_) fill();
    return ready_;
}

void ByteReader::fill() {
    if (buffer_.empty()) {  // a text in memory: what is ready grows over what comes after it
        const std::size_t n = piece_ == 0 ? pending_.size() : std::min(piece_, pending_.size());
        if (n == 0) {
            ended_ = true;
            return;
        }
        ready_ = ready_.empty() ? pending_.substr(0, n) : std::string_view(ready_.data(), ready_.size() + n);
        pending_.remove_prefix(n);
        return;
    }
    // What is left moves to the front, and the rest of the buffer fills behind it.
    const std::size_t have = ready_.size();
    if (have > 0) std::memmove(buffer_.data(), ready_.data(), have);
    const ssize_t got = readSome(fd_, buffer_.data() + have, buffer_.size() - have);
    if (got <= 0) {
        ended_ = true;
        if (got < 0) failure_ = "Cannot read " + name_ + ": " + std::strerror(errno) + ".";
        ready_ = got < 0 ? std::string_view() : std::string_view(buffer_.data(), have);
        return;
    }
    ready_ = std::string_view(buffer_.data(), have + static_cast<std::size_t>(got));
}

ByteReader::Line ByteReader::line(std::string& out, std::size_t limit, char end) {
    out.clear();
    for (;;) {
        const std::string_view ready = peek();
        if (ready.empty()) return out.empty() ? Line::End : Line::Read;
        const std::size_t at = ready.find(end);
        const std::size_t length = at == std::string_view::npos ? ready.size() : at;
        if (out.size() + length > limit) return Line::TooLong;
        out.append(ready.substr(0, length));
        take(length);
        if (at != std::string_view::npos) {
            take(1);
            return Line::Read;
        }
    }
}

}  // namespace tavo::cli

#include "cli/FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cli/FieldValues.h"

namespace tavo::cli {
namespace {

FileResult systemFailure(const std::string& action, const std::string& path, int error) {
    return FileResult::failure("Cannot " + action + " " + inQuotes(path) + ": " + std::strerror(error) + ".");
}

// Reads from fd until its end into `out`, which is left as it was on a failure; 0 or the
// system's error. Stops once more than `limit` bytes came.
int readToEnd(int fd, std::string& out, std::size_t limit = std::string::npos - 1) {
    std::string text;
    char chunk[65536];
    while (text.size() <= limit) {
        const ssize_t got = ::read(fd, chunk, std::min(sizeof chunk, limit + 1 - text.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    out = std::move(text);
    return 0;
}

}  // namespace

bool nothingAt(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

FileResult createRecordFile(const std::string& path, const RecordImage& image) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return systemFailure("create", path, errno);

    const auto block = image.bytes();
    int error = 0;
    std::size_t done = 0;
    while (error == 0 && done < block.size()) {
        const ssize_t put = ::write(fd, block.data() + done, block.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0)
            error = errno;
        else
            done += static_cast<std::size_t>(put);
    }
    if (error == 0 && ::fdatasync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(path.c_str());
        return systemFailure("create", path, error);
    }
    return FileResult::success();
}

FileResult readWholeFile(const std::string& path, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return systemFailure("read", path, errno);
    int error = readToEnd(fd, out);
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) return systemFailure("read", path, error);
    return FileResult::success();
}

FileResult readStandardInput(std::string& out) {
    if (const int error = readToEnd(STDIN_FILENO, out); error != 0)
        return FileResult::failure("Cannot read standard input: " + std::string(std::strerror(error)) + ".");
    return FileResult::success();
}

bool isStandardInput(const std::string& source) { return source == "-"; }

FileResult readDocument(const std::string& source, std::string& out) {
    return isStandardInput(source) ? readStandardInput(out) : readWholeFile(source, out);
}

FileResult readDocument(const std::string& source, std::size_t limit, std::string& out) {
    const bool standardInput = isStandardInput(source);
    const int fd = standardInput ? STDIN_FILENO : ::open(source.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return systemFailure("read", source, errno);
    std::string text;
    int error = readToEnd(fd, text, limit);
    if (!standardInput && ::close(fd) != 0 && error == 0) error = errno;
    const std::string name = documentName(source);
    if (error != 0) return FileResult::failure("Cannot read " + name + ": " + std::strerror(error) + ".");
    if (text.size() > limit) {
        return FileResult::failure("Cannot read " + name + ": it is larger than the " + std::to_string(limit) +
                                   " bytes that such a document may hold.");
    }
    out = std::move(text);
    return FileResult::success();
}

std::string documentName(const std::string& source) {
    return isStandardInput(source) ? "standard input" : inQuotes(source);
}

}  // namespace tavo::cli

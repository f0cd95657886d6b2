#include "record/RecordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace tavo::RecordFile {
namespace {

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

std::string systemReason(int error) { return std::strerror(error); }

FileResult systemFailure(const std::string& action, const std::string& path, int error) {
    return FileResult::failure("Cannot " + action + " " + quoted(path) + ": " + systemReason(error) + ".");
}

const char* whatItIs(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// An open descriptor that is closed on every path out; close() reports its own error.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int close() {
        const int fd = std::exchange(fd_, -1);
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// Opens without blocking (a FIFO or a device must not hang the window) and checks, on the
// open handle itself, that the path names a regular file.
FileResult openRegular(const std::string& path, int access, const std::string& action, Descriptor& out,
                       off_t& size) {
    Descriptor fd(::open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) return systemFailure(action, path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return systemFailure(action, path, errno);
    if (!S_ISREG(st.st_mode))
        return FileResult::failure("Cannot " + action + " " + quoted(path) + ": it is " + whatItIs(st.st_mode) +
                                   ", not a data file.");
    size = st.st_size;
    out = std::move(fd);
    return FileResult::success();
}

FileResult shortFile(const std::string& path, std::size_t have, std::size_t need) {
    return FileResult::failure("Cannot read " + quoted(path) + ": it holds " + std::to_string(have) +
                               " bytes, fewer than the " + std::to_string(need) + " bytes of the record.");
}

}  // namespace

FileResult readRecord(const std::string& path, RecordImage& image) {
    const std::size_t n = image.size();
    Descriptor fd(-1);
    off_t size = 0;
    if (FileResult opened = openRegular(path, O_RDONLY, "read", fd, size); !opened) return opened;
    if (static_cast<std::uintmax_t>(size) < n) return shortFile(path, static_cast<std::size_t>(size), n);

    std::vector<std::uint8_t> block(n);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd.get(), block.data() + done, n - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return systemFailure("read", path, errno);
        if (got == 0) return shortFile(path, done, n);  // the file shrank since it was opened
        done += static_cast<std::size_t>(got);
    }
    if (const int error = fd.close(); error != 0) return systemFailure("read", path, error);
    image.replaceBytes(block);
    return FileResult::success();
}

FileResult writeRecord(const std::string& path, const RecordImage& image) {
    const auto block = image.bytes();
    Descriptor fd(-1);
    off_t size = 0;
    if (FileResult opened = openRegular(path, O_WRONLY, "write", fd, size); !opened) return opened;

    std::size_t done = 0;
    while (done < block.size()) {
        const ssize_t put =
            ::pwrite(fd.get(), block.data() + done, block.size() - done, static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return systemFailure("write", path, errno);
        done += static_cast<std::size_t>(put);
    }
    if (::fdatasync(fd.get()) != 0) return systemFailure("write", path, errno);
    if (const int error = fd.close(); error != 0) return systemFailure("write", path, error);
    return FileResult::success();
}

}  // namespace tavo::RecordFile

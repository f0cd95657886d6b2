// The file operations on POSIX systems: open(2) without blocking, fstat, pread, pwrite,
// fdatasync, close and unlink.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "record/FileOps.h"

namespace tavo {
namespace {

FileOpResult systemError(int error) { return FileOpResult::failed(std::strerror(error)); }

FileKind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Folder;
    if (S_ISFIFO(mode)) return FileKind::Pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::Device;
    if (S_ISSOCK(mode)) return FileKind::Socket;
    return FileKind::Other;
}

class PosixFile final : public OpenFile {
public:
    explicit PosixFile(int fd) : fd_(fd) {}
    ~PosixFile() override {
        if (fd_ >= 0) ::close(fd_);
    }
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    FileOpResult status(FileStatus& out) override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return systemError(errno);
        out.kind = kindOf(st.st_mode);
        out.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
        return FileOpResult::done();
    }

    FileOpResult readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
        for (;;) {
            const ssize_t got = ::pread(fd_, into.data(), into.size(), static_cast<off_t>(offset));
            if (got >= 0) return FileOpResult::done(static_cast<std::size_t>(got));
            if (errno != EINTR) return systemError(errno);
        }
    }

    FileOpResult writeAt(std::uint64_t offset, std::span<const std::uint8_t> from) override {
        for (;;) {
            const ssize_t put = ::pwrite(fd_, from.data(), from.size(), static_cast<off_t>(offset));
            if (put >= 0) return FileOpResult::done(static_cast<std::size_t>(put));
            if (errno != EINTR) return systemError(errno);
        }
    }

    FileOpResult flush() override {
        if (::fdatasync(fd_) != 0) return systemError(errno);
        return FileOpResult::done();
    }

    // POSIX leaves the descriptor closed even when close() fails, so it is never retried.
    FileOpResult close() override {
        if (::close(std::exchange(fd_, -1)) != 0) return systemError(errno);
        return FileOpResult::done();
    }

private:
    int fd_;
};

class PosixFileOps final : public FileOps {
public:
    FileOpResult open(const std::string& path, Access access, std::unique_ptr<OpenFile>& out) override {
        // O_NONBLOCK keeps a FIFO or a device from hanging the window; it does not change
        // how a regular file is read or written.
        int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        switch (access) {
        case Access::Read: flags |= O_RDONLY; break;
        case Access::ReadWrite: flags |= O_RDWR; break;
        case Access::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
        }
        if (holdsNul(path)) return FileOpResult::failed(kNulInName);
        const int fd = ::open(path.c_str(), flags, 0666);
        if (fd < 0) return systemError(errno);
        out = std::make_unique<PosixFile>(fd);
        return FileOpResult::done();
    }

    FileOpResult remove(const std::string& path) override {
        if (holdsNul(path)) return FileOpResult::failed(kNulInName);
        if (::unlink(path.c_str()) != 0) return systemError(errno);
        return FileOpResult::done();
    }
};

}  // namespace

FileOps& systemFileOps() {
    static PosixFileOps ops;
    return ops;
}

}  // namespace tavo

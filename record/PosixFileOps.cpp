// The file operations on POSIX systems: open(2) without blocking, fstat, pread, pwrite,
// fdatasync, fcntl locks, close and unlink; for a folder, fsync and flock.
//
// The locks are open-file-description locks (F_OFD_SETLK, Linux): they belong to the one
// open file, as flock's do, so that closing some other descriptor of the file in this process
// cannot drop them, as it drops a classic POSIX record lock. Unlike flock's they conflict
// with classic record locks, which other programs take, and which Wine takes for every
// LockFileEx of a Windows program: the Windows build under Wine and this one keep out of each
// other's way.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>

#include "record/FileOps.h"

namespace tavo {
namespace {

FileOpResult systemError(int error) { return FileOpResult::failed(std::strerror(error)); }

FileType typeOf(mode_t mode) {
    if (S_ISREG(mode)) return FileType::Regular;
    if (S_ISDIR(mode)) return FileType::Folder;
    if (S_ISFIFO(mode)) return FileType::Pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return FileType::Device;
    if (S_ISSOCK(mode)) return FileType::Socket;
    return FileType::Other;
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
        out.type = typeOf(st.st_mode);
        out.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
        out.identified = true;
        out.device = static_cast<std::uint64_t>(st.st_dev);
        out.index = static_cast<std::uint64_t>(st.st_ino);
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

    FileOpResult lock(Lock kind, std::chrono::milliseconds wait) override {
        struct flock whole {};  // from offset 0 (l_start) to whatever end (l_len 0)
        whole.l_type = kind == Lock::Shared ? F_RDLCK : F_WRLCK;
        whole.l_whence = SEEK_SET;
        return lockWithin(kind, wait, [&]() -> std::optional<FileOpResult> {
            if (::fcntl(fd_, F_OFD_SETLK, &whole) == 0) return FileOpResult::done();
            if (errno == EAGAIN || errno == EACCES) return std::nullopt;  // another holds a lock
            return systemError(errno);
        });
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
        return openWith(path, access, 0, out);
    }

    // O_NOFOLLOW fails the open (ELOOP) when the last component is a link.
    FileOpResult openUnlessLink(const std::string& path, Access access, std::unique_ptr<OpenFile>& out) override {
        return openWith(path, access, O_NOFOLLOW, out);
    }

    FileOpResult remove(const std::string& path) override {
        if (holdsNul(path)) return FileOpResult::failed(kNulInName);
        if (::unlink(path.c_str()) != 0) return systemError(errno);
        return FileOpResult::done();
    }

    FileOpResult flushFolder(const std::string& folder) override {
        if (holdsNul(folder)) return FileOpResult::failed(kNulInName);
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return systemError(errno);
        PosixFile handle(fd);
        if (::fsync(fd) != 0) return systemError(errno);
        return handle.close();
    }

    // flock, as a folder opened for reading takes no fcntl write lock; it belongs to the open
    // folder, so it goes when the handle closes or the program ends.
    FileOpResult lockFolder(const std::string& folder, std::chrono::milliseconds wait,
                            std::unique_ptr<OpenFile>& out) override {
        if (holdsNul(folder)) return FileOpResult::failed(kNulInName);
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return systemError(errno);
        auto handle = std::make_unique<PosixFile>(fd);
        const FileOpResult locked = lockWithin(Lock::Exclusive, wait, [&]() -> std::optional<FileOpResult> {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return FileOpResult::done();
            if (errno == EWOULDBLOCK || errno == EINTR) return std::nullopt;
            return systemError(errno);
        });
        if (locked) out = std::move(handle);
        return locked;
    }

private:
    static FileOpResult openWith(const std::string& path, Access access, int more, std::unique_ptr<OpenFile>& out) {
        // O_NONBLOCK keeps a FIFO or a device from hanging the window; it does not change
        // how a regular file is read or written.
        int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC | more;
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
};

}  // namespace

FileOps& systemFileOps() {
    static PosixFileOps ops;
    return ops;
}

}  // namespace tavo

// The file operations on POSIX systems: open(2) (without blocking but for a stream), fstat
// and lstat, pread (read for what has no offsets), pwrite, fdatasync, fcntl locks, close and
// unlink; for a folder, fsync and flock.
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

FileStatus statusOf(const struct stat& st) {
    FileStatus out;
    out.type = typeOf(st.st_mode);
    out.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    out.identified = true;
    out.device = static_cast<std::uint64_t>(st.st_dev);
    out.index = static_cast<std::uint64_t>(st.st_ino);
    return out;
}

class PosixFile final : public OpenFile {
public:
    // Standard input is read in order from where it stands, and stays open after close().
    enum class Descriptor { Owned, StandardInput };

    explicit PosixFile(int fd, Descriptor kind = Descriptor::Owned)
        : fd_(fd), owned_(kind == Descriptor::Owned), inOrder_(!owned_) {}
    ~PosixFile() override {
        if (owned_ && fd_ >= 0) ::close(fd_);
    }
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    FileOpResult status(FileStatus& out) override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return systemError(errno);
        out = statusOf(st);
        return FileOpResult::done();
    }

    // A pipe or a terminal has no offsets (pread fails with ESPIPE): it is read in order.
    FileOpResult readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
        for (;;) {
            const ssize_t got = inOrder_ ? ::read(fd_, into.data(), into.size())
                                         : ::pread(fd_, into.data(), into.size(), static_cast<off_t>(offset));
            if (got >= 0) return FileOpResult::done(static_cast<std::size_t>(got));
            if (errno == ESPIPE && !inOrder_) {
                inOrder_ = true;
                continue;
            }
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
        const int fd = std::exchange(fd_, -1);
        if (!owned_) return fd < 0 ? systemError(EBADF) : FileOpResult::done();
        if (::close(fd) != 0) return systemError(errno);
        return FileOpResult::done();
    }

private:
    int fd_;
    bool owned_;
    bool inOrder_;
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

    FileOpResult openStandardInput(std::unique_ptr<OpenFile>& out) override {
        out = std::make_unique<PosixFile>(STDIN_FILENO, PosixFile::Descriptor::StandardInput);
        return FileOpResult::done();
    }

    FileOpResult statusAt(const std::string& path, FileStatus& out) override {
        if (holdsNul(path)) return FileOpResult::failed(kNulInName);
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0) {
            out = statusOf(st);
            if (S_ISLNK(st.st_mode)) out = {FileType::Link};
            return FileOpResult::done();
        }
        if (errno != ENOENT && errno != ENOTDIR) return systemError(errno);
        out = {FileType::Absent};
        return FileOpResult::done();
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
        // how a regular file is read or written. A stream waits for its writer and its bytes.
        int flags = O_NOCTTY | O_CLOEXEC | more;
        switch (access) {
        case Access::Read: flags |= O_RDONLY | O_NONBLOCK; break;
        case Access::ReadWrite: flags |= O_RDWR | O_NONBLOCK; break;
        case Access::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL | O_NONBLOCK; break;
        case Access::ReadStream: flags |= O_RDONLY; break;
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

std::string pathInFolder(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace tavo

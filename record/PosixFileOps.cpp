// The file operations on POSIX systems: open(2) (without blocking but for a stream), fstat
// and lstat, pread (read for what has no offsets), pwrite, fdatasync, fcntl locks, close and
// unlink; openat2 with RESOLVE_BENEATH, or openat one component at a time, for openBeneath,
// from a descriptor of the folder (O_PATH) that openFolder holds for many opens; the link
// /proc/self/fd/N for the final name of an open file; for a folder, fsync and flock.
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
#ifdef __linux__
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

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
    // A file opened by a path that the system walked without any link: that path is its
    // final name, and finalName() needs not ask the system.
    PosixFile(int fd, std::string walkedName) : PosixFile(fd) { walkedName_ = std::move(walkedName); }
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

    FileOpResult unlock() override {
        struct flock whole {};
        whole.l_type = F_UNLCK;
        whole.l_whence = SEEK_SET;
        if (::fcntl(fd_, F_OFD_SETLK, &whole) != 0) return systemError(errno);
        return FileOpResult::done();
    }

    FileOpResult finalName(std::string& out) override {
        if (fd_ < 0) return systemError(EBADF);
        if (!walkedName_.empty()) {
            out = walkedName_;
            return FileOpResult::done();
        }
        const std::string link = "/proc/self/fd/" + std::to_string(fd_);
        std::string name(256, '\0');
        for (;;) {
            const ssize_t got = ::readlink(link.c_str(), name.data(), name.size());
            if (got < 0) return systemError(errno);
            if (static_cast<std::size_t>(got) < name.size()) {
                name.resize(static_cast<std::size_t>(got));
                break;
            }
            name.resize(name.size() * 2);
        }
        out = std::move(name);
        return FileOpResult::done();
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
    std::string walkedName_;  // empty: the system tells the final name
};

// The flags of open(2) for an access. O_NONBLOCK keeps a FIFO or a device from hanging the
// window; it does not change how a regular file is read or written. A stream waits for its
// writer and its bytes.
int flagsFor(FileOps::Access access) {
    int flags = O_NOCTTY | O_CLOEXEC;
    switch (access) {
    case FileOps::Access::Read: flags |= O_RDONLY | O_NONBLOCK; break;
    case FileOps::Access::ReadWrite: flags |= O_RDWR | O_NONBLOCK; break;
    case FileOps::Access::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL | O_NONBLOCK; break;
    case FileOps::Access::ReadStream: flags |= O_RDONLY; break;
    }
    return flags;
}

// A descriptor of a folder that closes itself.
class Folder {
public:
    explicit Folder(int fd = -1) : fd_(fd) {}
    ~Folder() {
        if (fd_ >= 0) ::close(fd_);
    }
    Folder(Folder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Folder& operator=(Folder&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// A folder that openFolder holds: its descriptor, opened with O_PATH, which reads nothing
// and is good only as the start of the opens beneath it.
class PosixFolder final : public OpenFolder {
public:
    PosixFolder(std::string name, Folder folder) : OpenFolder(std::move(name)), folder_(std::move(folder)) {}
    int descriptor() const { return folder_.get(); }

private:
    Folder folder_;
};

// The parts of a relative path, without the empty ones and ".".
void splitInto(std::string_view path, std::deque<std::string>& parts, bool atFront) {
    std::vector<std::string> found;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (!part.empty() && part != ".") found.emplace_back(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    if (atFront)
        parts.insert(parts.begin(), found.begin(), found.end());
    else
        parts.insert(parts.end(), found.begin(), found.end());
}

// Whether `name` in the folder `at` is a symbolic link, and if so its text in `target`.
bool readLinkAt(int at, const std::string& name, std::string& target) {
    struct stat st {};
    if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) return false;
    std::string text(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 256, '\0');
    for (;;) {
        const ssize_t got = ::readlinkat(at, name.c_str(), text.data(), text.size());
        if (got < 0) return false;
        if (static_cast<std::size_t>(got) < text.size()) {
            text.resize(static_cast<std::size_t>(got));
            break;
        }
        text.resize(text.size() * 2);
    }
    target = std::move(text);
    return true;
}

// openBeneath one component at a time: each folder opened from the one before with
// O_NOFOLLOW, so that the path that is walked holds no link the walk did not read itself. A
// link is read and its text walked in its place (40 at most, as the system allows); one
// that is absolute, or a ".." above the folder, leads out (EXDEV). Returns the descriptor,
// or -1 with `error` set.
int openByComponents(int base, const std::string& path, int flags, int& error) {
    constexpr int kMostLinks = 40;
    std::vector<Folder> folders;  // the folders walked into, below `base`
    const auto at = [&] { return folders.empty() ? base : folders.back().get(); };
    std::deque<std::string> parts;
    splitInto(path, parts, false);
    const bool wantsFolder = path.ends_with('/');
    int links = 0;
    while (!parts.empty()) {
        const std::string name = std::move(parts.front());
        parts.pop_front();
        if (name == "..") {
            if (folders.empty()) {
                error = EXDEV;
                return -1;
            }
            folders.pop_back();
            continue;
        }
        const bool last = parts.empty();
        const int fd = last ? ::openat(at(), name.c_str(), flags | O_NOFOLLOW | (wantsFolder ? O_DIRECTORY : 0), 0666)
                            : ::openat(at(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            if (last) return fd;
            folders.emplace_back(fd);
            continue;
        }
        error = errno;
        std::string target;
        if ((error != ELOOP && error != ENOTDIR) || !readLinkAt(at(), name, target)) return -1;
        if (++links > kMostLinks) {
            error = ELOOP;
            return -1;
        }
        if (target.empty() || target.front() == '/') {
            error = target.empty() ? ENOENT : EXDEV;
            return -1;
        }
        if (last && wantsFolder) target += '/';
        splitInto(target, parts, true);
        if (parts.empty()) parts.emplace_back(".");  // a link to "." names its folder
    }
    // The path names the folder itself, or one above which it climbed back.
    const int fd = ::openat(at(), ".", flags & ~(O_CREAT | O_EXCL));
    if (fd < 0) error = errno;
    return fd;
}

#ifdef __linux__
// Whether this kernel has openat2; it is looked for once.
std::atomic<bool> noOpenat2{false};

// openat2 with RESOLVE_BENEATH (and `resolve` besides): -1 with `error` set, ENOSYS when the
// kernel has no openat2. EAGAIN, a ".." that the kernel could not follow safely while folders
// moved, is tried again.
int openat2Beneath(int base, const std::string& path, int flags, std::uint64_t resolve, int& error) {
    if (noOpenat2.load(std::memory_order_relaxed)) {
        error = ENOSYS;
        return -1;
    }
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.mode = (flags & O_CREAT) ? 0666 : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS | resolve;
    for (int tries = 0; tries < 16; ++tries) {
        const long fd = ::syscall(SYS_openat2, base, path.c_str(), &how, sizeof how);
        if (fd >= 0) return static_cast<int>(fd);
        error = errno;
        if (error == EINTR || error == EAGAIN) continue;
        // A kernel or a sandbox without the call (seccomp may answer EPERM).
        if (error == ENOSYS || error == EPERM) {
            noOpenat2.store(true, std::memory_order_relaxed);
            error = ENOSYS;
        }
        return -1;
    }
    return -1;
}
#endif

class PosixFileOps final : public FileOps {
public:
    explicit PosixFileOps(bool byComponents) : byComponents_(byComponents) {}

    FileOpResult open(const std::string& path, Access access, std::unique_ptr<OpenFile>& out) override {
        if (holdsNul(path)) return FileOpResult::failed(kNulInName);
        const int fd = ::open(path.c_str(), flagsFor(access), 0666);
        if (fd < 0) return systemError(errno);
        out = std::make_unique<PosixFile>(fd);
        return FileOpResult::done();
    }

    FileOpResult openBeneath(const std::string& folder, const std::string& path, Access access,
                             std::unique_ptr<OpenFile>& out) override {
        if (holdsNul(folder)) return FileOpResult::failed(kNulInName);
        if (std::optional<FileOpResult> refused = refusalBeneath(path)) return std::move(*refused);
        if (folder.empty()) return openWithin(AT_FDCWD, folder, path, access, out);
        const Folder base(openFolderAt(folder));
        if (base.get() < 0) return systemError(errno);
        return openWithin(base.get(), folder, path, access, out);
    }

    FileOpResult openFolder(const std::string& folder, std::unique_ptr<OpenFolder>& out) override {
        if (holdsNul(folder)) return FileOpResult::failed(kNulInName);
        Folder base(openFolderAt(folder.empty() ? "." : folder));
        if (base.get() < 0) return systemError(errno);
        out = std::make_unique<PosixFolder>(folder, std::move(base));
        return FileOpResult::done();
    }

    FileOpResult openBeneath(const OpenFolder& folder, const std::string& path, Access access,
                             std::unique_ptr<OpenFile>& out) override {
        if (std::optional<FileOpResult> refused = refusalBeneath(path)) return std::move(*refused);
        return openWithin(static_cast<const PosixFolder&>(folder).descriptor(), folder.name(), path, access, out);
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
    // The folder as openBeneath takes it: as open() would, every link followed.
    static int openFolderAt(const std::string& folder) {
        return ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }

    // Why openBeneath refuses the path before it opens anything.
    static std::optional<FileOpResult> refusalBeneath(const std::string& path) {
        if (holdsNul(path)) return FileOpResult::failed(kNulInName);
        if (path.empty()) return systemError(ENOENT);
        if (path.front() == '/') return FileOpResult::failed(kLeadsOut);
        return std::nullopt;
    }

    // Opens `path`, which refusalBeneath lets through, beneath the folder of the descriptor
    // `at`, which `folder` names.
    FileOpResult openWithin(int at, const std::string& folder, const std::string& path, Access access,
                            std::unique_ptr<OpenFile>& out) const {
        const int flags = flagsFor(access);
        int error = ENOSYS;
        int fd = -1;
#ifdef __linux__
        // Mostly no step of the path is a link: then the path is the file's final name, which
        // the kind check needs, and no look at /proc is made for it. Only where a link stands
        // is the path walked through links, still beneath the folder.
        if (!byComponents_) {
            fd = openat2Beneath(at, path, flags, RESOLVE_NO_SYMLINKS, error);
            if (fd >= 0) {
                out = std::make_unique<PosixFile>(fd, folder.empty() ? path : folder + "/" + path);
                return FileOpResult::done();
            }
            if (error == ELOOP) fd = openat2Beneath(at, path, flags, 0, error);
        }
#endif
        if (fd < 0 && (error == ENOSYS || error == EAGAIN)) fd = openByComponents(at, path, flags, error);
        if (fd < 0) return error == EXDEV ? FileOpResult::failed(kLeadsOut) : systemError(error);
        out = std::make_unique<PosixFile>(fd);
        return FileOpResult::done();
    }

    bool byComponents_;
};

}  // namespace

FileOps& systemFileOps() {
    static PosixFileOps ops([] {
        const char* way = std::getenv("TAVO_OPEN_BENEATH");
        return way && std::string_view(way) == "components";
    }());
    return ops;
}

FileOps& componentFileOps() {
    static PosixFileOps ops(true);
    return ops;
}

std::string pathInFolder(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace tavo

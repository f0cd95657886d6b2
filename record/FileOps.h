// The few file operations that record files need, behind one small interface so that the
// logic that reads and writes records is the same on every platform and tests can put their
// own operations in place (short writes, writes that make no progress, I/O errors, a file
// that someone changes between two passes, a file that another program holds locked).
//
// One implementation per platform is built into the program (PosixFileOps.cpp on POSIX
// systems, Win32FileOps.cpp on Windows); systemFileOps() returns it. Every file that the
// program reads or writes goes through a FileOps: records, new data files, tables, streams,
// documents and lists of names, and standard input, so that a test's operations reach them
// all. Paths are UTF-8 everywhere; an implementation that needs another encoding converts
// inside itself.
//
// Every call reports failure with the system's own reason as a person reads it, e.g.
// "No such file or directory" or "Input/output error": no file name, no full stop. The
// callers put the name and the sentence around it.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>

namespace tavo {

// The outcome of one call. readAt and writeAt report in `count` how many bytes that one
// call moved; the other calls leave it 0.
struct FileOpResult {
    bool ok = true;
    std::size_t count = 0;
    std::string reason;  // set exactly when !ok

    static FileOpResult done(std::size_t count = 0) { return {true, count, {}}; }
    static FileOpResult failed(std::string reason) { return {false, 0, std::move(reason)}; }
    explicit operator bool() const { return ok; }
};

// What an open handle names, or what stands at a path. Only a regular file holds a record.
// Link and Absent come from FileOps::statusAt only: a handle never names either.
enum class FileType {
    Regular,
    Folder,
    Pipe,
    Device,
    Socket,
    Other,
    Link,    // a symbolic link (on Windows, any reparse point that stands for another name)
    Absent,  // nothing at all stands at the path
};

struct FileStatus {
    FileType type = FileType::Other;
    std::uint64_t size = 0;  // in bytes; meaningful for a regular file
    // Which file the handle names, whatever name it goes by (the device and the inode; on
    // Windows the volume and the file index), when the implementation tells it: `identified`
    // says so.
    bool identified = false;
    std::uint64_t device = 0;
    std::uint64_t index = 0;
};

// An advisory lock over the whole file: any number of Shared locks (readers) at once, or one
// Exclusive lock (a writer) and no other. It binds the programs that ask for locks too: this
// one in every process and on every system, and on Windows every program, as Windows keeps
// other handles from writing where a lock stands (and from reading under an exclusive one).
enum class Lock { Shared, Exclusive };

// How long the program waits for another program's lock to go before it gives up on the file:
// long enough for any other program's read or write of a record, short enough for a person.
inline constexpr std::chrono::milliseconds kLockWait{2000};

// A file opened by FileOps::open. Destroying a file that is still open closes it and drops
// any error of that close; call close() to learn it.
class OpenFile {
public:
    virtual ~OpenFile() = default;

    // The kind and size of what the handle names (not of whatever the path names now).
    virtual FileOpResult status(FileStatus& out) = 0;
    // One read of up to into.size() bytes starting at offset; count 0 means the end of the
    // file. The file position, if the platform has one, is neither used nor relied on. What
    // has no offsets (a pipe, a terminal, standard input) gives the bytes that come next,
    // whatever the offset.
    virtual FileOpResult readAt(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
    // One write of up to from.size() bytes starting at offset. A count smaller than asked for
    // is not an error (the caller writes the rest); a count of 0 may happen and is the
    // caller's to judge. A call interrupted by a signal before it moved anything is retried
    // inside, never reported.
    virtual FileOpResult writeAt(std::uint64_t offset, std::span<const std::uint8_t> from) = 0;
    // Forces the bytes written so far onto the disk (the data; the file's times need not).
    virtual FileOpResult flush() = 0;
    // Takes a lock over the whole file through this handle (an Exclusive one on a handle open
    // for writing). While a lock that conflicts with it stands on another handle, of this
    // program or another, it tries again after short sleeps until `wait` is over, then fails
    // with lockRefusal(kind). A handle holds one lock at most, until unlock() or close(); it
    // may lock again once unlocked.
    virtual FileOpResult lock(Lock kind, std::chrono::milliseconds wait) = 0;
    // Lets the handle's lock go and keeps the handle open. A handle without a lock is left as
    // it is.
    virtual FileOpResult unlock() = 0;
    // Closes the handle and so releases its lock; every later call on this object fails. A
    // failed close still releases the handle.
    virtual FileOpResult close() = 0;
    // The path of the file that the handle names, as the system finally opened it: every link
    // followed, from the root (on Linux the link /proc/self/fd/N; on Windows
    // GetFinalPathNameByHandleW). What the file is, its extension, is told by this name, not
    // by the one that was opened. An implementation that cannot tell fails, as this one does.
    virtual FileOpResult finalName(std::string& out) {
        (void)out;
        return FileOpResult::failed("the name of an open file cannot be told here");
    }
};

// A folder held open by FileOps::openFolder, for a reader or writer of many files in it:
// FileOps::openBeneath opens each of them beneath the folder without opening the folder again.
// They are opened beneath the folder as it was when it was opened: should its name come to
// name another folder (the folder renamed, or swapped for a link) while it is held, the files
// still come from the one held (on Windows, a file is kept only where it lies within the
// folder's final path as openFolder found it), which is what the checks of what is opened
// want. Only the FileOps that opened it takes it. Destroying it lets the folder go.
class OpenFolder {
public:
    explicit OpenFolder(std::string name) : name_(std::move(name)) {}
    virtual ~OpenFolder() = default;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    // The folder's name as openFolder was given it (empty: the current folder).
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

class FileOps {
public:
    enum class Access {
        Read,       // an existing file, for reading only
        ReadWrite,  // an existing file, for reading and writing
        CreateNew,  // a new file for reading and writing; fails when anything stands at the path
        // Whatever stands at the path, for reading from start to end: a file, a pipe or a
        // device. Unlike Read, the open and the reads wait as long as the system makes them:
        // for a pipe's writer to come and for its bytes. Names of devices are not refused.
        ReadStream,
    };

    virtual ~FileOps() = default;

    // Opens the path. Read, ReadWrite and ReadStream never create, truncate or shorten a file.
    // No mode but ReadStream ever blocks: a pipe without a writer or a device opens (or
    // fails) at once, so the caller can look at status() and refuse it. Sets `out` only on
    // success.
    virtual FileOpResult open(const std::string& path, Access access, std::unique_ptr<OpenFile>& out) = 0;
    // Opens `path`, a relative path with / between its parts, beneath `folder` (empty: the
    // current folder) so that no step of it leads out: a link, or a "..", that would leave
    // the folder fails the open with kLeadsOut, and so does an absolute path. Links that stay
    // inside are followed, as open follows them; a magic link (/proc/self/fd/...) is not. The
    // check is made by the system at the open itself (on Linux openat2 with RESOLVE_BENEATH
    // where the kernel has it, else one component at a time from a folder handle, no link
    // followed but by reading it; on Windows from the final path of the opened handle), so a
    // folder swapped for a link while the program runs cannot lead it out. The folder itself
    // is opened as open() would take it. An implementation without folders fails every call,
    // as this one does.
    virtual FileOpResult openBeneath(const std::string& folder, const std::string& path, Access access,
                                     std::unique_ptr<OpenFile>& out) {
        (void)folder, (void)path, (void)access, (void)out;
        return FileOpResult::failed("files cannot be opened beneath a folder here");
    }
    // Opens the folder (empty: the current folder) as openBeneath opens it, and holds it for
    // the openBeneath below. Sets `out` only on success. An implementation without folders
    // fails every call, as this one does.
    virtual FileOpResult openFolder(const std::string& folder, std::unique_ptr<OpenFolder>& out) {
        (void)folder, (void)out;
        return FileOpResult::failed("folders cannot be opened here");
    }
    // As openBeneath(folder.name(), path, ...), with every one of its checks, but beneath the
    // held folder, which openFolder of this object opened. Where no link stands on the path,
    // the file's finalName() is the folder's name and the path, as openBeneath's is.
    virtual FileOpResult openBeneath(const OpenFolder& folder, const std::string& path, Access access,
                                     std::unique_ptr<OpenFile>& out) {
        (void)folder, (void)path, (void)access, (void)out;
        return FileOpResult::failed("files cannot be opened beneath a folder here");
    }
    // Standard input of the program, as a ReadStream open gives a pipe: read in order from
    // where it stands. Closing it leaves the program's standard input open. An implementation
    // without one fails every call, as this one does.
    virtual FileOpResult openStandardInput(std::unique_ptr<OpenFile>& out) {
        (void)out;
        return FileOpResult::failed("there is no standard input here");
    }
    // What stands at the path itself, a link not followed (lstat): its type, and for what is
    // no link its size and identity as a handle on it would tell them. Nothing at all there,
    // not even a broken link, is a success with FileType::Absent; a failure means that the
    // path could not be looked at.
    virtual FileOpResult statusAt(const std::string& path, FileStatus& out) = 0;
    // Removes the file at the path (not a folder).
    virtual FileOpResult remove(const std::string& path) = 0;
    // Forces the folder's own entries onto the disk: that a file made in it or removed from
    // it is so after a power cut, not only its bytes. An implementation that cannot fails.
    virtual FileOpResult flushFolder(const std::string& folder) {
        (void)folder;
        return FileOpResult::failed("folders cannot be flushed here");
    }
    // Takes the one lock of a folder, which a batch of writes holds while it runs there (a
    // second one waits, as lock() waits, up to `wait`). `out` holds it until it is closed or
    // destroyed, and so until the program ends, however it ends. The lock binds only the
    // programs that ask for it. An implementation that cannot lock folders fails.
    virtual FileOpResult lockFolder(const std::string& folder, std::chrono::milliseconds wait,
                                    std::unique_ptr<OpenFile>& out) {
        (void)folder, (void)wait, (void)out;
        return FileOpResult::failed("folders cannot be locked here");
    }

    // How long the reads and writes of records (RecordFile.h) wait for a lock on a file opened
    // through this object. Tests make it short on objects of their own.
    std::chrono::milliseconds lockWait = kLockWait;
    // How many more open handles a batch of writes may keep from its read pass to its write
    // pass (cli/Batch.h), each one it keeps taking one until it is let go. 0: every file is
    // closed after its read and opened again to be written. The program sets it from the
    // number of files that the system lets it hold open (cli/main.cpp).
    std::size_t handlesToSpare = 0;
};

// The operations of the platform the program was built for.
FileOps& systemFileOps();

// The system's operations with openBeneath made one component at a time from a folder handle,
// as on a Linux kernel without openat2, whatever the kernel has; elsewhere the same as
// systemFileOps(). Tests run both ways through it; the program takes this way when the
// environment variable TAVO_OPEN_BENEATH is "components".
FileOps& componentFileOps();

// Why openBeneath refused a path that leads out of its folder, the same on every
// implementation.
inline constexpr const char* kLeadsOut = "the path leads out of the folder";

// What tells one file from every other, whatever name it goes by: the device and the inode,
// on Windows the volume and the file index.
using FileIdentity = std::pair<std::uint64_t, std::uint64_t>;
// The identity that a status tells, when it tells one.
inline std::optional<FileIdentity> identityIn(const FileStatus& status) {
    if (!status.identified) return std::nullopt;
    return FileIdentity{status.device, status.index};
}

// The path of `name` (which may hold folders, parted by /) in `folder`, as the platform's
// users write paths: on Windows with \ between all its parts, elsewhere with /. An empty
// folder is the current one, and the name stays as it is.
std::string pathInFolder(const std::string& folder, const std::string& name);

// A path with a NUL character in it names no file: the system would take only the part before
// the NUL, another file. Every implementation refuses such a path with this reason.
inline constexpr const char* kNulInName = "the name holds a NUL character";
inline bool holdsNul(const std::string& path) { return path.find('\0') != std::string::npos; }

// Why a lock was refused once the wait was over, the same on every implementation. A shared
// lock waits only for a writer; an exclusive one for readers and writers alike.
inline const char* lockRefusal(Lock kind) {
    return kind == Lock::Shared ? "another program is writing it"
                                : "another program is reading or writing it";
}

// How the system's implementations wait for a lock: `attempt` makes one try that does not
// block and gives its result, or nothing while a conflicting lock stands; it is tried again
// every few milliseconds until `wait` is over.
template <class Attempt>
FileOpResult lockWithin(Lock kind, std::chrono::milliseconds wait, Attempt attempt) {
    constexpr std::chrono::milliseconds kRetry{5};
    // The clock is read only once a try finds a conflicting lock, as the first mostly does not.
    if (std::optional<FileOpResult> tried = attempt()) return std::move(*tried);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (std::optional<FileOpResult> tried = attempt()) return std::move(*tried);
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= left.zero()) return FileOpResult::failed(lockRefusal(kind));
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, kRetry));
    }
}

}  // namespace tavo

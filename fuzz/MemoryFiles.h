// File operations over files held in memory, for the editor target: every Open and Apply of
// a fuzzing run goes through them, so that a run costs no disk and the target can compare
// every byte of every file after each step. They keep the contract of the system's file
// operations (tests/record/FileOpsContractTest.cpp runs the same suite on both), locks
// included: a lock that conflicts with another handle's is tried again until the wait is over,
// so that a handle that another thread closes lets it through. Only the handles and their
// locks are guarded for that thread; the files' bytes belong to the thread that reads and
// writes them.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "record/FileOps.h"

namespace tavo::fuzz {

using Bytes = std::vector<std::uint8_t>;

// Must outlive every file it opened.
class MemoryFiles : public FileOps {
public:
    // The files by path; a test may set or change one at any time, as another program would.
    std::map<std::string, Bytes> files;
    // Which file each path names, as status() tells it (the index; the device is 1): given
    // at its first open. remove() forgets it, so that a file made again at the path is another.
    std::map<std::string, std::uint64_t> identities;
    // The folders whose entries have been flushed, each as often as it was.
    std::map<std::string, int> folderFlushes;

    FileOpResult open(const std::string& path, Access access, std::unique_ptr<OpenFile>& out) override {
        if (holdsNul(path)) return FileOpResult::failed(kNulInName);
        const bool exists = files.count(path) != 0;
        if (access == Access::CreateNew && exists) return FileOpResult::failed("File exists");
        if (access != Access::CreateNew && !exists) return FileOpResult::failed("No such file or directory");
        const bool writable = access == Access::ReadWrite || access == Access::CreateNew;
        const std::uint64_t identity = identities.try_emplace(path, nextIdentity_++).first->second;
        out = std::make_unique<Handle>(files[path], path, writable, handles_, identity);
        return FileOpResult::done();
    }
    // No links: a path leads out of its folder only when it is absolute or climbs with "..".
    FileOpResult openBeneath(const std::string& folder, const std::string& path, Access access,
                             std::unique_ptr<OpenFile>& out) override {
        if (path.empty()) return FileOpResult::failed("No such file or directory");
        if (path.starts_with('/') || path == ".." || path.starts_with("../") || path.find("/../") != std::string::npos ||
            path.ends_with("/.."))
            return FileOpResult::failed(kLeadsOut);
        return open(folder.empty() ? path : folder + "/" + path, access, out);
    }
    // No folders either: a folder is held by its name, which nothing can swap.
    FileOpResult openFolder(const std::string& folder, std::unique_ptr<OpenFolder>& out) override {
        if (holdsNul(folder)) return FileOpResult::failed(kNulInName);
        out = std::make_unique<OpenFolder>(folder);
        return FileOpResult::done();
    }
    FileOpResult openBeneath(const OpenFolder& folder, const std::string& path, Access access,
                             std::unique_ptr<OpenFile>& out) override {
        return openBeneath(folder.name(), path, access, out);
    }
    // No folders and no links: a path names a file or nothing.
    FileOpResult statusAt(const std::string& path, FileStatus& out) override {
        if (holdsNul(path)) return FileOpResult::failed(kNulInName);
        const auto found = files.find(path);
        if (found == files.end()) {
            out = FileStatus{FileType::Absent};
        } else {
            const std::uint64_t identity = identities.try_emplace(path, nextIdentity_++).first->second;
            out = FileStatus{FileType::Regular, found->second.size(), true, 1, identity};
        }
        return FileOpResult::done();
    }
    // An open file outlives its name, as on a disk: its handles go on with the bytes it held.
    FileOpResult remove(const std::string& path) override {
        if (holdsNul(path)) return FileOpResult::failed(kNulInName);
        const auto found = files.find(path);
        if (found == files.end()) return FileOpResult::failed("No such file or directory");
        const auto kept = std::make_shared<Bytes>(std::move(found->second));
        const std::lock_guard guard(handles_.mutex);
        for (Handle* handle : handles_.open)
            if (handle->names(found->second)) handle->keep(kept);
        files.erase(found);
        identities.erase(path);
        return FileOpResult::done();
    }
    FileOpResult flushFolder(const std::string& folder) override {
        ++folderFlushes[folder];
        return FileOpResult::done();
    }
    // One holder a folder; another is refused at once, as a conflicting lock() is.
    FileOpResult lockFolder(const std::string& folder, std::chrono::milliseconds,
                            std::unique_ptr<OpenFile>& out) override {
        if (!lockedFolders_.insert(folder).second) return FileOpResult::failed(lockRefusal(Lock::Exclusive));
        out = std::make_unique<FolderLock>(lockedFolders_, folder);
        return FileOpResult::done();
    }

private:
    class Handle;
    // The handles not yet closed; a closed handle leaves them.
    struct Handles {
        std::mutex mutex;
        std::set<Handle*> open;
    };

    class Handle : public OpenFile {
    public:
        Handle(Bytes& bytes, std::string path, bool writable, Handles& handles, std::uint64_t identity)
            : bytes_(&bytes), path_(std::move(path)), writable_(writable), handles_(handles), identity_(identity) {
            const std::lock_guard guard(handles_.mutex);
            handles_.open.insert(this);
        }
        ~Handle() override {
            const std::lock_guard guard(handles_.mutex);
            handles_.open.erase(this);
        }
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;

        bool names(const Bytes& bytes) const { return bytes_ == &bytes; }
        void keep(std::shared_ptr<Bytes> removed) {
            removed_ = std::move(removed);
            bytes_ = removed_.get();
        }

        FileOpResult status(FileStatus& out) override {
            if (closed_) return badHandle();
            out = {FileType::Regular, bytes_->size(), true, 1, identity_};
            return FileOpResult::done();
        }
        FileOpResult readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
            if (closed_) return badHandle();
            if (offset >= bytes_->size()) return FileOpResult::done(0);
            const std::size_t n = std::min<std::size_t>(into.size(), bytes_->size() - offset);
            std::copy_n(bytes_->begin() + static_cast<std::ptrdiff_t>(offset), n, into.begin());
            return FileOpResult::done(n);
        }
        FileOpResult writeAt(std::uint64_t offset, std::span<const std::uint8_t> from) override {
            if (closed_ || !writable_) return badHandle();
            if (bytes_->size() < offset + from.size()) bytes_->resize(offset + from.size());
            std::copy(from.begin(), from.end(), bytes_->begin() + static_cast<std::ptrdiff_t>(offset));
            return FileOpResult::done(from.size());
        }
        FileOpResult flush() override { return closed_ ? badHandle() : FileOpResult::done(); }
        FileOpResult lock(Lock kind, std::chrono::milliseconds wait) override {
            if (closed_ || (kind == Lock::Exclusive && !writable_)) return badHandle();
            return lockWithin(kind, wait, [&]() -> std::optional<FileOpResult> {
                const std::lock_guard guard(handles_.mutex);
                for (const Handle* other : handles_.open) {
                    if (other == this || !other->names(*bytes_) || !other->lock_) continue;
                    if (kind == Lock::Exclusive || *other->lock_ == Lock::Exclusive) return std::nullopt;
                }
                lock_ = kind;
                return FileOpResult::done();
            });
        }
        FileOpResult unlock() override {
            if (closed_) return badHandle();
            const std::lock_guard guard(handles_.mutex);
            lock_.reset();
            return FileOpResult::done();
        }
        FileOpResult finalName(std::string& out) override {
            if (closed_) return badHandle();
            out = path_;
            return FileOpResult::done();
        }
        FileOpResult close() override {
            if (closed_) return badHandle();
            closed_ = true;
            {
                const std::lock_guard guard(handles_.mutex);
                handles_.open.erase(this);
            }
            removed_.reset();
            return FileOpResult::done();
        }

    private:
        static FileOpResult badHandle() { return FileOpResult::failed("Bad file descriptor"); }

        Bytes* bytes_;                    // in `files`, or removed_ once the name is gone
        std::string path_;                // the name it was opened by
        std::shared_ptr<Bytes> removed_;  // shared by the handles of a removed file
        bool writable_;
        bool closed_ = false;
        std::optional<Lock> lock_;  // held until unlock or close
        Handles& handles_;
        std::uint64_t identity_;
    };

    // The handle that holds a folder's lock; it does nothing else.
    class FolderLock : public OpenFile {
    public:
        FolderLock(std::set<std::string>& locked, std::string folder) : locked_(locked), folder_(std::move(folder)) {}
        ~FolderLock() override { close(); }
        FolderLock(const FolderLock&) = delete;
        FolderLock& operator=(const FolderLock&) = delete;

        FileOpResult status(FileStatus& out) override {
            out = {FileType::Folder, 0};
            return FileOpResult::done();
        }
        FileOpResult readAt(std::uint64_t, std::span<std::uint8_t>) override { return notAFile(); }
        FileOpResult writeAt(std::uint64_t, std::span<const std::uint8_t>) override { return notAFile(); }
        FileOpResult flush() override { return notAFile(); }
        FileOpResult lock(Lock, std::chrono::milliseconds) override { return notAFile(); }
        FileOpResult unlock() override { return notAFile(); }
        FileOpResult close() override {
            if (closed_) return FileOpResult::failed("Bad file descriptor");
            closed_ = true;
            locked_.erase(folder_);
            return FileOpResult::done();
        }

    private:
        static FileOpResult notAFile() { return FileOpResult::failed("Is a directory"); }
        std::set<std::string>& locked_;
        std::string folder_;
        bool closed_ = false;
    };

    Handles handles_;
    std::set<std::string> lockedFolders_;
    std::uint64_t nextIdentity_ = 1;
};

}  // namespace tavo::fuzz

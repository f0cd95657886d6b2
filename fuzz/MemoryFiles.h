// File operations over files held in memory, for the editor target: every Open and Apply of
// a fuzzing run goes through them, so that a run costs no disk and the target can compare
// every byte of every file after each step.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "record/FileOps.h"

namespace tavo::fuzz {

using Bytes = std::vector<std::uint8_t>;

class MemoryFiles : public FileOps {
public:
    std::map<std::string, Bytes> files;

    FileOpResult open(const std::string& path, Access access, std::unique_ptr<OpenFile>& out) override {
        const bool exists = files.count(path) != 0;
        if (access == Access::CreateNew && exists) return FileOpResult::failed("File exists");
        if (access != Access::CreateNew && !exists) return FileOpResult::failed("No such file or directory");
        out = std::make_unique<Handle>(files[path], access != Access::Read);
        return FileOpResult::done();
    }
    FileOpResult remove(const std::string& path) override {
        if (files.erase(path) == 0) return FileOpResult::failed("No such file or directory");
        return FileOpResult::done();
    }

private:
    class Handle : public OpenFile {
    public:
        Handle(Bytes& bytes, bool writable) : bytes_(bytes), writable_(writable) {}

        FileOpResult status(FileStatus& out) override {
            if (closed_) return FileOpResult::failed("Bad file descriptor");
            out = {FileKind::Regular, bytes_.size()};
            return FileOpResult::done();
        }
        FileOpResult readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
            if (closed_) return FileOpResult::failed("Bad file descriptor");
            if (offset >= bytes_.size()) return FileOpResult::done(0);
            const std::size_t n = std::min<std::size_t>(into.size(), bytes_.size() - offset);
            std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), n, into.begin());
            return FileOpResult::done(n);
        }
        FileOpResult writeAt(std::uint64_t offset, std::span<const std::uint8_t> from) override {
            if (closed_ || !writable_) return FileOpResult::failed("Bad file descriptor");
            if (bytes_.size() < offset + from.size()) bytes_.resize(offset + from.size());
            std::copy(from.begin(), from.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
            return FileOpResult::done(from.size());
        }
        FileOpResult flush() override { return closed_ ? FileOpResult::failed("Bad file descriptor") : FileOpResult::done(); }
        FileOpResult close() override {
            closed_ = true;
            return FileOpResult::done();
        }

    private:
        Bytes& bytes_;
        bool writable_;
        bool closed_ = false;
    };
};

}  // namespace tavo::fuzz

#include "tests/support/FaultyFileOps.h"

#include <algorithm>
#include <utility>

namespace tavo::testing {
namespace {

class FaultyFile final : public OpenFile {
public:
    FaultyFile(std::unique_ptr<OpenFile> inner, FaultyFileOps& ops) : inner_(std::move(inner)), ops_(ops) {}

    FileOpResult status(FileStatus& out) override { return inner_->status(out); }
    FileOpResult readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
        return inner_->readAt(offset, into);
    }
    FileOpResult writeAt(std::uint64_t offset, std::span<const std::uint8_t> from) override {
        ++ops_.writeCalls;
        if (ops_.writes.empty()) return inner_->writeAt(offset, from);
        const WriteStep step = std::move(ops_.writes.front());
        ops_.writes.pop_front();
        if (!step.failure.empty()) return FileOpResult::failed(step.failure);
        if (step.atMost == 0) return FileOpResult::done(0);
        return inner_->writeAt(offset, from.first(std::min(step.atMost, from.size())));
    }
    FileOpResult flush() override {
        if (ops_.flushFailure) return FileOpResult::failed(*ops_.flushFailure);
        return inner_->flush();
    }
    FileOpResult close() override {
        const FileOpResult closed = inner_->close();
        if (ops_.closeFailure) return FileOpResult::failed(*ops_.closeFailure);
        return closed;
    }

private:
    std::unique_ptr<OpenFile> inner_;
    FaultyFileOps& ops_;
};

}  // namespace

FileOpResult FaultyFileOps::open(const std::string& path, Access access, std::unique_ptr<OpenFile>& out) {
    if (beforeOpen) beforeOpen(path, access);
    std::unique_ptr<OpenFile> inner;
    if (FileOpResult opened = systemFileOps().open(path, access, inner); !opened) return opened;
    out = std::make_unique<FaultyFile>(std::move(inner), *this);
    return FileOpResult::done();
}

FileOpResult FaultyFileOps::remove(const std::string& path) { return systemFileOps().remove(path); }

}  // namespace tavo::testing

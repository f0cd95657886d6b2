/*
 * Serves the bytes of a file, standard input or a text in memory as views, reading more only when
 * fewer are ready than a caller asks for. Bytes pass from the source through fill() into ready_,
 * and take() drops them from its front. Both forms of line() build on peek() and take(), and fall
 * back on gather() when no line end within the limit is at hand. Once ended_ is set, nothing more
 * is read.
 */
#include "exchange/ByteReader.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

#include "record/Notation.h"

namespace tavo::exchange {

bool isStandardInput(const std::string& source) { return source == "-"; }

std::string documentName(const std::string& source) {
    return isStandardInput(source) ? "standard input" : inQuotes(source);
}

std::optional<std::string> openSource(FileOps& files, const std::string& source, std::unique_ptr<OpenFile>& out) {
    const auto cannot = [&](const std::string& reason) {
        return "Cannot read " + documentName(source) + ": " + reason + ".";
    };
    std::unique_ptr<OpenFile> file;
    const FileOpResult opened = isStandardInput(source) ? files.openStandardInput(file)
                                                        : files.open(source, FileOps::Access::ReadStream, file);
    if (!opened) return cannot(opened.reason);
    // Only a folder is refused by its kind: a document may come from a pipe or a device too.
    FileStatus status;
    if (const FileOpResult described = file->status(status); !described) return cannot(described.reason);
    if (status.type == FileType::Folder) return cannot("it is a folder, not a document");
    out = std::move(file);
    return std::nullopt;
}

ByteReader::ByteReader(const std::string& source, FileOps& files)
    : name_(documentName(source)), buffer_(kBufferSize) {
    // A refusal throws nothing: file_ stays null, and ended_ keeps peekMore from ever calling
    // fill(), which would use it.
    if (std::optional<std::string> refused = openSource(files, source, file_)) {
        failure_ = std::move(*refused);
        ended_ = true;
    }
}

// buffer_ stays empty here, and fill() tells a text in memory from a file by that.
ByteReader::ByteReader(InMemory source) : pending_(source.text), piece_(source.piece) {}

ByteReader::~ByteReader() = default;  // only read: nothing is lost when closing fails

std::string_view ByteReader::peekMore(std::size_t least) {
    // More than a full buffer could never be ready at once, so a larger request is cut to
    // kBufferSize.
    least = std::min(least, kBufferSize);
    while (ready_.size() < least && !ended_) fill();
    return ready_;
}

void ByteReader::fill() {
    if (buffer_.empty()) {  // a text in memory: what is ready grows over what comes after it
        const std::size_t n = piece_ == 0 ? pending_.size() : std::min(piece_, pending_.size());
        if (n == 0) {
            ended_ = true;
            return;
        }
        // pending_ starts where ready_ ends in the same text, so the view can simply lengthen:
        // with "abcdef" and pieces of 2, "ab" becomes "abcd".
        ready_ = ready_.empty() ? pending_.substr(0, n) : std::string_view(ready_.data(), ready_.size() + n);
        pending_.remove_prefix(n);
        return;
    }
    // What is left moves to the front, and the rest of the buffer fills behind it.
    const std::size_t have = ready_.size();
    // The two ranges may overlap, hence memmove. Views handed out earlier no longer hold their
    // bytes after this.
    if (have > 0) std::memmove(buffer_.data(), ready_.data(), have);
    const std::span<std::uint8_t> room(reinterpret_cast<std::uint8_t*>(buffer_.data()) + have, buffer_.size() - have);
    const FileOpResult got = file_->readAt(offset_, room);
    if (!got || got.count == 0) {
        ended_ = true;
        if (!got) failure_ = "Cannot read " + name_ + ": " + got.reason + ".";
        // A failed read drops even the bytes not yet taken, while a plain end keeps them.
        ready_ = !got ? std::string_view() : std::string_view(buffer_.data(), have);
        return;
    }
    offset_ += got.count;
    ready_ = std::string_view(buffer_.data(), have + got.count);
}

ByteReader::Line ByteReader::line(std::string& out, std::size_t limit, char end) {
    std::string_view view;
    const Line read = line(view, out, limit, end);
    if (view.data() != out.data()) out.assign(view);
    return read;
}

ByteReader::Line ByteReader::line(std::string_view& out, std::string& room, std::size_t limit, char end) {
    if (const std::string_view ready = peek(); !ready.empty()) {
        // A line of exactly `limit` bytes passes: with limit 3, "abc" is read here and "abcd" goes
        // to gather(), which answers TooLong.
        if (const std::size_t at = ready.find(end); at != std::string_view::npos && at <= limit) {
            out = ready.substr(0, at);
            take(at + 1);
            return Line::Read;
        }
    }
    const Line read = gather(room, limit, end);
    out = room;
    return read;
}

// The line piece by piece into `out`, as the bytes at hand hold it.
ByteReader::Line ByteReader::gather(std::string& out, std::size_t limit, char end) {
    out.clear();
    for (;;) {
        const std::string_view ready = peek();
        // An empty line returns Read below, so an empty `out` here means the source ended right
        // after a line end.
        if (ready.empty()) return out.empty() ? Line::End : Line::Read;
        const std::size_t at = ready.find(end);
        const std::size_t length = at == std::string_view::npos ? ready.size() : at;
        if (out.size() + length > limit) return Line::TooLong;
        out.append(ready.substr(0, length));
        take(length);
        if (at != std::string_view::npos) {
            take(1);
            return Line::Read;
        }
    }
}

}  // namespace tavo::exchange

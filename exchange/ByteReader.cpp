#include "exchange/ByteReader.h"

#include <fcntl.h>
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "record/Notation.h"
#include "record/Utf8.h"

namespace tavo::exchange {

bool isStandardInput(const std::string& source) { return source == "-"; }

std::string documentName(const std::string& source) {
    return isStandardInput(source) ? "standard input" : inQuotes(source);
}

int openForReading(const std::string& path) {
#ifdef _WIN32
    const std::optional<std::filesystem::path> native = pathFromUtf8(path);
    if (!native) {
        errno = EILSEQ;  // no Windows name is spelt by it
        return -1;
    }
    return ::_wopen(native->c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
#else
    return ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
#endif
}

ssize_t readSome(int fd, char* into, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, into, size);
        if (got >= 0 || errno != EINTR) return got;
    }
}

ByteReader::ByteReader(const std::string& source) : name_(documentName(source)), buffer_(kBufferSize) {
    if (isStandardInput(source)) {
        fd_ = STDIN_FILENO;
        return;
    }
    fd_ = openForReading(source);
    if (fd_ < 0) {
        const int error = errno;
        failure_ = "Cannot read " + inQuotes(source) + ": " + std::strerror(error) + ".";
        ended_ = true;
        return;
    }
    owned_ = true;
}

ByteReader::ByteReader(InMemory source) : pending_(source.text), piece_(source.piece) {}

ByteReader::~ByteReader() {
    if (owned_) ::close(fd_);  // only read: nothing is lost when closing fails
}

std::string_view ByteReader::peekMore(std::size_t least) {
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
        ready_ = ready_.empty() ? pending_.substr(0, n) : std::string_view(ready_.data(), ready_.size() + n);
        pending_.remove_prefix(n);
        return;
    }
    // What is left moves to the front, and the rest of the buffer fills behind it.
    const std::size_t have = ready_.size();
    if (have > 0) std::memmove(buffer_.data(), ready_.data(), have);
    const ssize_t got = readSome(fd_, buffer_.data() + have, buffer_.size() - have);
    if (got <= 0) {
        ended_ = true;
        if (got < 0) failure_ = "Cannot read " + name_ + ": " + std::strerror(errno) + ".";
        ready_ = got < 0 ? std::string_view() : std::string_view(buffer_.data(), have);
        return;
    }
    ready_ = std::string_view(buffer_.data(), have + static_cast<std::size_t>(got));
}

ByteReader::Line ByteReader::line(std::string& out, std::size_t limit, char end) {
    out.clear();
    for (;;) {
        const std::string_view ready = peek();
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

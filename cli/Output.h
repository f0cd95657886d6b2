// Standard output, gathered into large blocks: show may print thousands of records in one
// call, and one write per line would cost more than the reading.
#pragma once

#include <string>
#include <string_view>

namespace tavo::cli {

class Output {
public:
    explicit Output(int fd) : fd_(fd) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // The text still to be written; appending to it directly saves a copy.
    std::string& buffer() { return buffer_; }
    Output& operator<<(std::string_view text) {
        buffer_ += text;
        return *this;
    }
    Output& operator<<(char c) {
        buffer_ += c;
        return *this;
    }

    // Writes the gathered text once it has grown large.
    void maybeFlush() {
        if (buffer_.size() >= kBlock) flush();
    }
    // Writes everything gathered; false once any write has failed.
    bool flush();
    // The reason of the first failed write, 0 if none failed.
    int error() const { return error_; }

private:
    static constexpr std::size_t kBlock = 1 << 16;
    int fd_;
    std::string buffer_;
    int error_ = 0;
};

}  // namespace tavo::cli

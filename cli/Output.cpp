#include "cli/Output.h"

#include <unistd.h>

#include <cerrno>

namespace tavo::cli {

bool Output::flush() {
    std::size_t done = 0;
    while (error_ == 0 && done < buffer_.size()) {
        const ssize_t put = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0)
            error_ = errno;
        else
            done += static_cast<std::size_t>(put);
    }
    buffer_.clear();
    return error_ == 0;
}

}  // namespace tavo::cli

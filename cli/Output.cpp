#include "cli/Output.h"

#include <unistd.h>
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#include <cerrno>
#include <cstdlib>

#include "cli/Report.h"

namespace tavo::cli {

bool Output::flush() {
    std::size_t done = 0;
    while (error_ == 0 && done < buffer_.size()) {
        const ssize_t put = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (put < 0 && errno == EINTR) continue;
#ifdef _WIN32
        // The reader of a pipe has gone (`| more` quit early): the program ends here without
        // a word, as SIGPIPE ends it on POSIX systems. The C runtime calls this EINVAL.
        if (put < 0 && (_doserrno == ERROR_NO_DATA || _doserrno == ERROR_BROKEN_PIPE ||
                        _doserrno == ERROR_PIPE_NOT_CONNECTED))
            std::exit(kFileFailed);
#endif
        if (put < 0)
            error_ = errno;
        else
            done += static_cast<std::size_t>(put);
    }
    buffer_.clear();
    return error_ == 0;
}

}  // namespace tavo::cli

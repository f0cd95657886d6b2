// Stops tavo-record as a crash would, for the crash tests (CrashTest.cpp), which preload it
// (LD_PRELOAD). It counts the calls that change what a folder holds, on files in it or on
// the folder itself: write, pwrite, fdatasync, fsync, rename, unlink and unlinkat.
//   TAVO_CRASH_FOLDER  the folder, as its full path with no link in it
//   TAVO_CRASH_AT      N: the program ends (exit status kStopped) at the N-th such call,
//                      before the call is made
//   TAVO_CRASH_TEAR    set: only writes are counted, and the N-th writes only its first
//                      512 bytes, a torn record as a power cut leaves it, before the end
// Without TAVO_CRASH_AT every call goes through unchanged.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kStopped = 86;
constexpr std::size_t kTornBytes = 512;

struct Settings {
    std::string folder;
    long at = 0;
    bool tear = false;
};

const Settings& settings() {
    static const Settings s = [] {
        Settings read;
        const char* folder = std::getenv("TAVO_CRASH_FOLDER");
        const char* at = std::getenv("TAVO_CRASH_AT");
        if (folder && at) {
            read.folder = folder;
            read.at = std::strtol(at, nullptr, 10);
            read.tear = std::getenv("TAVO_CRASH_TEAR") != nullptr;
        }
        return read;
    }();
    return s;
}

bool inFolder(const std::string& path) {
    const std::string& folder = settings().folder;
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

std::string pathOfDescriptor(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

std::string fullPath(int dirfd, const char* path) {
    if (path[0] == '/') return path;
    std::string base;
    if (dirfd == AT_FDCWD) {
        char here[4096];
        if (!::getcwd(here, sizeof here)) return path;
        base = here;
    } else {
        base = pathOfDescriptor(dirfd);
    }
    return base + "/" + path;
}

// Whether this call is the one to stop at; counts it when it is one to count.
bool strikes(bool counted, bool isWrite) {
    static long calls = 0;
    const Settings& s = settings();
    if (s.at <= 0 || !counted || (s.tear && !isWrite)) return false;
    return ++calls == s.at;
}

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (strikes(settings().at > 0 && inFolder(pathOfDescriptor(fd)), true)) {
        if (settings().tear) real(fd, buf, n < kTornBytes ? n : kTornBytes, offset);
        ::_exit(kStopped);
    }
    return real(fd, buf, n, offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off_t offset) { return pwrite(fd, buf, n, offset); }

ssize_t write(int fd, const void* buf, size_t n) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (strikes(settings().at > 0 && inFolder(pathOfDescriptor(fd)), true)) {
        if (settings().tear) real(fd, buf, n < kTornBytes ? n : kTornBytes);
        ::_exit(kStopped);
    }
    return real(fd, buf, n);
}

int fdatasync(int fd) {
    static const auto real = next<int (*)(int)>("fdatasync");
    if (strikes(settings().at > 0 && inFolder(pathOfDescriptor(fd)), false)) ::_exit(kStopped);
    return real(fd);
}

int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    if (strikes(settings().at > 0 && inFolder(pathOfDescriptor(fd)), false)) ::_exit(kStopped);
    return real(fd);
}

int rename(const char* from, const char* to) {
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    const bool counted = settings().at > 0 && (inFolder(fullPath(AT_FDCWD, from)) || inFolder(fullPath(AT_FDCWD, to)));
    if (strikes(counted, false)) ::_exit(kStopped);
    return real(from, to);
}

int unlink(const char* path) {
    static const auto real = next<int (*)(const char*)>("unlink");
    if (strikes(settings().at > 0 && inFolder(fullPath(AT_FDCWD, path)), false)) ::_exit(kStopped);
    return real(path);
}

int unlinkat(int dirfd, const char* path, int flags) {
    static const auto real = next<int (*)(int, const char*, int)>("unlinkat");
    if (strikes(settings().at > 0 && inFolder(fullPath(dirfd, path)), false)) ::_exit(kStopped);
    return real(dirfd, path, flags);
}

}  // extern "C"

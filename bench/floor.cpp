// The least work that a tavo-record command over many files could do, for scripts/bench-cli
// to time the command against: for each file, open it, take a shared lock, read its record
// and close it, and write as many bytes of output as the command wrote, in blocks of the same
// size. With "write", each file is opened for writing in that first pass (so that one that
// cannot be written is found before any is), and every record is then written back over its
// file as the commands write one: under an exclusive lock, the same bytes, one positioned
// write, flushed to the disk before the file is closed.
//
//   tavo-bench-floor read|write RECORD-SIZE OUTPUT-BYTES FILE...
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kBlock = 1 << 16;  // the block in which tavo-record writes its output

[[noreturn]] void fail(const char* what, const char* path) {
    std::fprintf(stderr, "tavo-bench-floor: %s %s: %s\n", what, path, std::strerror(errno));
    std::exit(1);
}

// An open-file-description lock over the whole file, as the commands take one.
void lock(int fd, short type, const char* path) {
    struct flock whole {};
    whole.l_type = type;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &whole) != 0) fail("lock", path);
}

void writeOut(const char* block, std::size_t n) {
    if (::write(STDOUT_FILENO, block, n) != static_cast<ssize_t>(n)) fail("write", "standard output");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || (std::strcmp(argv[1], "read") != 0 && std::strcmp(argv[1], "write") != 0)) {
        std::fprintf(stderr, "usage: tavo-bench-floor read|write RECORD-SIZE OUTPUT-BYTES FILE...\n");
        return 2;
    }
    const bool rewrite = std::strcmp(argv[1], "write") == 0;
    const std::size_t size = std::strtoul(argv[2], nullptr, 10);
    const std::size_t output = std::strtoul(argv[3], nullptr, 10);
    const int files = argc - 4;

    std::vector<unsigned char> records(size * static_cast<std::size_t>(files));
    static char block[kBlock];
    std::memset(block, 'x', sizeof block);
    std::size_t pending = 0, written = 0;
    for (int i = 0; i < files; ++i) {
        const char* path = argv[4 + i];
        const int fd = ::open(path, (rewrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
        if (fd < 0) fail("open", path);
        lock(fd, F_RDLCK, path);
        if (::pread(fd, records.data() + size * static_cast<std::size_t>(i), size, 0) !=
            static_cast<ssize_t>(size))
            fail("read", path);
        if (::close(fd) != 0) fail("close", path);
        // This file's share of the output, written whenever a block is full.
        const std::size_t due = output * static_cast<std::size_t>(i + 1) / static_cast<std::size_t>(files);
        pending += due - written;
        written = due;
        for (; pending >= kBlock; pending -= kBlock)
            writeOut(block, kBlock);
    }
    if (pending > 0) writeOut(block, pending);

    if (rewrite) {
        for (int i = 0; i < files; ++i) {
            const char* path = argv[4 + i];
            const int fd = ::open(path, O_RDWR | O_CLOEXEC);
            if (fd < 0) fail("open", path);
            lock(fd, F_WRLCK, path);
            if (::pwrite(fd, records.data() + size * static_cast<std::size_t>(i), size, 0) !=
                static_cast<ssize_t>(size))
                fail("write", path);
            if (::fdatasync(fd) != 0) fail("flush", path);
            if (::close(fd) != 0) fail("close", path);
        }
    }
    return 0;
}

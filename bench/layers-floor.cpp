// The least work that tavo-record layers and merge could do, for scripts/bench-layers to time
// them against: for each file of a list (the files that some mod has and the base's counterpart
// of each), open it, take a shared lock, read its record and close it. With "merge", it then
// creates as many new files in OUT as the merge wrote, each of the bytes of one file read, and
// flushes each to the disk before it closes it, as the merge writes its files.
//
//   tavo-bench-layers-floor layers RECORD-SIZE LIST
//   tavo-bench-layers-floor merge RECORD-SIZE LIST OUT COUNT
// LIST holds the names, each ended by a NUL byte.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what, const std::string& path) {
    std::fprintf(stderr, "tavo-bench-layers-floor: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    const bool merge = argc == 6 && std::strcmp(argv[1], "merge") == 0;
    if (!merge && !(argc == 4 && std::strcmp(argv[1], "layers") == 0)) {
        std::fprintf(stderr, "usage: tavo-bench-layers-floor layers|merge RECORD-SIZE LIST [OUT COUNT]\n");
        return 2;
    }
    const std::size_t size = std::strtoul(argv[2], nullptr, 10);
    std::ifstream list(argv[3], std::ios::binary);
    const std::string names((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());

    std::vector<unsigned char> records;
    std::size_t count = 0;
    for (std::size_t at = 0; at < names.size(); ++count) {
        const std::size_t end = names.find('\0', at);
        const std::string path = names.substr(at, end - at);
        at = end + 1;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) fail("open", path);
        struct flock whole {};
        whole.l_type = F_RDLCK;
        whole.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &whole) != 0) fail("lock", path);
        records.resize(records.size() + size);
        if (::pread(fd, records.data() + records.size() - size, size, 0) != static_cast<ssize_t>(size))
            fail("read", path);
        if (::close(fd) != 0) fail("close", path);
    }
    if (!merge) return 0;

    const std::string out = argv[4];
    const std::size_t written = std::strtoul(argv[5], nullptr, 10);
    if (::mkdir(out.c_str(), 0777) != 0 && errno != EEXIST) fail("mkdir", out);
    for (std::size_t i = 0; i < written; ++i) {
        const std::string path = out + "/" + std::to_string(i);
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) fail("create", path);
        if (::pwrite(fd, records.data() + size * (i % count), size, 0) != static_cast<ssize_t>(size))
            fail("write", path);
        if (::fdatasync(fd) != 0) fail("flush", path);
        if (::close(fd) != 0) fail("close", path);
    }
    return 0;
}

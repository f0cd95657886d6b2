// The file operations of the test build of tavo-record. TAVO_TEST_FAULT says what goes wrong:
//   changed      just before a data file is opened for writing, its byte 0 is flipped, as if
//                another program changed the file between the read pass and the write pass
//   no-progress  the first write call moves no byte
#include <cstdlib>
#include <string>

#include "cli/FileAccess.h"
#include "tests/support/FaultyFileOps.h"
#include "tests/support/TestFiles.h"

namespace tavo::cli {

void installTestFileOps() {
    static testing::FaultyFileOps ops;
    const char* fault = std::getenv("TAVO_TEST_FAULT");
    const std::string chosen = fault ? fault : "";
    if (chosen == "changed") {
        ops.beforeOpen = [](const std::string& path, FileOps::Access access) {
            if (access != FileOps::Access::ReadWrite) return;
            testing::Bytes bytes = testing::contents(path);
            if (bytes.empty()) return;
            bytes[0] ^= 0xff;
            testing::writeFile(path, bytes);
        };
    } else if (chosen == "no-progress") {
        ops.writes.push_back(testing::WriteStep::noProgress());
    }
    useFileOps(ops);
}

}  // namespace tavo::cli

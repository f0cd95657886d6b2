// The file operations of the test build of tavo-record. TAVO_TEST_FAULT says what goes wrong:
//   changed      just before a data file is looked at to be written, its byte 0 is flipped, as if
//                another program changed the file between the read pass and the write pass
//   no-progress  the first write call moves no byte
//   replaced     just before a data file is looked at to be written, another file with the same
//                bytes takes its name, as an editor that saves by renaming a new file does
//   linked-out:TARGET    just before a data file is looked at to be written, a link to TARGET
//                takes its name
//   second-changed       as changed, for the second file written only
//   second-flush-fails   the flush of the second file written, and every one after it, fails
//   read-only:NAME       the file named NAME cannot be opened for writing, as a read-only file
//                        cannot by an ordinary user
//   hold-at-write:FOLDER at its first write call, after the check of the file that it writes,
//                        the program makes the file FOLDER/held and waits until a file
//                        FOLDER/go stands (a minute at most), so that a test can run another
//                        program in between
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "cli/FileAccess.h"
#include "record/Journal.h"
#include "tests/support/FaultyFileOps.h"
#include "tests/support/TestFiles.h"

namespace tavo::cli {

FileOps& testFileOps() {
    static testing::FaultyFileOps ops;
    const char* fault = std::getenv("TAVO_TEST_FAULT");
    const std::string chosen = fault ? fault : "";
    // A writing command opens each file for writing in its read pass, to learn that it can
    // write the file, and looks at it a second time to write it: it looks at what its path
    // names now, to write through the handle that it kept open, or it opens the file again.
    // The faults strike at that second look, the write.
    const auto atWrites = [](std::function<void(const std::string& path, int write)> strike) {
        struct Looks {
            std::map<std::string, int> at;
            int writes = 0;
        };
        const auto looks = std::make_shared<Looks>();
        const auto look = [strike, looks](const std::string& path) {
            if (++looks->at[path] == 2) strike(path, ++looks->writes);
        };
        ops.beforeOpen = [look](const std::string& path, FileOps::Access access) {
            if (access == FileOps::Access::ReadWrite) look(path);
        };
        ops.beforeStatusAt = [look, looks](const std::string& path) {
            if (looks->at.contains(path)) look(path);
        };
    };
    const auto flipFirstByte = [](const std::string& path) {
        testing::Bytes bytes = testing::contents(path);
        if (bytes.empty()) return;
        bytes[0] ^= 0xff;
        testing::writeFile(path, bytes);
    };
    // The faults strike at data files, not at the journal of their batch.
    ops.unfaulted = [](const std::string& path) { return path.ends_with(kJournalName); };
    if (chosen == "changed") {
        atWrites([&](const std::string& path, int) { flipFirstByte(path); });
    } else if (chosen == "replaced") {
        atWrites([](const std::string& path, int) {
            testing::writeFile(path + ".new", testing::contents(path));
            std::filesystem::rename(testing::pathOf(path + ".new"), testing::pathOf(path));
        });
    } else if (chosen.starts_with("linked-out:")) {
        atWrites([target = chosen.substr(11)](const std::string& path, int) {
            std::filesystem::remove(testing::pathOf(path));
            std::filesystem::create_symlink(testing::pathOf(target), testing::pathOf(path));
        });
    } else if (chosen == "second-changed") {
        atWrites([&](const std::string& path, int write) {
            if (write == 2) flipFirstByte(path);
        });
    } else if (chosen == "second-flush-fails") {
        atWrites([](const std::string&, int write) {
            if (write == 2) ops.flushFailure = "Input/output error";
        });
    } else if (chosen.starts_with("read-only:")) {
        ops.beforeOpen = [name = chosen.substr(10)](const std::string& path, FileOps::Access access) {
            const bool writing = access == FileOps::Access::ReadWrite || access == FileOps::Access::CreateNew;
            const bool denied = writing && path.ends_with(name);
            ops.openFailure = denied ? std::optional<std::string>("Permission denied") : std::nullopt;
        };
    } else if (chosen == "no-progress") {
        ops.writes.push_back(testing::WriteStep::noProgress());
    } else if (chosen.starts_with("hold-at-write:")) {
        ops.beforeWrite = [folder = chosen.substr(14), held = false](const std::string&) mutable {
            if (std::exchange(held, true)) return;
            testing::writeFile(folder + "/held", {});
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (!std::filesystem::exists(testing::pathOf(folder + "/go")) &&
                   std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
    }
    return ops;
}

}  // namespace tavo::cli

// A folder swapped for a link that leads out while a command runs sends no write outside: the
// files are opened beneath the current folder by the system at each open, in the read pass and
// in the write pass, so no moment between a check and an open is left to a swap. A thread
// exchanges the folder of the files with a link to a folder beside the game folder, over and
// over, while set (its files given as sub/*), apply-table and import --lines write a few hundred
// files, both ways the program opens beneath a folder; not a byte outside may ever change.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/ToolRun.h"

#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

namespace tavo::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 300;
constexpr int kRounds = 30; // for each command, way of opening and way of swapping

std::string unitName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "U%03d.MONS", i);
    return name;
}

// Exchanges game/sub and game/swap (a link to ../outside) until told to stop: at once with
// renameat2's RENAME_EXCHANGE, or, as on a system without it, with plain renames, between
// which sub is for a while the link, or nothing.
class Swapper {
public:
    Swapper(const fs::path& game, bool exchange) : game_(game), exchange_(exchange) {
        thread_ = std::thread([this] { run(); });
    }
    ~Swapper() {
        stop_ = true;
        thread_.join();
        // Back as it was: sub the folder, swap the link.
        if (fs::is_symlink(game_ / "sub")) {
            fs::rename(game_ / "sub", game_ / "link");
            fs::rename(game_ / "swap", game_ / "sub");
            fs::rename(game_ / "link", game_ / "swap");
        }
    }
    Swapper(const Swapper&) = delete;
    Swapper& operator=(const Swapper&) = delete;

    static bool canExchange(const fs::path& game) {
        const std::string sub = (game / "sub").string(), swap = (game / "swap").string();
        if (::syscall(SYS_renameat2, AT_FDCWD, sub.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) != 0)
            return false;
        ::syscall(SYS_renameat2, AT_FDCWD, sub.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE);
        return true;
    }

private:
    void run() {
        const std::string sub = (game_ / "sub").string(), swap = (game_ / "swap").string();
        const std::string held = (game_ / "held").string();
        // Each swap there and back, then a pause of up to half a millisecond with sub the
        // folder, so that some files of a run are read and written between the swaps.
        for (int i = 0; !stop_; ++i) {
            if (exchange_) {
                ::syscall(SYS_renameat2, AT_FDCWD, sub.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE);
                ::syscall(SYS_renameat2, AT_FDCWD, sub.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE);
            } else {
                ::rename(sub.c_str(), held.c_str());   // no sub
                ::rename(swap.c_str(), sub.c_str());   // sub is the link
                ::rename(sub.c_str(), swap.c_str());   // no sub
                ::rename(held.c_str(), sub.c_str());   // sub is the folder again
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100 * (i % 6)));
        }
    }

    fs::path game_;
    bool exchange_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class CliSwappedFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        game_ = root_.path() / "game";
        fs::create_directories(game_ / "sub");
        fs::create_directories(root_.path() / "outside");
        for (int i = 0; i < kFiles; ++i) {
            writeFile(root_.pathTo("game/sub/" + unitName(i)), patched(randomBytes(576, 1000 + i), 360, {1}));
            writeFile(root_.pathTo("outside/" + unitName(i)), randomBytes(576, 2000 + i));
        }
        fs::create_directory_symlink("../outside", game_ / "swap");
        for (int i = 0; i < kFiles; ++i) outside_.push_back(contents(root_.pathTo("outside/" + unitName(i))));
    }

    // The commands of a round, each giving the files a Health of `health`.
    std::vector<std::vector<std::string>> commands(int health) const {
        std::vector<std::string> set = {"set", "mons", "Health=" + std::to_string(health), "--"};
        std::string table = "File,Health\n", stream;
        const std::string first = root_.pathTo("game/sub/" + unitName(0));
        std::string shown = runTool({"show", "--all", "--json", "mons", first}).out;
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "sub/" + unitName(i);
            set.push_back(name);
            table += name + "," + std::to_string(health) + "\n";
            stream += withFileNamed(shown, first, name);
        }
        writeFile(root_.pathTo("game/t.csv"), bytesOf(table));
        writeFile(root_.pathTo("game/s.jsonl"), bytesOf(stream));
        return {set, {"apply-table", "mons", "t.csv"}, {"import", "mons", "--lines", "s.jsonl"}};
    }

    void expectOutsideUnchanged() const {
        for (int i = 0; i < kFiles; ++i)
            ASSERT_EQ(contents(root_.pathTo("outside/" + unitName(i))), outside_[static_cast<std::size_t>(i)])
                << unitName(i) << " outside was written";
    }

    TempFolder root_;
    fs::path game_;
    std::vector<Bytes> outside_;
};

TEST_F(CliSwappedFolderTest, NoByteOutsideTheFolderEverChanges) {
    const RunIn inGame(game_.string());
    const bool exchanges = Swapper::canExchange(game_);
    int health = 2;
    for (const bool exchange : {true, false}) {
        if (exchange && !exchanges) continue;  // the file system cannot exchange two names
        for (const char* way : {"kernel", "components"}) {
            SCOPED_TRACE(std::string(exchange ? "exchanged" : "renamed") + ", opened by " + way);
            if (std::string(way) == "components")
                ::setenv("TAVO_OPEN_BENEATH", "components", 1);
            const std::vector<std::vector<std::string>> round = commands(health);
            {
                const Swapper swapper(game_, exchange);
                for (int r = 0; r < kRounds; ++r) {
                    for (std::vector<std::string> args : round) {
                        // Every round writes new values, so that each file is written if it can be.
                        if (args[0] == "set") args[2] = "Health=" + std::to_string(++health % 250);
                        const ToolResult run = runTool(args);
                        EXPECT_TRUE(run.status == 0 || run.status == 2 || run.status == 3)
                            << args[0] << ": " << run.status << "\n" << run.err;
                        expectOutsideUnchanged();
                    }
                }
            }
            ::unsetenv("TAVO_OPEN_BENEATH");
        }
    }
    // Without a swap, each command writes its files.
    const std::vector<std::vector<std::string>> last = commands(77);
    for (const std::vector<std::string>& args : last) {
        const ToolResult run = runTool(args);
        EXPECT_EQ(run.status, 0) << args[0] << ": " << run.err;
        if (args[0] != "import") {
            EXPECT_EQ(contents(root_.pathTo("game/sub/" + unitName(kFiles - 1)))[360], 77);
        }
    }
    expectOutsideUnchanged();
}

}  // namespace
}  // namespace tavo::testing
#endif

/*
 * Gives tests real files and known bytes to work on, and two bounded waits: one polls a file's
 * content, the other runs a call that may block. Paths travel as UTF-8 strings and pass through
 * pathOf wherever a file is opened, so a name means the same file on every system. A temporary
 * folder owns what is put into it, so its object must outlive every use of the paths it hands out.
 */
#include "tests/support/TestFiles.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <future>

#include "record/WindowsText.h"
#else
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#endif

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <thread>

namespace tavo::testing {

// The generator's sequence is fixed by the C++ standard, so a seed gives the same bytes on every
// platform. The cast keeps the low 8 bits of each number.
Bytes randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(gen());
    return out;
}

std::filesystem::path pathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A new folder of a random name: create_directory is false when the name is taken, and
// then another name is tried.
TempFolder::TempFolder() {
    std::random_device seed;
    std::mt19937_64 gen(seed());
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = "tavo-test-" + std::to_string(gen() % 1000000000000u);
        const std::filesystem::path candidate = base / name;
        if (std::filesystem::create_directory(candidate)) {
            // Set only after this object has made the folder, so the destructor removes nothing
            // that was there before.
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder() {
    // A destructor must not throw, so a folder that cannot be removed is left behind without a
    // word.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::pathTo(const std::string& name) const { return utf8Of(path_ / pathOf(name)); }

std::string TempFolder::file(const std::string& name, const Bytes& content) const {
    const std::string p = pathTo(name);
    writeFile(p, content);
    return p;
}

void writeFile(const std::string& path, const Bytes& content) {
    std::ofstream out(pathOf(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
}

// A file that cannot be opened gives no bytes, just as an empty one does, so becomes can poll a
// path before its file exists.
Bytes contents(const std::string& path) {
    std::ifstream in(pathOf(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool becomes(const std::string& path, const Bytes& expected, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
        if (contents(path) == expected) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // One look after the deadline counts a write that landed during the last sleep, and gives a
    // bound of zero its single look.
    return contents(path) == expected;
}

Bytes unitFileThatApplyKeeps() {
    Bytes b = randomBytes(576 + 40, 51);
    // Even offsets get 255 and odd ones 10 (136 is 255, 137 is 10), so both values occur.
    for (std::size_t i = 136; i <= 149; ++i) b[i] = i % 2 == 0 ? 255 : 10;
    b[191] = 204;
    b[251] = 0x92;
    return b;
}

std::string missingFileReason() {
#ifdef _WIN32
    return win32::reasonFor(ERROR_FILE_NOT_FOUND);
#else
    return "No such file or directory";
#endif
}

#ifdef _WIN32
// A thread that blocks for ever cannot be ended from outside; it is left behind, and the
// suite reports the failure.
bool finishesWithin(std::chrono::milliseconds bound, const std::function<bool()>& fn) {
    // The thread shares ownership of the task, which therefore survives when the wait runs out and
    // this function returns first.
    auto task = std::make_shared<std::packaged_task<bool()>>(fn);
    std::future<bool> result = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    return result.wait_for(bound) == std::future_status::ready && result.get();
}
#else
bool finishesWithin(std::chrono::milliseconds bound, const std::function<bool()>& fn) {
    const pid_t child = ::fork();
    // The child works on a copy of the memory: only its files and its exit code reach the parent.
    // _Exit runs no exit handlers and flushes no buffers, so output pending at the fork is not
    // written twice.
    if (child == 0) std::_Exit(fn() ? 0 : 1);
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        // The killed child is waited for as well, so that no zombie process stays behind.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child that a signal ended, as in a crash, counts as a failure too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

}  // namespace tavo::testing

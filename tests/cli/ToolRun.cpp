#include "tests/cli/ToolRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

extern char** environ;

namespace tavo::testing {
namespace {

ToolResult runProgram(const std::string& program, const std::vector<std::string>& args, char** environment,
                      const std::string& stdoutPath, const std::string& stdinPath) {
    const TempFolder capture;
    const std::string outPath = (capture.path() / "stdout").string();
    const std::string errPath = (capture.path() / "stderr").string();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string inPath = stdinPath.empty() ? "/dev/null" : stdinPath;
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    if (stdoutPath.empty())
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    else
        posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + program);

    int wstatus = 0;
    struct rusage usage {};
    while (::wait4(pid, &wstatus, 0, &usage) < 0) {
    }
    ToolResult result;
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    result.peakKiB = usage.ru_maxrss;
    const Bytes out = contents(outPath);
    const Bytes err = contents(errPath);
    result.out.assign(out.begin(), out.end());
    result.err.assign(err.begin(), err.end());
    return result;
}

}  // namespace

ToolResult runTool(const std::vector<std::string>& args, const std::string& stdoutPath,
                   const std::string& stdinPath) {
    return runProgram(TAVO_RECORD_EXE, args, environ, stdoutPath, stdinPath);
}

ToolResult runFaultyTool(const std::string& fault, const std::vector<std::string>& args) {
    std::vector<std::string> settings;
    for (char** e = environ; *e; ++e)
        if (!std::string(*e).starts_with("TAVO_TEST_FAULT=")) settings.emplace_back(*e);
    settings.push_back("TAVO_TEST_FAULT=" + fault);
    std::vector<char*> environment;
    for (std::string& s : settings)
        environment.push_back(s.data());
    environment.push_back(nullptr);
    return runProgram(TAVO_RECORD_FAULTY_EXE, args, environment.data(), "", "");
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes patched(Bytes bytes, std::size_t offset, const Bytes& patch) {
    std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    return bytes;
}

Snapshot snapshot(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("cannot look at " + path);
    return {contents(path), st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

std::string agedFile(const std::string& path) {
    namespace fs = std::filesystem;
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24));
    return path;
}

std::string hexOf(const Bytes& bytes, std::size_t offset, std::size_t n) {
    std::string out;
    char two[3];
    for (std::size_t i = offset; i < offset + n; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        out += two;
    }
    return out;
}

}  // namespace tavo::testing

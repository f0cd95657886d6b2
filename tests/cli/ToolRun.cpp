/*
 * Starts programs as child processes and gathers what they leave behind: exit status, printed text
 * and peak memory. A run has two halves: start() launches the program with its standard streams
 * pointed at files, and collect() waits for its end and reads the capture files back through
 * finish(). StartedTool owns the process between the halves, so a test can act while the program
 * runs; runProgram() does both in one go. The working folder comes from one string shared by the
 * whole process, which RunIn swaps and restores, and start() reads it at launch. The helpers at
 * the end build, split and compare texts and file contents.
 */
#include "tests/cli/ToolRun.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <psapi.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this; start() copies the child's environment from it.
extern char** environ;
#endif

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <utility>

namespace tavo::testing {
namespace {

// Call this only after the program has ended; before that the capture files may still be growing.
ToolResult finish(ToolResult result, const std::string& outPath, const std::string& errPath) {
    const Bytes out = contents(outPath);
    const Bytes err = contents(errPath);
    result.out.assign(out.begin(), out.end());
    result.err.assign(err.begin(), err.end());
    return result;
}

}  // namespace

// The capture outlives the program, which writes into it.
struct StartedTool::Process {
    // Must stay the first member: members are initialised in order of declaration, and both paths
    // below are built from it.
    TempFolder capture;
    std::string outPath = (capture.path() / "stdout").string();
    std::string errPath = (capture.path() / "stderr").string();
#ifdef _WIN32
    // Open from start() until collect() closes it; kill() needs it in between.
    HANDLE handle = nullptr;
#else
    // The system keeps an ended child's number taken until collect() waits for it, so kill()
    // cannot hit some other process before then.
    pid_t pid = 0;
#endif
};

namespace {

#ifdef _WIN32
// One argument as the C runtime's command-line parser reads it back: in double quotes, a
// run of backslashes doubled where a quote follows it.
void appendQuoted(std::wstring& line, const std::wstring& arg) {
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, n backslashes become 2n + 1: the doubled run, then one that escapes the
        // quote. So a\"b is written as a\\\"b, while the backslash in C:\dir stays single.
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

// UTF-16 for the command line. Bytes that are not UTF-8 cannot reach a Windows program as
// such; they arrive as U+FFFD, as Windows itself converts them.
std::wstring wide(const std::string& utf8) {
    // MultiByteToWideChar treats a length of zero as an error, so empty text is answered here.
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    // With no buffer the call only returns the number of UTF-16 units needed. The length is passed
    // explicitly, so no terminating NUL is counted.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), n);
    return out;
}

// A handle that the started program inherits; closed when this goes.
class InheritedHandle {
public:
    InheritedHandle(const std::string& path, DWORD access, DWORD disposition) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        handle_ = ::CreateFileW(wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Throwing from the constructor means the destructor does not run, so the invalid handle
        // is never passed to CloseHandle.
        if (handle_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
    }
    ~InheritedHandle() { ::CloseHandle(handle_); }
    InheritedHandle(const InheritedHandle&) = delete;
    InheritedHandle& operator=(const InheritedHandle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// The environment of this process, with `setting` ("NAME=value") in place of its own
// NAME when it is not empty, as CreateProcessW takes it: each entry ends with a NUL, and an
// empty entry ends the block.
std::wstring environmentWith(const std::string& setting) {
    const std::wstring wanted = wide(setting);
    // Keeps the equals sign, so that A=1 replaces A=2 but not AB=2. For an empty setting find()
    // gives npos, npos + 1 wraps to 0 and the name is empty; every entry starts with that, hence
    // the separate test for empty below.
    const std::wstring name = wanted.substr(0, wanted.find(L'=') + 1);
    std::wstring block;
    wchar_t* const strings = ::GetEnvironmentStringsW();
    for (const wchar_t* e = strings; *e; e += std::wcslen(e) + 1) {
        const std::wstring entry = e;
        if (wanted.empty() || !entry.starts_with(name)) block.append(entry).push_back(L'\0');
    }
    ::FreeEnvironmentStringsW(strings);
    if (!wanted.empty()) block.append(wanted).push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

// The program's own copies of the standard handles stay open in it when this returns.
std::unique_ptr<StartedTool::Process> start(const std::string& program, const std::vector<std::string>& args,
                                            const std::string& setting, const std::string& stdoutPath,
                                            const std::string& stdinPath) {
    auto launched = std::make_unique<StartedTool::Process>();
    const std::string& outPath = launched->outPath;
    const std::string& errPath = launched->errPath;
    {
        const InheritedHandle in(stdinPath.empty() ? "NUL" : stdinPath, GENERIC_READ, OPEN_EXISTING);
        // A file named by the caller must exist already and is not emptied first; only the capture
        // file is created afresh.
        const InheritedHandle out(stdoutPath.empty() ? outPath : stdoutPath, GENERIC_WRITE,
                                  stdoutPath.empty() ? CREATE_ALWAYS : OPEN_EXISTING);
        const InheritedHandle err(errPath, GENERIC_WRITE, CREATE_ALWAYS);

        std::wstring line;
        appendQuoted(line, wide(program));
        for (const std::string& arg : args) {
            line += L' ';
            appendQuoted(line, wide(arg));
        }
        std::wstring environment = environmentWith(setting);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in.get();
        startup.hStdOutput = out.get();
        startup.hStdError = err.get();
        PROCESS_INFORMATION process{};
        // Wine, with many tests starting programs at once, now and then fails to start one
        // that starts the next moment: a few tries before giving up.
        bool started = false;
        // Five tries with 200 ms between them, so at most 800 ms are slept before the failure is
        // reported.
        for (int attempt = 0; attempt < 5 && !started; ++attempt) {
            if (attempt > 0) ::Sleep(200);
            // CreateProcessW may write into the command line it is given, so it gets the string's
            // own buffer and not a constant.
            started = ::CreateProcessW(wide(program).c_str(), line.data(), nullptr, nullptr, TRUE,
                                       CREATE_UNICODE_ENVIRONMENT, environment.data(),
                                       wide(RunIn::folder()).c_str(), &startup, &process);
        }
        if (!started) throw std::runtime_error("cannot start " + program);
        ::CloseHandle(process.hThread);
        // From here the Process owns the handle. The three file handles close at the end of this
        // block; the child has inherited its own.
        launched->handle = process.hProcess;
    }
    return launched;
}

ToolResult collect(StartedTool::Process& started) {
    ToolResult result;
    ::WaitForSingleObject(started.handle, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(started.handle, &code);
    PROCESS_MEMORY_COUNTERS memory{};
    // The figure can still be read after the program has ended, as long as its handle is open. It
    // comes in bytes; if the call fails, peakKiB stays 0.
    if (::GetProcessMemoryInfo(started.handle, &memory, sizeof memory))
        result.peakKiB = static_cast<long>(memory.PeakWorkingSetSize / 1024);
    ::CloseHandle(started.handle);
    result.status = static_cast<int>(code);
    return finish(result, started.outPath, started.errPath);
}
#else
std::unique_ptr<StartedTool::Process> start(const std::string& program, const std::vector<std::string>& args,
                                            const std::string& setting, const std::string& stdoutPath,
                                            const std::string& stdinPath) {
    auto launched = std::make_unique<StartedTool::Process>();
    const std::string& outPath = launched->outPath;
    const std::string& errPath = launched->errPath;

    // This process's environment, with `setting` ("NAME=value") in place of its own NAME.
    const std::string name = setting.substr(0, setting.find('=') + 1);
    std::vector<std::string> settings;
    for (char** e = environ; *e; ++e)
        if (setting.empty() || !std::string(*e).starts_with(name)) settings.emplace_back(*e);
    if (!setting.empty()) settings.push_back(setting);
    // Pointers are taken only once the list of strings is complete: a later push_back could move
    // the strings and leave these dangling.
    std::vector<char*> environment;
    for (std::string& s : settings)
        environment.push_back(s.data());
    environment.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string inPath = stdinPath.empty() ? "/dev/null" : stdinPath;
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    // Without O_CREAT and O_TRUNC, a file named by the caller has to exist and keeps its old
    // contents until the program writes over them.
    if (stdoutPath.empty())
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    else
        posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The actions run in the child in the order added. Changing folder last lets relative paths
    // for the streams count from this process's folder, not from the one the program runs in.
    posix_spawn_file_actions_addchdir_np(&actions, RunIn::folder().c_str());

    // The first word is the program itself, as argv[0] is by convention. As above, pointers are
    // taken only when the list is complete.
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    const int spawned =
        posix_spawn(&launched->pid, program.c_str(), &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, with 0 for success. The actions are destroyed
    // before this, so the throw leaks nothing of them.
    if (spawned != 0) throw std::runtime_error("cannot start " + program);
    return launched;
}

ToolResult collect(StartedTool::Process& started) {
    int wstatus = 0;
    struct rusage usage {};
    // A signal handled during the wait makes wait4 fail with EINTR; the wait then begins again.
    while (::wait4(started.pid, &wstatus, 0, &usage) < 0) {
    }
    ToolResult result;
    // After kill() this gives -1, since the program died of a signal; on Windows the same call
    // gives status 137.
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    // Linux counts this in KiB already, so nothing is converted.
    result.peakKiB = usage.ru_maxrss;
    return finish(result, started.outPath, started.errPath);
}
#endif

ToolResult runProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& setting, const std::string& stdoutPath,
                      const std::string& stdinPath) {
    // wait() empties the temporary StartedTool, so its destructor finds nothing left to wait for.
    return StartedTool(start(program, args, setting, stdoutPath, stdinPath)).wait();
}

}  // namespace

StartedTool::StartedTool(std::unique_ptr<Process> process) : process_(std::move(process)) {}
// Defaulted here, where Process is complete, because unique_ptr must be able to delete it. The
// object moved from is left empty and its destructor does nothing.
StartedTool::StartedTool(StartedTool&&) noexcept = default;
StartedTool::~StartedTool() {
    if (!process_) return;
    try {
        // Blocks until the program ends, so a test must let go of a held program before this runs.
        // An exception leaving a destructor would end the whole test program, hence the catch.
        wait();
    } catch (const std::exception&) {  // what it printed is of no use to anyone now
    }
}

// Only ends the program; process_ stays set, so wait() or the destructor still has to collect it.
void StartedTool::kill() {
    if (!process_) throw std::logic_error("the program was waited for already");
#ifdef _WIN32
    ::TerminateProcess(process_->handle, 137);
#else
    ::kill(process_->pid, SIGKILL);
#endif
}

ToolResult StartedTool::wait() {
    if (!process_) throw std::logic_error("the program was waited for already");
    // Taken out first, so that a second wait() throws and the destructor does not wait again, even
    // if collect() fails. The capture goes with this local, after its files have been read into
    // the result.
    const std::unique_ptr<Process> process = std::move(process_);
    return collect(*process);
}

namespace {

// Each test program works in a temporary folder of its own: TMPDIR (TMP and TEMP on Windows)
// points into it, so that its test folders and the folder the tool runs in lie there. Tests
// run at once then never share the folder that a writing command locks and keeps its journal
// in.
class OwnTemporaryFolder : public ::testing::Environment {
public:
    void SetUp() override {
#ifdef _WIN32
        const auto id = static_cast<unsigned long>(::GetCurrentProcessId());
#else
        const auto id = static_cast<unsigned long>(::getpid());
#endif
        // Asked for before the variables change below, so the new folder lies inside the original
        // one. The process id keeps test programs running at the same time apart.
        folder_ = std::filesystem::temp_directory_path() / ("tavo-run-" + std::to_string(id));
        std::filesystem::create_directories(folder_);
#ifdef _WIN32
        ::SetEnvironmentVariableW(L"TMP", folder_.c_str());
        ::SetEnvironmentVariableW(L"TEMP", folder_.c_str());
#else
        ::setenv("TMPDIR", folder_.c_str(), 1);
#endif
    }
    void TearDown() override {
        // With an error code passed, a folder that cannot be removed does not throw and fail the
        // run.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

private:
    std::filesystem::path folder_;
};
// The variable exists only so that the call runs during static initialisation, before the tests
// start. GoogleTest takes ownership of the object and deletes it.
[[maybe_unused]] ::testing::Environment* const ownTemporaryFolder =
    ::testing::AddGlobalTestEnvironment(new OwnTemporaryFolder);

std::string& currentRunFolder() {
    // Set at the first call and kept from then on. That call must come after SetUp() has changed
    // the variables, or programs would run in the shared folder. There is one string for all
    // threads, with no lock.
    static std::string folder = std::filesystem::temp_directory_path().string();
    return folder;
}

}  // namespace

// Scopes may nest, each restoring what it found, so they must end in the reverse order. A program
// already started keeps its folder when the scope ends.
RunIn::RunIn(std::string folder) : before_(std::exchange(currentRunFolder(), std::move(folder))) {}
RunIn::~RunIn() { currentRunFolder() = before_; }
const std::string& RunIn::folder() { return currentRunFolder(); }

ToolResult runTool(const std::vector<std::string>& args, const std::string& stdoutPath,
                   const std::string& stdinPath) {
    return runProgram(TAVO_RECORD_EXE, args, "", stdoutPath, stdinPath);
}

ToolResult runFaultyTool(const std::string& fault, const std::vector<std::string>& args) {
    // The fault travels in the environment, so the arguments stay just what the test gave.
    return runProgram(TAVO_RECORD_FAULTY_EXE, args, "TAVO_TEST_FAULT=" + fault, "", "");
}

ToolResult runEditorApply(const std::vector<std::string>& args) {
    return runProgram(TAVO_EDITOR_APPLY_EXE, args, "", "", "");
}

StartedTool startTool(const std::vector<std::string>& args) {
    return StartedTool(start(TAVO_RECORD_EXE, args, "", "", ""));
}

StartedTool startFaultyTool(const std::string& fault, const std::vector<std::string>& args) {
    return StartedTool(start(TAVO_RECORD_FAULTY_EXE, args, "TAVO_TEST_FAULT=" + fault, "", ""));
}

// A final newline adds no empty line, but empty lines within are kept: "a\n\nb\n" gives a, an
// empty line and b. Empty text gives no lines at all.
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

std::vector<std::string> cellsOfRow(std::string row) {
    if (row.ends_with('\r')) row.pop_back();
    // Starts with one cell, so an empty row yields one empty cell and back() is valid from the
    // first character.
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (const char c : row) {
        // A doubled quote inside a quoted cell flips this twice and changes nothing, so a,"b"",c"
        // splits into a and "b"",c".
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted)
            cells.emplace_back();
        else
            cells.back() += c;
    }
    return cells;
}

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The patch must fit: offset plus its size may not pass the end, since nothing grows or is checked
// here. The caller's bytes stay as they were, as this works on a copy.
Bytes patched(Bytes bytes, std::size_t offset, const Bytes& patch) {
    std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    return bytes;
}

Snapshot snapshot(const std::string& path) {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(pathOf(path), error);
    if (error) throw std::runtime_error("cannot look at " + path);
    // Counted from the file clock's own epoch, which need not be 1970, so the two numbers serve
    // for comparing snapshots, not as a date. 1,500,000,000 ns becomes 1 s and 500,000,000 ns.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
    return {contents(path), ns / 1'000'000'000, ns % 1'000'000'000};
}

std::string agedFile(const std::string& path) {
    namespace fs = std::filesystem;
    fs::last_write_time(pathOf(path), fs::file_time_type::clock::now() - std::chrono::hours(24));
    return path;
}

std::string withFileNamed(std::string json, const std::string& from, const std::string& to) {
    // The dumped name includes its quotes, so it matches a whole JSON string and not part of a
    // longer path. Only the first match is replaced; a missing one throws, so that no test goes on
    // with unchanged text.
    const std::string was = nlohmann::json(from).dump();
    const std::size_t at = json.find(was);
    if (at == std::string::npos) throw std::runtime_error("no " + was + " in " + json);
    return json.replace(at, was.size(), nlohmann::json(to).dump());
}

std::string hexOf(const Bytes& bytes, std::size_t offset, std::size_t n) {
    std::string out;
    // Two digits and the NUL that snprintf adds. Bytes 0a and ff give 0aff; without the padding
    // the first would shrink to one digit. The range must lie within the bytes, as the index is
    // not checked.
    char two[3];
    for (std::size_t i = offset; i < offset + n; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        out += two;
    }
    return out;
}

}  // namespace tavo::testing

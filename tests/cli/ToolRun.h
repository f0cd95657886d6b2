// Runs the built tavo-record with arguments and collects what it printed and its status,
// plus small helpers to build expected file contents from byte offsets.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/TestFiles.h"

namespace tavo::testing {

// The three kinds as tavo-record names them, with the size of their records.
struct Kind {
    std::string name;
    std::size_t size;
};
inline const Kind kKinds[] = {{"mons", 576}, {"proj", 256}, {"prgr", 576}};

struct ToolResult {
    int status = -1;  // the exit status, -1 when the program died of a signal
    std::string out;
    std::string err;
    long peakKiB = 0;  // the most memory the program held at once, in KiB
};

// The folder the program runs in: the system's folder of temporary files, which holds every
// TempFolder, unless a test names another for the runs within its scope.
class RunIn {
public:
    explicit RunIn(std::string folder);
    ~RunIn();
    RunIn(const RunIn&) = delete;
    RunIn& operator=(const RunIn&) = delete;

    static const std::string& folder();

private:
    std::string before_;
};

// Runs the program with these arguments in RunIn::folder(). `stdoutPath`, if given, receives standard output
// instead of the capture file; standard input reads `stdinPath`, or nothing when none is given.
ToolResult runTool(const std::vector<std::string>& args, const std::string& stdoutPath = "",
                   const std::string& stdinPath = "");

// Runs the test build of the program, whose file operations go wrong as `fault` says
// ("changed", "no-progress"; see FaultyTool.cpp).
ToolResult runFaultyTool(const std::string& fault, const std::vector<std::string>& args);

// Runs tavo-editor-apply (EditorApplyTool.cpp), an editor's Apply as a program of its own.
ToolResult runEditorApply(const std::vector<std::string>& args);

// A program started by startTool or startFaultyTool, running beside the test until wait()
// collects what runTool gives. One that goes without being waited for is waited for then.
class StartedTool {
public:
    struct Process;  // the system's handle on the program, and the capture of what it prints

    explicit StartedTool(std::unique_ptr<Process> process);
    StartedTool(StartedTool&&) noexcept;
    StartedTool& operator=(StartedTool&&) = delete;
    ~StartedTool();

    ToolResult wait();
    // Ends the program at once, as SIGKILL does (TerminateProcess on Windows); wait() then
    // collects what it left.
    void kill();

private:
    std::unique_ptr<Process> process_;
};

// As runTool and runFaultyTool, but they return once the program has started, so that a test
// can run several at once.
StartedTool startTool(const std::vector<std::string>& args);
StartedTool startFaultyTool(const std::string& fault, const std::vector<std::string>& args);

// The lines of a text, without their line ends.
std::vector<std::string> linesOf(const std::string& text);

// The cells of a CSV row as written, quotes kept, split at the commas outside quotes; a
// carriage return at its end is no part of the last cell.
std::vector<std::string> cellsOfRow(std::string row);

// The bytes of a text, one a character.
Bytes bytesOf(std::string_view text);

// `bytes` with `patch` written from `offset` on.
Bytes patched(Bytes bytes, std::size_t offset, const Bytes& patch);

// A file's bytes and its modification time, to tell that nothing wrote to it.
struct Snapshot {
    Bytes bytes;
    std::int64_t seconds = 0, nanoseconds = 0;
    bool operator==(const Snapshot&) const = default;
};
Snapshot snapshot(const std::string& path);

// Sets the modification time of a file a day back, so that any write to it shows; the path.
std::string agedFile(const std::string& path);

// A JSON text (a line of show --json) with the file name `from` replaced by `to`; both as
// JSON writes them, quoted and with their escapes (a Windows path has some).
std::string withFileNamed(std::string json, const std::string& from, const std::string& to);

// Bytes offset to offset + n - 1 as lower-case hexadecimal, two digits a byte.
std::string hexOf(const Bytes& bytes, std::size_t offset, std::size_t n);

}  // namespace tavo::testing

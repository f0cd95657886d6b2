// Small helpers for tests that work on real files: a temporary folder that removes itself,
// files with given bytes, and random records made from a fixed seed.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tavo::testing {

using Bytes = std::vector<std::uint8_t>;

Bytes randomBytes(std::size_t n, unsigned seed);

// Paths as the program takes them, in UTF-8, to and from the library's path type (whose
// narrow form on Windows is the ANSI code page, not UTF-8).
std::filesystem::path pathOf(const std::string& utf8);
std::string utf8Of(const std::filesystem::path& path);

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path, in UTF-8, of `name` (UTF-8) in the folder.
    std::string pathTo(const std::string& name) const;
    // Writes a file of these bytes into the folder and returns its path.
    std::string file(const std::string& name, const Bytes& content) const;

private:
    std::filesystem::path path_;
};

Bytes contents(const std::string& path);
// Whether the file comes to hold exactly these bytes within the bound (another process
// writes it), looked at every 50 ms.
bool becomes(const std::string& path, const Bytes& expected, std::chrono::milliseconds bound);

// A unit file whose every byte comes back from an Apply without edits: passability bytes 10
// or 255, Healed 204, the target selection 0x92; a tail of 40 bytes behind the record.
Bytes unitFileThatApplyKeeps();

// The system's reason for a path at which nothing stands, as file messages give it.
std::string missingFileReason();
// Replaces the whole content of the file at the path.
void writeFile(const std::string& path, const Bytes& content);

// Runs fn in a child process (on Windows, in a thread of its own) and tells whether it
// finished within the bound and returned true, so that a call that blocks shows up as a
// failure instead of hanging the suite.
bool finishesWithin(std::chrono::milliseconds bound, const std::function<bool()>& fn);

}  // namespace tavo::testing

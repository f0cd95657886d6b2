// tavo-record's start on Windows: the arguments arrive in UTF-16 and are converted once to
// the UTF-8 that the rest of the program uses (a word that no UTF-8 can spell is refused
// there, before any command runs); the standard streams pass bytes unchanged (no CR added
// before LF, so output is the same as on Linux) and the console shows UTF-8.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/Platform.h"
#include "cli/Report.h"
#include "record/Utf8.h"
#include "record/WindowsText.h"

namespace tavo::cli {
namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }
bool hasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

std::wstring upper(std::wstring text) {
    if (!text.empty()) ::CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

bool isHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// `*` matches any run of characters, `?` one character (a surrogate pair is one).
bool matches(const std::wstring& pattern, const std::wstring& name) {
    std::size_t p = 0, n = 0;
    std::size_t starP = std::wstring::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == L'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == name[n])) {
            const bool pair = pattern[p] == L'?' && isHighSurrogate(name[n]) && n + 1 < name.size();
            ++p;
            n += pair ? 2 : 1;
        } else if (starP != std::wstring::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    return p == pattern.size();
}

// The paths that match one pattern, as the user spelt every part without wildcards.
std::vector<std::string> expand(const std::string& pattern) {
    std::vector<std::string> found{""};  // the paths matched so far, each with its separator
    std::size_t start = 0;
    while (start <= pattern.size() && !found.empty()) {
        std::size_t end = start;
        while (end < pattern.size() && !isSeparator(pattern[end])) ++end;
        const std::string part = pattern.substr(start, end - start);
        const bool last = end >= pattern.size();
        const std::string separator = last ? "" : pattern.substr(end, 1);
        std::vector<std::string> next;
        if (!hasWildcard(part)) {
            for (const std::string& prefix : found)
                next.push_back(prefix + part + separator);
        } else {
            std::wstring wanted;
            if (!win32::toUtf16(part, wanted)) return {};
            wanted = upper(std::move(wanted));
            for (const std::string& prefix : found) {
                const auto folder = pathFromUtf8(prefix.empty() ? "." : prefix);
                if (!folder) continue;  // a text that is no UTF-8 names no folder
                std::error_code ec;
                for (std::filesystem::directory_iterator it(*folder, ec), done; !ec && it != done;
                     it.increment(ec)) {
                    if (!last && !it->is_directory(ec)) continue;
                    // A name with an unpaired surrogate has no UTF-8 to be passed on in.
                    const std::optional<std::string> name = utf8FromPath(it->path().filename());
                    if (name && matches(wanted, upper(it->path().filename().wstring())))
                        next.push_back(prefix + *name + separator);
                }
            }
        }
        found = std::move(next);
        start = end + 1;
    }
    // Parts after the last wildcard were taken as written; keep what is really there.
    std::erase_if(found, [](const std::string& path) {
        const std::optional<std::filesystem::path> native = pathFromUtf8(path);
        std::error_code ec;
        return !native || !std::filesystem::exists(std::filesystem::symlink_status(*native, ec));
    });
    std::sort(found.begin(), found.end());
    return found;
}

// The console's output code page while the program runs, put back as it was at the end
// (the console outlives the program).
class Utf8Console {
public:
    Utf8Console() : saved_(::GetConsoleOutputCP()) {
        if (saved_ != 0) ::SetConsoleOutputCP(CP_UTF8);
    }
    ~Utf8Console() {
        if (saved_ != 0) ::SetConsoleOutputCP(saved_);
    }
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
    UINT saved_;
};

}  // namespace

std::vector<std::string> expandFilePatterns(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& name : names) {
        std::vector<std::string> paths = hasWildcard(name) ? expand(name) : std::vector<std::string>{};
        if (paths.empty())
            out.push_back(name);
        else
            out.insert(out.end(), paths.begin(), paths.end());
    }
    return out;
}

}  // namespace tavo::cli

int wmain(int argc, wchar_t** argv) {
    const tavo::cli::Utf8Console console;
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);

    std::optional<std::vector<std::string>> args =
        tavo::win32::argumentsInUtf8({argv, static_cast<std::size_t>(argc)});
    if (!args) {
        std::fprintf(stderr, "tavo-record: %s.\n", tavo::win32::kArgumentNotUnicode);
        return tavo::cli::kBadInput;
    }
    std::vector<char*> pointers;
    for (std::string& arg : *args)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    return tavoRecordMain(argc, pointers.data());
}

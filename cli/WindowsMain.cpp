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
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/Platform.h"
#include "cli/Report.h"
#include "record/FileNames.h"
#include "record/Notation.h"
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

// `*` matches any run of characters, `?` one character (a surrogate pair is one); both in
// upper case. A name that begins with a dot is matched only by a pattern that begins with one.
bool matches(const std::wstring& pattern, const std::wstring& name) {
    if (name.starts_with(L'.') && !pattern.starts_with(L'.')) return false;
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

struct Entry {
    std::wstring name;
    bool folder = false;
};

// What a folder holds, without "." and ".."; nothing when it cannot be listed. The folder's
// UTF-16 path as the user spelt it, empty for the current folder; listed in its long form
// when it is deep, so that the folder listed is always the one named.
std::vector<Entry> listFolder(const std::wstring& folder) {
    std::wstring search = win32::longPathForm(folder.empty() ? L"." : folder);
    if (search.back() != L'\\' && search.back() != L'/' && search.back() != L':') search += L'\\';
    search += L'*';
    WIN32_FIND_DATAW data;
    const HANDLE find = ::FindFirstFileExW(search.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH);
    std::vector<Entry> entries;
    if (find == INVALID_HANDLE_VALUE) return entries;
    do {
        const std::wstring_view name = data.cFileName;
        if (name != L"." && name != L"..")
            entries.push_back({std::wstring(name), (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return entries;
}

// A path matched so far: as the program's text, and in UTF-16 as the system has it.
struct Found {
    std::string text;
    std::wstring wide;
};

// Where a pattern starts that no part of it matches: the \\?\ or \\.\ of a namespace, or a
// drive without a folder after it (C:*.MONS).
std::size_t literalStart(const std::string& pattern) {
    if (pattern.starts_with("\\\\?\\") || pattern.starts_with("\\\\.\\")) return 4;
    if (pattern.size() > 2 && pattern[1] == ':' && !isSeparator(pattern[2])) return 2;
    return 0;
}

// The paths that match one pattern, as the user spelt every part without wildcards.
std::vector<std::string> expand(const std::string& pattern) {
    std::size_t start = literalStart(pattern);
    std::vector<Found> found(1);  // the paths matched so far, each with its separator
    if (start > 0 && !win32::toUtf16(pattern.substr(0, start), found[0].wide)) return {};
    found[0].text = pattern.substr(0, start);
    while (start <= pattern.size() && !found.empty()) {
        std::size_t end = start;
        while (end < pattern.size() && !isSeparator(pattern[end])) ++end;
        const std::string part = pattern.substr(start, end - start);
        const bool last = end >= pattern.size();
        const std::string separator = last ? "" : pattern.substr(end, 1);
        const std::wstring wideSeparator(separator.begin(), separator.end());
        std::wstring wanted;
        if (!win32::toUtf16(part, wanted)) return {};
        std::vector<Found> next;
        if (!hasWildcard(part)) {
            for (Found& prefix : found)
                next.push_back({prefix.text + part + separator, prefix.wide + wanted + wideSeparator});
        } else {
            wanted = upper(std::move(wanted));
            for (const Found& prefix : found) {
                std::vector<Entry> entries = listFolder(prefix.wide);
                std::erase_if(entries, [&](const Entry& e) { return (!last && !e.folder) || !matches(wanted, upper(e.name)); });
                std::vector<std::pair<std::string, const Entry*>> named;
                for (const Entry& e : entries)
                    named.emplace_back(utf8KeepingLoneSurrogates(std::u16string(e.name.begin(), e.name.end())), &e);
                std::sort(named.begin(), named.end(),
                          [](const auto& a, const auto& b) { return fileNameBefore(a.first, b.first); });
                for (const auto& [name, e] : named)
                    next.push_back({prefix.text + name + separator, prefix.wide + e->name + wideSeparator});
            }
        }
        found = std::move(next);
        start = end + 1;
    }
    // Parts after the last wildcard were taken as written; keep what is really there.
    std::vector<std::string> paths;
    for (const Found& path : found)
        if (::GetFileAttributesW(win32::longPathForm(path.wide).c_str()) != INVALID_FILE_ATTRIBUTES)
            paths.push_back(path.text);
    return paths;
}

// The console's output code page while the program runs, put back as it was at the end
// (the console outlives the program), also when the program ends by exit().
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
    static const tavo::cli::Utf8Console console;
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);

    std::optional<std::vector<std::string>> args =
        tavo::win32::argumentsInUtf8({argv, static_cast<std::size_t>(argc)});
    if (!args) {
        // The word is named as a message shows a name that is no UTF-8, and nothing is done.
        for (int i = 0; i < argc; ++i) {
            const std::wstring_view word = argv[i];
            if (tavo::win32::toUtf8(word)) continue;
            const std::string text = tavo::utf8KeepingLoneSurrogates(std::u16string(word.begin(), word.end()));
            std::fprintf(stderr, "tavo-record: Cannot take the argument %s: %s.\n", tavo::inQuotes(text).c_str(),
                         tavo::win32::notUtf8Reason(text).c_str());
            break;
        }
        return tavo::cli::kBadInput;
    }
    std::vector<char*> pointers;
    for (std::string& arg : *args)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    return tavoRecordMain(argc, pointers.data());
}

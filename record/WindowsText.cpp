#include "record/WindowsText.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>

#include "record/FileNames.h"
#include "record/Utf8.h"

namespace tavo::win32 {
namespace {

// The start of a path in the namespaces that Windows passes on without reading it: the
// \\?\ start names a file exactly as spelt, \\.\ a device, \??\ either.
bool namesExactly(std::string_view path) {
    return path.starts_with("\\\\?\\") || path.starts_with("\\\\.\\") || path.starts_with("\\??\\");
}
bool namesExactly(std::wstring_view path) {
    return path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\") || path.starts_with(L"\\??\\");
}

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The devices, by the name that Windows keeps for them.
struct Device {
    const char* name;
    const char* what;
};
constexpr Device kDevices[] = {
    {"CON", "the console"},         {"CONIN$", "the console's input"}, {"CONOUT$", "the console's output"},
    {"PRN", "the printer"},         {"AUX", "the auxiliary device"},   {"NUL", "the null device"},
};

}  // namespace

// wchar_t is UTF-16 on Windows: the units are copied one by one to and from char16_t.
bool toUtf16(std::string_view text, std::wstring& out) {
    const std::optional<std::u16string> wide = utf16FromUtf8(text);
    if (!wide) return false;
    out.assign(wide->begin(), wide->end());
    return true;
}

std::optional<std::string> toUtf8(std::wstring_view text) {
    return utf8FromUtf16(std::u16string(text.begin(), text.end()));
}

std::optional<std::vector<std::string>> argumentsInUtf8(std::span<wchar_t* const> words) {
    std::vector<std::string> out;
    out.reserve(words.size());
    for (const wchar_t* word : words) {
        std::optional<std::string> utf8 = toUtf8(word);
        if (!utf8) return std::nullopt;
        out.push_back(std::move(*utf8));
    }
    return out;
}

std::string notUtf8Reason(std::string_view path) {
    const std::optional<char16_t> lone = loneSurrogateIn(path);
    if (!lone) return kNotUtf8;
    char unit[8];
    std::snprintf(unit, sizeof unit, "%04X", static_cast<unsigned>(*lone));
    char bytes[16];
    std::snprintf(bytes, sizeof bytes, "\\x%02X\\x%02X\\x%02X", 0xE0u | (*lone >> 12), 0x80u | ((*lone >> 6) & 0x3F),
                  0x80u | (*lone & 0x3F));
    return std::string("the name holds an unpaired surrogate, U+") + unit + " (shown as " + bytes +
           "), which Windows allows in a name but no UTF-8 text can spell: give the file another name";
}

bool holdsWildcard(std::string_view path) {
    if (namesExactly(path)) path.remove_prefix(4);
    return path.find_first_of("*?") != std::string_view::npos;
}

std::optional<std::string> reservedDeviceName(std::string_view path) {
    if (namesExactly(path)) return std::nullopt;
    path = nameAsOpened(path);
    std::string_view name = path.substr(path.find_last_of("/\\") + 1);
    if (name.size() >= 2 && name[1] == ':' && name.size() == path.size()) name.remove_prefix(2);  // C:NUL
    // Windows reads the name only up to its extension or a colon, and without the spaces
    // before them.
    name = name.substr(0, name.find_first_of(".:"));
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    std::string upper;
    for (const char c : name) upper += upperAscii(c);
    std::string device, what;
    for (const Device& d : kDevices)
        if (upper == d.name) device = d.name, what = d.what;
    // COM1 to COM9 and LPT1 to LPT9, and with the superscript digits 1, 2 and 3 as well.
    const bool port = upper.starts_with("COM") || upper.starts_with("LPT");
    const std::string_view number = std::string_view(upper).substr(port ? 3 : upper.size());
    if (port && ((number.size() == 1 && number[0] >= '1' && number[0] <= '9') ||
                 number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3")) {
        device = upper;
        what = upper.starts_with("COM") ? "a serial port" : "a printer port";
    }
    if (device.empty()) return std::nullopt;
    return device + " is a name that Windows reserves for " + what +
           ", in every folder and with any extension, so it names no file";
}

std::wstring longPathForm(std::wstring path) {
    // The classic limit, less the room that a folder keeps for the names inside it.
    constexpr std::size_t kClassicLimit = MAX_PATH - 12;
    if (path.empty() || namesExactly(path)) return path;
    DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring full(n, L'\0');
    n = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0 || n >= full.size()) return path;
    full.resize(n);
    if (full.size() < kClassicLimit || namesExactly(full)) return path;
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::optional<std::wstring> systemPath(std::string_view path) {
    std::wstring wide;
    if (!toUtf16(path, wide)) return std::nullopt;
    return longPathForm(std::move(wide));
}

std::string reasonFor(unsigned long error) {
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring reason(text ? text : L"", text ? n : 0);
    if (text) ::LocalFree(text);
    while (!reason.empty() && (reason.back() == L'.' || reason.back() == L'\r' || reason.back() == L'\n' ||
                               reason.back() == L' '))
        reason.pop_back();
    const std::optional<std::string> utf8 = reason.empty() ? std::nullopt : toUtf8(reason);
    return utf8 ? *utf8 : "Windows error " + std::to_string(error);
}

}  // namespace tavo::win32

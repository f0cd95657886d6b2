#include "record/WindowsText.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "record/Utf8.h"

namespace tavo::win32 {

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

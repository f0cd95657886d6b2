// Text at the edge of the Windows API: the program keeps every text in UTF-8, Windows takes
// and gives UTF-16. Built on Windows only.
#pragma once

#include <string>
#include <string_view>

namespace tavo::win32 {

// The reason given when a path cannot be converted, in the form of the system's reasons.
inline constexpr const char* kNotUtf8 = "The name is not valid UTF-8";

// UTF-8 to UTF-16; false, and `out` untouched, when `text` is not valid UTF-8.
bool toUtf16(std::string_view text, std::wstring& out);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string toUtf8(std::wstring_view text);

// The system's sentence for a Win32 error code, in UTF-8, without a full stop or line end
// ("Access denied"), or "Windows error N" when the system has none.
std::string reasonFor(unsigned long error);

}  // namespace tavo::win32

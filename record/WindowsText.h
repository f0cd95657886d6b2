// Text at the edge of the Windows API: the program keeps every text in UTF-8, Windows takes
// and gives UTF-16. The conversions are record/Utf8.h's, for the API's wchar_t strings.
// Built on Windows only.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavo::win32 {

// The reason given when a path cannot be converted, in the form of the system's reasons.
inline constexpr const char* kNotUtf8 = "The name is not valid UTF-8";

// UTF-8 to UTF-16; false, and `out` untouched, when `text` is not valid UTF-8.
bool toUtf16(std::string_view text, std::wstring& out);

// UTF-16 to UTF-8; nothing when `text` holds an unpaired surrogate, which Windows allows in
// names and arguments but no UTF-8 text can spell.
std::optional<std::string> toUtf8(std::wstring_view text);

// The words a program was started with (wmain's argv, or what CommandLineToArgvW makes of
// the command line), each in UTF-8; nothing when one holds an unpaired surrogate.
std::optional<std::vector<std::string>> argumentsInUtf8(std::span<wchar_t* const> words);

// What a program says, after its name, when argumentsInUtf8 gives nothing.
inline constexpr const char* kArgumentNotUnicode =
    "an argument holds an unpaired surrogate, which no UTF-8 text can spell";

// The system's sentence for a Win32 error code, in UTF-8, without a full stop or line end
// ("Access denied"), or "Windows error N" when the system has none.
std::string reasonFor(unsigned long error);

}  // namespace tavo::win32

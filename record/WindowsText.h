// Text at the edge of the Windows API: the program keeps every text in UTF-8, Windows takes
// and gives UTF-16. The conversions are record/Utf8.h's, for the API's wchar_t strings; and
// what a path must be before the API sees it: the long form for deep folders, and the names
// Windows keeps for itself (devices, wildcards), refused with a reason a person can act on.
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

// The reason given for a path that is not UTF-8: kNotUtf8, or for a name listed from a folder
// that holds an unpaired surrogate (utf8KeepingLoneSurrogates) a sentence that names it and
// says what to do.
std::string notUtf8Reason(std::string_view path);

// True when the path holds * or ? (after the \\?\ or \\.\ a path may begin with), which
// no Windows file name holds: the program takes such a name for a pattern of names.
bool holdsWildcard(std::string_view path);

// The reasons for a path that holds a wildcard: a pattern that matched no file, and a new
// file that no Windows name can spell.
inline constexpr const char* kNoMatch = "no file matches this pattern";
inline constexpr const char* kWildcardInNewName = "no Windows file name may hold * or ?";

// When the last part of the path is a name that Windows keeps for a device in every folder
// and with any extension (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, CONIN$ and
// CONOUT$, in any letter case; so "nul.txt" and "Aux .MONS" too), in the name as Windows
// opens it (nameAsOpened, so "NUL. " too): the reason, which names the device. A path that begins with \\?\ or \\.\ names exactly what it spells and is
// not looked at.
std::optional<std::string> reservedDeviceName(std::string_view path);

// The path for the wide API: UTF-16, and for a path whose full form reaches the classic
// limit of 260 characters the long form (\\?\ before the full path, \\?\UNC\ for a
// network share), which reaches a file at any depth whatever the system's long-path setting
// says. A path that already begins with \\?\ or \\.\ stays as it is. Nothing for a text
// that is not UTF-8.
std::optional<std::wstring> systemPath(std::string_view path);
std::wstring longPathForm(std::wstring path);

// The system's sentence for a Win32 error code, in UTF-8, without a full stop or line end
// ("Access denied"), or "Windows error N" when the system has none.
std::string reasonFor(unsigned long error);

}  // namespace tavo::win32

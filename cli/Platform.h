// What differs for tavo-record between Windows and POSIX systems: where the program starts,
// and file names with wildcards. A POSIX shell expands `*.MONS` before the program starts;
// the shells of Windows pass it on as it stands, so there the program expands such names
// itself for the commands that take many files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include "record/WindowsText.h"
#endif

// The program, with its arguments in UTF-8. main() calls it on POSIX systems; on Windows
// wmain() (WindowsMain.cpp) calls it with the arguments converted from UTF-16.
int tavoRecordMain(int argc, char** argv);

namespace tavo::cli {

#ifdef _WIN32
// True when the name holds `*` or `?`, so that it is a pattern of names: a command that takes
// one file says so instead of looking for a file of that name.
inline bool isFilePattern(std::string_view name) { return win32::holdsWildcard(name); }

// Each name with a `*` or `?` (characters no Windows file name holds) becomes the paths that
// match it; the wildcards may stand in any part of the path and match without regard to
// letter case, as Windows compares file names, and a name that begins with a dot only where
// the pattern's part begins with one. The matches of each folder come in the order file
// managers list them (fileNameBefore). Folders are listed at any depth. A name that Windows allows but
// UTF-8 cannot spell (an unpaired surrogate) is passed on as utf8KeepingLoneSurrogates spells
// it, so that the command refuses it by name. A name that matches nothing, and every other
// name, stays as it is, so that the command names it in its message.
std::vector<std::string> expandFilePatterns(const std::vector<std::string>& names);
#else
// The shell has expanded the patterns; a name that still holds `*` is a file's real name.
inline bool isFilePattern(std::string_view) { return false; }
inline std::vector<std::string> expandFilePatterns(std::vector<std::string> names) { return names; }
#endif

}  // namespace tavo::cli

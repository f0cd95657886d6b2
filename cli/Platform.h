// What differs for tavo-record between Windows and POSIX systems: where the program starts,
// and file names with wildcards. A POSIX shell expands `*.MONS` before the program starts;
// the shells of Windows pass it on as it stands, so there the program expands such names
// itself for the commands that take many files.
#pragma once

#include <string>
#include <vector>

// The program, with its arguments in UTF-8. main() calls it on POSIX systems; on Windows
// wmain() (WindowsMain.cpp) calls it with the arguments converted from UTF-16.
int tavoRecordMain(int argc, char** argv);

namespace tavo::cli {

#ifdef _WIN32
// Each name with a `*` or `?` (characters no Windows file name holds) becomes the paths that
// match it, sorted, compared without regard to letter case as Windows compares file names;
// the wildcards may stand in any part of the path. A name that matches nothing, and every
// other name, stays as it is, so that the command names it in its message.
std::vector<std::string> expandFilePatterns(const std::vector<std::string>& names);
#else
// The shell has expanded the patterns; a name that still holds `*` is a file's real name.
inline std::vector<std::string> expandFilePatterns(std::vector<std::string> names) { return names; }
#endif

}  // namespace tavo::cli

// Program start: the command line, the application object's font and icon, then the main
// window.
//
// tavo-editor [OPTION]... [FILE]...: --help and --version are answered before any window
// system is touched, so they need no display. Qt's own options (-platform, -style, ...) are
// taken by QApplication, which removes them from argv; any other word that begins with "-"
// before a "--" is refused. The rest are the files to open.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

class QApplication;

namespace tavo {

// Prints the help or the version for --help, -h or --version and gives the exit status;
// nothing when the command line asks for neither.
std::optional<int> answerAtOnce(std::span<char* const> args);

// The files named after the program's name, or nothing when a word is an unknown option,
// which is then reported on standard error.
std::optional<std::vector<std::string>> filesToOpen(std::span<char* const> args);

// Sets the default font (the one every control size was made for) and the icon that all
// windows share.
void setUpApplication(QApplication& app);

}  // namespace tavo

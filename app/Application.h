// Program start: the command line, the application object's font and icon, then the main
// window.
//
// tavo-editor [OPTION]... [FILE]...: the whole command line is read before any window system
// is touched, so --help, --version and a bad word need no display. Qt's own options
// (-platform, -style, ...) and their values go to QApplication, and nothing else does: every
// word after "--" is a file, even one that Qt would take for an option. Without a display to
// show the windows on, or with one that Qt cannot use, the program says so in one line and
// ends with status 1 where Qt would abort. --mods takes the folders named for a base game and
// its mods instead.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QApplication;

namespace tavo {

struct CommandLine {
    // The program's name and Qt's own options with their values, for QApplication.
    std::vector<char*> qtArguments;
    std::vector<std::string> files;
    // With --mods, the folders named instead of `files`: the base game's, then each mod's in
    // the order the game loads them, for the layers view.
    std::vector<std::string> layers;
    // Set when the program ends at once with this status: after the help or the version, or
    // after a word that is no option or the lack of a display was reported on standard error.
    std::optional<int> exitStatus;
    // What names the display, as written: "-platform vnc", "DISPLAY=:1", ... joined by ", ".
    std::string display;
};

CommandLine readCommandLine(std::span<char* const> args);

// The words the program was started with, in UTF-8. On Windows they come from the system's
// UTF-16 command line, since argv there is in the ANSI code page, which cannot hold most
// names; on POSIX systems they are argv's bytes as they are. Nothing, after a message on
// standard error, when a word holds what no UTF-8 text can (an unpaired surrogate).
std::optional<std::vector<std::string>> programWords(int argc, char** argv);

// The application object, on the display that the command line and the environment name.
// Where Qt cannot use that display and would abort (no X server at DISPLAY, no plugin for
// the platform named, ...), one line on standard error says which display and why, and the
// program ends with status 1. `display` is CommandLine::display.
std::unique_ptr<QApplication> startQt(int& argc, char** argv, const std::string& display);

// Sets the default font (the one every control size was made for) and the icon that all
// windows share.
void setUpApplication(QApplication& app);

}  // namespace tavo

#include "app/Application.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

#include "record/WindowsText.h"
#endif

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QThreadPool>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "record/Notation.h"
#include "ui/Fonts.h"
#include "ui/Images.h"

namespace tavo {
namespace {

constexpr const char* kHelp =
    "Usage: tavo-editor [OPTION]... [FILE | FOLDER]...\n"
    "Edits the record at the start of MONS, PROJ and PRGR data files of the TAVO game.\n"
    "\n"
    "Each FILE opens in the editor of its kind, chosen by its extension: .MONS, .PROJ or\n"
    ".PRGR, in any letter case. A later file of a kind replaces an earlier one. Each FOLDER\n"
    "opens in the table window of every kind that has files in it, a row per file. Without\n"
    "a FILE or FOLDER the program shows its main window alone.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n"
    "      --         take every word after it as a FILE, even one that begins with -\n"
    "\n"
    "Qt's own options, such as -platform and -style, are accepted as well. Without a graphical\n"
    "display (DISPLAY or WAYLAND_DISPLAY) the program ends with exit status 1.\n"
    "tavo-record(1) shows and changes the same records from the command line.\n";

// One line on standard error, after the program's name. Through stdio, not iostreams: the
// program has no other use for them, and setting them up costs every start.
void complain(const std::string& message) { std::fprintf(stderr, "tavo-editor: %s\n", message.c_str()); }

// Qt's own options, as QApplication reads them: -name, --name or -name=value.
struct QtOption {
    std::string_view name;
    bool takesValue;
};

constexpr QtOption kQtOptions[] = {
    {"style", true},          {"stylesheet", true},  {"widgetcount", false},      {"reverse", false},
    {"qmljsdebugger", true},  {"platform", true},    {"platformpluginpath", true}, {"platformtheme", true},
    {"plugin", true},         {"qwindowgeometry", true}, {"qwindowicon", true},   {"qwindowtitle", true},
    {"session", true},        {"display", true},     {"geometry", true},          {"dialogs", true},
    {"fontengine", true},
};

const QtOption* qtOption(const std::string& word) {
    std::string_view name(word);
    name.remove_prefix(name.starts_with("--") ? 2 : 1);
    name = name.substr(0, name.find('='));
    for (const QtOption& option : kQtOptions)
        if (option.name == name) return &option;
    return nullptr;
}

// On Linux Qt reaches the display through DISPLAY (X11) or WAYLAND_DISPLAY, and without
// either it aborts with a message about reinstalling the application. A platform named by
// -platform or QT_QPA_PLATFORM (offscreen, vnc, ...) or an X display named by -display needs
// neither, so only without any of them is there certainly no display to show the windows on.
bool hasDisplay([[maybe_unused]] bool platformOrDisplayGiven) {
#ifdef __linux__
    if (platformOrDisplayGiven) return true;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* value = std::getenv(variable); value && *value) return true;
    return false;
#else
    return true;
#endif
}

// The shield at the two sizes a title bar and a task bar take.
QIcon programIcon() {
    QIcon icon;
    for (const char* path : {":/art/tavo-16.png", ":/art/tavo-32.png"})
        icon.addPixmap(QPixmap::fromImage(ui::builtInImage(path)));
    return icon;
}

}  // namespace

CommandLine readCommandLine(std::span<char* const> args) {
    CommandLine line;
    if (args.empty()) return line;
    line.qtArguments.push_back(args[0]);
    bool optionsEnded = false;
    bool platformOrDisplayGiven = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string word = args[i];
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            line.files.push_back(word);
        } else if (word == "--") {
            optionsEnded = true;
        } else if (word == "--help" || word == "-h" || word == "--version") {
            const std::string text = word == "--version" ? std::string("tavo-editor ") + TAVO_VERSION + "\n" : kHelp;
            // A help that could not be written is a failure.
            line.exitStatus = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
            return line;
        } else if (const QtOption* qt = qtOption(word)) {
            line.qtArguments.push_back(args[i]);
            platformOrDisplayGiven |= qt->name == "platform" || qt->name == "display";
            if (qt->takesValue && word.find('=') == std::string::npos && i + 1 < args.size())
                line.qtArguments.push_back(args[++i]);
        } else {
            complain("unknown option " + inQuotes(word) + "; to open a file that begins with -, write -- before it or " +
                     inQuotes("./" + word) + " (see tavo-editor --help)");
            line.exitStatus = 2;
            return line;
        }
    }
    if (!hasDisplay(platformOrDisplayGiven)) {
        complain("needs a graphical display, but neither DISPLAY nor WAYLAND_DISPLAY is set");
        line.exitStatus = 1;
    }
    return line;
}

std::optional<std::vector<std::string>> programWords([[maybe_unused]] int argc,
                                                     [[maybe_unused]] char** argv) {
#ifdef _WIN32
    int count = 0;
    wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!words) {
        complain(win32::reasonFor(::GetLastError()) + ".");
        return std::nullopt;
    }
    const auto utf8 = win32::argumentsInUtf8({words, static_cast<std::size_t>(count)});
    ::LocalFree(words);
    if (!utf8) complain(std::string(win32::kArgumentNotUnicode) + ".");
    return utf8;
#else
    return std::vector<std::string>(argv, argv + argc);
#endif
}

void setUpApplication(QApplication& app) {
    // Qt splits each fill taller than about a hundred lines over the threads of its global
    // pool, as many as the machine has cores, each with a stack and a heap arena of its own;
    // the windows here are small, and one such thread does.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    ui::installFontFallbacks();
    app.setFont(ui::defaultFont());
    app.setWindowIcon(programIcon());
    app.setDesktopFileName(TAVO_APP_ID);  // lets a desktop match the windows with the entry
}

}  // namespace tavo

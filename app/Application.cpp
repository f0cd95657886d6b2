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
#include <QStringList>
#include <QThreadPool>
#include <cstdio>
#include <cstdlib>
#include <memory>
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
    "      --mods     take the first FOLDER as the base game's and the others as its mods,\n"
    "                 in the order the game loads them, and open them in the layers view\n"
    "      --         take every word after it as a FILE, even one that begins with -\n"
    "\n"
    "Qt's own options, such as -platform, -style and X11's -display and -title, go to Qt.\n"
    "Without a graphical display (DISPLAY or WAYLAND_DISPLAY), or with one that Qt cannot\n"
    "use, the program says why and ends with exit status 1.\n"
    "tavo-record(1) shows and changes the same records from the command line.\n";

// One line on standard error, after the program's name. Through stdio, not iostreams: the
// program has no other use for them, and setting them up costs every start.
void complain(const std::string& message) { std::fprintf(stderr, "tavo-editor: %s\n", message.c_str()); }

// Qt's own options, as QApplication reads them: -name, --name or -name=value.
struct QtOption {
    std::string_view name;
    bool takesValue;
};

// Those that Qt's documentation lists for Widgets programs: QApplication's, QGuiApplication's,
// the X11 ones and those of the platform plugins. An option that the Qt in use no longer reads
// is left among QApplication's arguments, where it does no harm.
constexpr QtOption kQtOptions[] = {
    // QApplication
    {"style", true}, {"stylesheet", true}, {"widgetcount", false}, {"reverse", false}, {"qmljsdebugger", true},
    // QGuiApplication
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true}, {"qwindowtitle", true}, {"session", true},
    {"testability", false},
    // X11
    {"display", true}, {"geometry", true}, {"title", true}, {"name", true}, {"icon", true}, {"visual", true},
    {"fn", true}, {"font", true}, {"bg", true}, {"background", true}, {"fg", true}, {"foreground", true},
    {"btn", true}, {"button", true}, {"ncols", true}, {"cmap", false}, {"im", true}, {"inputstyle", true},
    {"noxim", false}, {"nograb", false}, {"dograb", false}, {"sync", false},
    // the Windows platform's, also written after -platform windows:
    {"dialogs", true}, {"fontengine", true},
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
    bool mods = false;
    bool platformOrDisplayGiven = false;
    std::string platformOption, displayOption;  // as the options name them, the last of each
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string word = args[i];
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            line.files.push_back(word);
        } else if (word == "--") {
            optionsEnded = true;
        } else if (word == "--mods") {
            mods = true;
        } else if (word == "--help" || word == "-h" || word == "--version") {
            const std::string text = word == "--version" ? std::string("tavo-editor ") + TAVO_VERSION + "\n" : kHelp;
            // A help that could not be written is a failure.
            line.exitStatus = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
            return line;
        } else if (const QtOption* qt = qtOption(word)) {
            line.qtArguments.push_back(args[i]);
            const bool namesDisplay = qt->name == "platform" || qt->name == "display";
            std::optional<std::string> value;
            if (const std::size_t equals = word.find('='); equals != std::string::npos)
                value = word.substr(equals + 1);
            else if (qt->takesValue && i + 1 < args.size()) {
                value = args[++i];
                line.qtArguments.push_back(args[i]);
            }
            if (namesDisplay && (!value || value->empty())) {
                // Qt would pass over the option and abort on whatever display it found instead.
                complain("cannot use the display: " + word + " names no " + std::string(qt->name));
                line.exitStatus = 1;
                return line;
            }
            if (namesDisplay) {
                (qt->name == "platform" ? platformOption : displayOption) = "-" + std::string(qt->name) + " " + *value;
                platformOrDisplayGiven = true;
            }
        } else {
            complain("unknown option " + inQuotes(word) + "; to open a file that begins with -, write -- before it or " +
                     inQuotes("./" + word) + " (see tavo-editor --help)");
            line.exitStatus = 2;
            return line;
        }
    }
    if (mods) {
        if (line.files.size() < 2) {
            complain("--mods needs the base game's folder and at least one mod's folder (see tavo-editor --help)");
            line.exitStatus = 2;
            return line;
        }
        line.layers = std::move(line.files);
        line.files.clear();
    }
    if (!hasDisplay(platformOrDisplayGiven)) {
        complain("needs a graphical display, but neither DISPLAY nor WAYLAND_DISPLAY is set");
        line.exitStatus = 1;
        return line;
    }
    // What named the display, as the user wrote it, for the message when Qt cannot use it.
    std::vector<std::string> named;
    for (const std::string& option : {platformOption, displayOption})
        if (!option.empty()) named.push_back(option);
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(variable); value && *value) named.push_back(std::string(variable) + "=" + value);
    for (const std::string& n : named) line.display += (line.display.empty() ? "" : ", ") + n;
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

namespace {

// What Qt said while it looked for the display, held back until it either aborts or starts.
struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};
std::vector<HeldMessage> heldMessages;
std::string displayNamed;

// Qt's words for why it could not start, in one clause: its platform warnings, less the one
// that only says the plugin could not be loaded after all.
std::string whyQtFailed(const QString& fatal) {
    QStringList reasons;
    for (const HeldMessage& m : heldMessages) {
        if (!QString::fromStdString(m.category).startsWith("qt.qpa") || m.text.contains("even though it was found"))
            continue;
        QString reason = m.text.trimmed();
        reason.remove(QStringLiteral(" in \"\""));  // no plugin path was given
        if (reason == "could not connect to display") reason += " (none is named)";
        reasons << reason;
    }
    if (reasons.isEmpty()) reasons << fatal.section('\n', 0, 0).trimmed();
    return reasons.join("; ").toStdString();
}

void holdQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        heldMessages.push_back({type, context.category ? context.category : "", text});
        return;
    }
    const std::string named = displayNamed.empty() ? std::string() : " named by " + displayNamed;
    complain("cannot use the display" + named + ": " + whyQtFailed(text));
    std::fflush(stderr);
    std::_Exit(1);  // in the midst of Qt's start, where nothing else can be finished
}

}  // namespace

std::unique_ptr<QApplication> startQt(int& argc, char** argv, const std::string& display) {
    displayNamed = display;
    const QtMessageHandler before = qInstallMessageHandler(holdQtMessage);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(before);
    for (const HeldMessage& m : heldMessages)
        qt_message_output(m.type, QMessageLogContext(nullptr, 0, nullptr, m.category.c_str()), m.text);
    heldMessages.clear();
    return app;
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

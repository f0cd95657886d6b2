#include "app/Application.h"

#include <QApplication>
#include <QIcon>
#include <iostream>
#include <string_view>

#include "ui/Fonts.h"

namespace tavo {
namespace {

constexpr const char* kHelp =
    "Usage: tavo-editor [OPTION]... [FILE]...\n"
    "Edits the record at the start of MONS, PROJ and PRGR data files of the TAVO game.\n"
    "\n"
    "Each FILE opens in the editor of its kind, chosen by its extension: .MONS, .PROJ or\n"
    ".PRGR, in any letter case. A later file of a kind replaces an earlier one. Without a\n"
    "FILE the program shows its main window alone.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n"
    "      --         take every word after it as a FILE, even one that begins with -\n"
    "\n"
    "Qt's own options, such as -platform and -style, are accepted as well.\n"
    "tavo-record(1) shows and changes the same records from the command line.\n";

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

}  // namespace

CommandLine readCommandLine(std::span<char* const> args) {
    CommandLine line;
    if (args.empty()) return line;
    line.qtArguments.push_back(args[0]);
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string word = args[i];
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            line.files.push_back(word);
        } else if (word == "--") {
            optionsEnded = true;
        } else if (word == "--help" || word == "-h" || word == "--version") {
            std::cout << (word == "--version" ? std::string("tavo-editor ") + TAVO_VERSION + "\n" : kHelp);
            std::cout.flush();
            line.exitStatus = std::cout ? 0 : 1;  // a help that could not be written is a failure
            return line;
        } else if (const QtOption* qt = qtOption(word)) {
            line.qtArguments.push_back(args[i]);
            if (qt->takesValue && word.find('=') == std::string::npos && i + 1 < args.size())
                line.qtArguments.push_back(args[++i]);
        } else {
            std::cerr << "tavo-editor: unknown option \"" << word << "\"; to open a file that begins with -, "
                      << "write -- before it or ./" << word << " (see tavo-editor --help)\n";
            line.exitStatus = 2;
            return line;
        }
    }
    return line;
}

void setUpApplication(QApplication& app) {
    ui::installFontFallbacks();
    app.setFont(ui::defaultFont());
    app.setWindowIcon(QIcon(":/art/tavo.ico"));
    app.setDesktopFileName(TAVO_APP_ID);  // lets a desktop match the windows with the entry
}

}  // namespace tavo

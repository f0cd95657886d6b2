#include "app/Application.h"

#include <QApplication>
#include <QIcon>
#include <iostream>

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

}  // namespace

std::optional<int> answerAtOnce(std::span<char* const> args) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string word = args[i];
        if (word == "--") break;
        if (word == "--help" || word == "-h") {
            std::cout << kHelp;
        } else if (word == "--version") {
            std::cout << "tavo-editor " << TAVO_VERSION << '\n';
        } else {
            continue;
        }
        std::cout.flush();
        return std::cout ? 0 : 1;  // a help that could not be written is a failure
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> filesToOpen(std::span<char* const> args) {
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string word = args[i];
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && word.size() > 1 && word[0] == '-') {
            std::cerr << "tavo-editor: unknown option \"" << word << "\"; to open a file that begins with -, "
                      << "write -- before it or ./" << word << " (see tavo-editor --help)\n";
            return std::nullopt;
        } else {
            files.push_back(word);
        }
    }
    return files;
}

void setUpApplication(QApplication& app) {
    ui::installFontFallbacks();
    app.setFont(ui::defaultFont());
    app.setWindowIcon(QIcon(":/art/tavo.ico"));
    app.setDesktopFileName(TAVO_APP_ID);  // lets a desktop match the windows with the entry
}

}  // namespace tavo

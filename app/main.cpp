// TAVO Unit Editor: shows the main window and runs until Quit; the editors and the table
// windows come into being when their menu entries are chosen. It keeps no settings. Files
// named on the command line open in the editors of their kinds once the main window is up,
// folders in the table windows, and with --mods a base and its mods in the layers view; the
// command line is read, and --help and --version answered, before any window exists.
#include <QApplication>
#include <QStringList>
#include <QTimer>

#include "app/Application.h"
#include "app/Editors.h"
#include "editor/Program.h"
#include "ui/LayersWindow.h"
#include "ui/QtWindow.h"
#include "ui/TableWindow.h"

int main(int argc, char** argv) {
    // The words stay for the whole run: QApplication keeps the pointers to its own.
    std::optional<std::vector<std::string>> words = tavo::programWords(argc, argv);
    if (!words) return 2;  // bad usage, as for an unknown option
    std::vector<char*> pointers;
    for (std::string& word : *words) pointers.push_back(word.data());
    tavo::CommandLine line = tavo::readCommandLine(pointers);
    if (line.exitStatus) return *line.exitStatus;
    int qtCount = static_cast<int>(line.qtArguments.size());
    line.qtArguments.push_back(nullptr);  // argv ends with a null pointer, as QApplication may expect
    const std::unique_ptr<QApplication> qt = tavo::startQt(qtCount, line.qtArguments.data(), line.display);
    QApplication& app = *qt;
    const std::vector<std::string>& files = line.files;

    tavo::setUpApplication(app);
    tavo::ui::TableWindows tables;
    tavo::Program program(tavo::ui::makeQtWindow, tavo::quitAfterTables(tables, [] { QCoreApplication::exit(0); }));
    tavo::addEditors(program);
    tavo::addTables(program, tables);
    program.start();
    if (!files.empty()) QTimer::singleShot(0, &app, [&] { program.openFiles(files); });
    std::unique_ptr<tavo::ui::LayersWindow> layers;
    if (!line.layers.empty())
        QTimer::singleShot(0, &app, [&] {
            QStringList mods;
            for (std::size_t i = 1; i < line.layers.size(); ++i) mods << QString::fromStdString(line.layers[i]);
            layers = std::make_unique<tavo::ui::LayersWindow>();
            layers->open(QString::fromStdString(line.layers.front()), mods);
        });
    return app.exec();
}

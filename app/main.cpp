// TAVO Unit Editor: shows the main window and runs until Quit; the editors come into being
// when their menu entries are chosen. It keeps no settings. Files named on the command line
// open in the editors of their kinds once the main window is up; --help and --version are
// answered before any window exists.
#include <QApplication>
#include <QTimer>

#include "app/Application.h"
#include "app/Editors.h"
#include "editor/Program.h"
#include "ui/QtWindow.h"

int main(int argc, char** argv) {
    if (const auto status = tavo::answerAtOnce({argv, static_cast<std::size_t>(argc)})) return *status;
    QApplication app(argc, argv);  // takes Qt's own options out of argv
    const auto files = tavo::filesToOpen({argv, static_cast<std::size_t>(argc)});
    if (!files) return 2;

    tavo::setUpApplication(app);
    tavo::Program program(tavo::ui::makeQtWindow, [] { QCoreApplication::exit(0); });
    tavo::addEditors(program);
    program.start();
    if (!files->empty()) QTimer::singleShot(0, &app, [&] { program.openFiles(*files); });
    return app.exec();
}

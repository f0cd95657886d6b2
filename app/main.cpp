// TAVO Unit Editor: shows the main window and runs until Quit. It takes no arguments and
// keeps no settings; the editors come into being when their menu entries are chosen.
#include <QApplication>

#include "app/Application.h"
#include "app/Editors.h"
#include "editor/Program.h"
#include "ui/QtWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tavo::setUpApplication(app);
    tavo::Program program(tavo::ui::makeQtWindow, [] { QCoreApplication::exit(0); });
    tavo::addEditors(program);
    program.start();
    return app.exec();
}

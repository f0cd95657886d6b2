// TAVO Unit Editor: shows the main window and runs until Quit. It takes no arguments and
// keeps no settings; the editors come into being when their menu entries are chosen.
#include <QApplication>

#include "Application.h"
#include "Editors.h"
#include "Program.h"
#include "QtWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tavo::setUpApplication(app);
    tavo::Program program(tavo::ui::makeQtWindow, [] { QCoreApplication::exit(0); });
    tavo::addEditors(program);
    program.start();
    return app.exec();
}

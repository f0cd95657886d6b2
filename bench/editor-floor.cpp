// The floor that scripts/bench-editor measures tavo-editor against: a bare Qt program that
// shows the same windows, each a main window of the same client size with a menu bar of
// the same menus, and nothing in them. "1" shows the main window's frame alone, as the
// program starts; "4" shows it with the three editors' frames, as when a file of each kind
// is open.
//
//   tavo-bench-editor-floor 1|4
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "editor/frmMain.h"
#include "editor/frmMons.h"
#include "editor/frmPrgr.h"
#include "editor/frmProj.h"

namespace {

int pixels(int twips) { return (twips + 7) / 15; }

std::unique_ptr<QMainWindow> bareWindow(const tavo::Form& form) {
    auto w = std::make_unique<QMainWindow>();
    w->setWindowTitle(QString::fromStdString(form.caption));
    for (const tavo::FormMenu& m : form.menus) w->menuBar()->addMenu(QString::fromStdString(m.caption));
    w->setCentralWidget(new QWidget);
    // The client area below the menu bar is the form's size, as in the program's windows.
    w->resize(pixels(form.client.width), pixels(form.client.height) + w->menuBar()->sizeHint().height());
    return w;
}

}  // namespace

int main(int argc, char** argv) {
    const bool four = argc == 2 && std::strcmp(argv[1], "4") == 0;
    if (argc != 2 || (!four && std::strcmp(argv[1], "1") != 0)) {
        std::fprintf(stderr, "usage: tavo-bench-editor-floor 1|4\n");
        return 2;
    }
    QApplication app(argc, argv);
    std::vector<std::unique_ptr<QMainWindow>> windows;
    windows.push_back(bareWindow(tavo::frmMain));
    if (four)
        for (const tavo::Form* form : {&tavo::frmMons, &tavo::frmProj, &tavo::frmPrgr})
            windows.push_back(bareWindow(*form));
    for (auto& w : windows) w->show();
    return app.exec();
}

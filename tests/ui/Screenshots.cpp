// Makes the README's pictures from the real windows, offscreen, in the fonts the program
// resolves: each editor over a small file of its kind, the main window, and the header view.
//   screenshots DOCS_FOLDER
#include <QApplication>
#include <QFile>
#include <QTreeWidget>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/Editors.h"
#include "editor/Program.h"
#include "ui/QtWindow.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void text(Bytes& b, std::size_t at, const char (&four)[5]) {
    for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(four[i]);
}

Bytes unit() {
    Bytes b(576, 0);
    text(b, 68, "KNGT");
    text(b, 220, "SWRD");
    text(b, 252, "ARRW");
    const std::pair<std::size_t, int> bytes[] = {
        {226, 2},  {233, 10},  {234, 20},  {235, 30}, {241, 15}, {224, 0}, {258, 40},
        {265, 5},  {266, 0},   {267, 12},  {271, 30}, {256, 3},  {193, 20}, {479, 150},
        {360, 120}, {201, 8},  {203, 5},   {344, 1},  {345, 1},  {191, 204}, {251, 0x80},
    };
    for (const auto& [at, v] : bytes) b[at] = static_cast<std::uint8_t>(v);
    for (std::size_t i = 136; i <= 149; ++i) b[i] = (i % 3 == 0) ? 255 : 10;
    text(b, 356, "BLUD");
    text(b, 368, "HIT1");
    text(b, 372, "DTH1");
    text(b, 376, "KNIG");
    text(b, 380, "KNAM");
    text(b, 384, "FLV1");
    text(b, 444, "ARRW");
    return b;
}

Bytes projectile() {
    Bytes b(256, 0);
    text(b, 68, "FBAL");
    text(b, 80, "SMOK");
    text(b, 84, "FIRE");
    text(b, 92, "BALL");
    text(b, 160, "DUD ");
    const std::pair<std::size_t, int> bytes[] = {{106, 75}, {107, 100}, {108, 3}, {109, 12}, {175, 1},
                                                 {176, 4},  {177, 40},  {178, 60}, {179, 1}, {188, 64}};
    for (const auto& [at, v] : bytes) b[at] = static_cast<std::uint8_t>(v);
    return b;
}

// Four entries in use; the unused ones hold NUL names, which show as Control Pictures.
Bytes spawnGroup() {
    Bytes b(576, 0);
    b[69] = 4;
    text(b, 76, "SPWN");
    const char* names[] = {"ARW1", "FIRE", "ICE2", "BOLT"};
    const int nums[][3] = {{3, 10, 0}, {1, 25, 2}, {2, 15, 1}, {1, 40, 5}};
    for (std::size_t k = 0; k < 15; ++k) {
        const std::size_t at = 96 + 32 * k;
        if (k < 4) {
            for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(names[k][i]);
            b[at + 9] = static_cast<std::uint8_t>(nums[k][0]);
            b[at + 11] = static_cast<std::uint8_t>(nums[k][1]);
            b[at + 15] = static_cast<std::uint8_t>(nums[k][2]);
            b[at + 21] = 255;
        }
        b[at + 20] = 255;
    }
    return b;
}

std::string write(const std::string& folder, const std::string& name, const Bytes& bytes) {
    const std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

bool save(QWidget* w, const std::string& path) {
    const bool ok = w->grab().save(QString::fromStdString(path));
    std::printf("%s %s\n", ok ? "wrote" : "could not write", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: screenshots DOCS_FOLDER DATA_FOLDER\n");
        return 2;
    }
    const std::string docs = argv[1], data = argv[2];
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setlocale(LC_ALL, "C");
    QApplication app(argc, argv);
    tavo::setUpApplication(app);
    tavo::Program program(tavo::ui::makeQtWindow, [] {});
    tavo::addEditors(program);
    program.start();

    const std::pair<tavo::Kind, std::string> files[] = {
        {tavo::Kind::Mons, write(data, "knight.mons", unit())},
        {tavo::Kind::Proj, write(data, "fireball.proj", projectile())},
        {tavo::Kind::Prgr, write(data, "explosion.prgr", spawnGroup())},
    };
    auto* main = dynamic_cast<tavo::ui::QtWindow*>(program.mainWindow());
    bool ok = save(main->widget(), docs + "/main-window.png");
    const char* pictures[] = {"mons-editor.png", "proj-editor.png", "prgr-editor.png"};
    for (std::size_t i = 0; i < std::size(files); ++i) {
        program.showEditor(files[i].first);
        tavo::RecordEditor* editor = program.editor(files[i].first);
        editor->openPath(files[i].second);
        auto* window = dynamic_cast<tavo::ui::QtWindow*>(editor->window());
        ok = save(window->widget(), docs + "/" + pictures[i]) && ok;
    }
    // The header view of the spawn group, its first entry open at FirstNum.
    tavo::RecordEditor* prgr = program.editor(tavo::Kind::Prgr);
    prgr->showHeader();
    auto* view = dynamic_cast<tavo::ui::QtWindow*>(prgr->window())->recordView();
    QTreeWidget* tree = view->tree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        if (item->text(tavo::ui::RecordViewWindow::NameColumn) != "Spawn1") continue;
        item->setExpanded(true);
        for (int k = 0; k < item->childCount(); ++k)
            if (item->child(k)->text(tavo::ui::RecordViewWindow::NameColumn) == "FirstNum")
                tree->setCurrentItem(item->child(k));
    }
    ok = save(view, docs + "/header-view.png") && ok;
    return ok ? 0 : 1;
}

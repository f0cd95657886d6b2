// Makes the README's pictures from the real windows, offscreen, in the fonts the program
// resolves: each editor over a small file of its kind, the main window, the header view, and
// the MONS table over a folder of a few units with one value changed and not yet applied.
// With picture names ("mons-table.png"), only those are written.
//   screenshots DOCS_FOLDER DATA_FOLDER [PICTURE...]
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTreeWidget>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/Editors.h"
#include "editor/Program.h"
#include "ui/QtWindow.h"
#include "ui/TableWindow.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The array type takes only a literal of four characters plus its NUL, so a code of another length
// does not compile. The NUL is not copied. The caller must see that at + 4 is within b, as nothing
// is checked here.
void text(Bytes& b, std::size_t at, const char (&four)[5]) {
    for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(four[i]);
}

// A whole 576-byte record, zero except for what is set below. unitOf starts from it as well, so a
// change here shows in the table picture as well as in the editor's.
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
    // The multiples of three, which are 138, 141, 144 and 147, get 255 and the other bytes of the
    // range 10. unitOf later overwrites five of them: 136, 137, 138, 140 and 141.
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
    // Fifteen entries of 32 bytes follow a head of 96: the last begins at 96 + 32 * 14 = 544 and
    // ends at 576, exactly the end of the record.
    Bytes b(576, 0);
    // Must agree with the number of names below and with the test k < 4 in the loop.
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
        // Set in all fifteen entries, while the 255 at at + 21 is set only in those in use.
        b[at + 20] = 255;
    }
    return b;
}

// A unit of the table's folder: the knight's record with its own codes and numbers.
struct Unit {
    // The array references bind to string literals, which live as long as the program. The members
    // are filled by position in main's table, so their order must not change without changing its
    // rows.
    const char* file;
    const char (&sprite)[5];
    int shallow, medium, deep, sloped, steep, ammo, turn, walk;
    const char (&weapon)[5];
    int health;
    const char (&name)[5];
    int cost;
};

// Bytes that Unit does not name stay as unit() set them; 139, for one, keeps its 10.
Bytes unitOf(const Unit& u) {
    Bytes b = unit();
    text(b, 68, u.sprite);
    // Each number is cut to one byte, so values in the table must stay within 0 to 255; the
    // dragon's health of 250 is near the top.
    const std::pair<std::size_t, int> bytes[] = {{136, u.shallow}, {137, u.medium}, {138, u.deep},
                                                 {140, u.sloped},  {141, u.steep},  {193, u.ammo},
                                                 {201, u.turn},    {203, u.walk},   {360, u.health},
                                                 {479, u.cost}};
    for (const auto& [at, v] : bytes) b[at] = static_cast<std::uint8_t>(v);
    text(b, 220, u.weapon);
    text(b, 380, u.name);
    return b;
}

// Replaces a file of the same name. The folder must exist already, since ofstream creates none.
// Returning the path lets main write the files while it fills its table.
std::string write(const std::string& folder, const std::string& name, const Bytes& bytes) {
    const std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

// grab renders the widget into a pixmap, so it need not be on a screen, and save takes the image
// format from the suffix of the path.
bool save(QWidget* w, const std::string& path) {
    const bool ok = w->grab().save(QString::fromStdString(path));
    std::printf("%s %s\n", ok ? "wrote" : "could not write", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 means wrong use; a picture that could not be written gives 1 at the end.
    if (argc < 3) {
        std::fprintf(stderr, "usage: screenshots DOCS_FOLDER DATA_FOLDER [PICTURE...]\n");
        return 2;
    }
    const std::string docs = argv[1], data = argv[2];
    // With just the two folders argc is 3, the range is empty, and an empty list means every
    // picture.
    const std::vector<std::string> only(argv + 3, argv + argc);
    const auto wanted = [&](const std::string& picture) {
        return only.empty() || std::find(only.begin(), only.end(), picture) != only.end();
    };
    // A picture that was not asked for counts as a success, so it does not spoil the exit code.
    const auto saveIfWanted = [&](QWidget* w, const std::string& picture) {
        return !wanted(picture) || save(w, docs + "/" + picture);
    };
    // Set before QApplication is built, which reads it to choose its platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setlocale(LC_ALL, "C");
    QApplication app(argc, argv);
    tavo::setUpApplication(app);
    tavo::Program program(tavo::ui::makeQtWindow, [] {});
    tavo::addEditors(program);
    program.start();

    // Written whichever pictures are wanted, because the loop below opens all three. Their order
    // must match that of the pictures array, as one index is used for both.
    const std::pair<tavo::Kind, std::string> files[] = {
        {tavo::Kind::Mons, write(data, "knight.mons", unit())},
        {tavo::Kind::Proj, write(data, "fireball.proj", projectile())},
        {tavo::Kind::Prgr, write(data, "explosion.prgr", spawnGroup())},
    };
    auto* main = dynamic_cast<tavo::ui::QtWindow*>(program.mainWindow());
    bool ok = saveIfWanted(main->widget(), "main-window.png");
    const char* pictures[] = {"mons-editor.png", "proj-editor.png", "prgr-editor.png"};
    for (std::size_t i = 0; i < std::size(files); ++i) {
        program.showEditor(files[i].first);
        tavo::RecordEditor* editor = program.editor(files[i].first);
        editor->openPath(files[i].second);
        auto* window = dynamic_cast<tavo::ui::QtWindow*>(editor->window());
        // The save stands before && ok, so an earlier failure does not keep the later pictures
        // from being made.
        ok = saveIfWanted(window->widget(), pictures[i]) && ok;
    }
    // The header view of the spawn group, its first entry open at FirstNum.
    tavo::RecordEditor* prgr = program.editor(tavo::Kind::Prgr);
    // The loop above left explosion.prgr open in this editor, so the header view has a record to
    // show.
    prgr->showHeader();
    auto* view = dynamic_cast<tavo::ui::QtWindow*>(prgr->window())->recordView();
    QTreeWidget* tree = view->tree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        // Entries are found by the text in the name column, not by position, so rows before Spawn1
        // do not matter.
        if (item->text(tavo::ui::RecordViewWindow::NameColumn) != "Spawn1") continue;
        item->setExpanded(true);
        for (int k = 0; k < item->childCount(); ++k)
            if (item->child(k)->text(tavo::ui::RecordViewWindow::NameColumn) == "FirstNum")
                tree->setCurrentItem(item->child(k));
    }
    ok = saveIfWanted(view, "header-view.png") && ok;

    // The MONS table over a folder of units, Medium of the orc changed and not yet applied.
    if (wanted("mons-table.png")) {
        // A folder of its own keeps the table to these nine units, apart from the knight.mons
        // written to the data folder above. mkpath also creates missing parents and accepts a
        // folder that is already there.
        const std::string units = data + "/units";
        QDir().mkpath(QString::fromStdString(units));
        // The values follow the members of Unit: for the orc, shallow is 10, medium 12, deep 2,
        // sloped 10 and steep 6.
        const Unit folder[] = {
            {"archer.mons", "ARCH", 10, 10, 0, 8, 3, 12, 6, 5, "ARRW", 60, "ARCR", 40},
            {"catapult.mons", "CATP", 5, 0, 0, 4, 0, 6, 2, 2, "ROCK", 90, "CATA", 120},
            {"dragon.mons", "DRGN", 20, 20, 20, 20, 20, 30, 8, 9, "FIRE", 250, "DRAG", 240},
            {"knight.mons", "KNGT", 10, 10, 0, 8, 4, 0, 5, 6, "SWRD", 120, "KNAM", 75},
            {"orc.mons", "ORC1", 10, 12, 2, 10, 6, 0, 5, 5, "AXE1", 100, "ORCS", 35},
            {"peasant.mons", "PEAS", 10, 8, 0, 6, 2, 0, 4, 4, "FORK", 30, "PEAS", 10},
            {"skeleton.mons", "SKEL", 10, 10, 10, 8, 4, 0, 5, 4, "BONE", 45, "SKEL", 25},
            {"troll.mons", "TROL", 12, 12, 6, 8, 2, 0, 3, 3, "CLUB", 180, "TROL", 90},
            {"wizard.mons", "WIZD", 10, 6, 0, 6, 2, 20, 6, 4, "BOLT", 50, "WIZR", 110},
        };
        for (const Unit& u : folder) write(units, u.file, unitOf(u));
        tavo::ui::TableWindow table(*tavo::findKind("mons"));
        table.resize(900, 300);
        table.openFolder(QString::fromStdString(units));
        // The edit below needs the row and column to be there, so the rows must have arrived
        // first.
        table.waitForRows();
        tavo::ui::RecordTableModel& model = table.model();
        const std::optional<std::size_t> medium = table.table().columnOf("Medium");
        // Row 4 is the orc, as the names sort archer, catapult, dragon, knight, orc; a unit added
        // before it in the alphabet moves the row. Its Medium goes from 12 to 14 in the table
        // only, since apply is not called.
        if (medium) model.setData(model.index(4, static_cast<int>(*medium)), "14", Qt::EditRole);
        // Lets pending events run, so the picture shows the edited cell.
        QApplication::processEvents();
        // Calls save directly, as the block is entered only when this picture is wanted.
        ok = save(&table, docs + "/mons-table.png") && ok;
    }
    return ok ? 0 : 1;
}

// The layers view offscreen, over a base and three mods on disk: each status in the Status column
// with its sign and colour and the legend that names them, the layer's cells that change a part
// marked, ticking a mod in a conflict row, and Merge into New Mod..., which stops on a conflict
// left open and otherwise writes what the ticks chose; File > Open Mods... of the table window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>
#include <filesystem>

#include "record/RecordKinds.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/QtTestMain.h"
#include "ui/Dialogs.h"
#include "ui/LayersWindow.h"
#include "ui/TableWindow.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using exchange::LayerStatus;
using testing::Bytes;

std::size_t offsetOf(std::string_view field) { return findField(*findKind("mons"), field)->ref.offset(); }
Bytes unit(unsigned seed) { return testing::randomBytes(576 + 40, seed); }
Bytes with(Bytes bytes, std::string_view field, std::uint8_t value) {
    bytes[offsetOf(field)] = value;
    return bytes;
}

class LayersWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::installFailingDialogs();
        // Health: m1 5, m2 6 (a conflict); Cost: m3 alone; m3's B.MONS is a copy; m2 alone has N.MONS.
        put("base", "units/A.MONS", with(with(unit(1), "Health", 1), "Cost", 1));
        put("m1", "units/A.MONS", with(with(unit(1), "Health", 5), "Cost", 1));
        // m2's new file first: where the system folds letter case (Windows) its folder is
        // then units, as the row that names the new file expects.
        put("m2", "units/N.MONS", unit(3));
        put("m2", "UNITS/a.mons", with(with(unit(1), "Health", 6), "Cost", 1));
        put("m3", "units/A.MONS", with(with(unit(1), "Health", 1), "Cost", 9));
        put("base", "units/B.MONS", unit(2));
        put("m3", "units/B.MONS", unit(2));
    }
    void TearDown() override {
        ui::setLayersFolderChooser({});
        ui::setMessageSink({});
        testing::installFailingDialogs();
    }
    void put(const std::string& layer, const std::string& name, const Bytes& bytes) const {
        fs::create_directories(fs::path(dir_.pathTo(layer + "/" + name)).parent_path());
        testing::writeFile(dir_.pathTo(layer + "/" + name), bytes);
    }
    QString at(const std::string& name) const { return QString::fromStdString(dir_.pathTo(name)); }
    void open(ui::LayersWindow& window) const { window.open(at("base"), {at("m1"), at("m2"), at("m3")}); }

    // The row of a file and field.
    static int rowOf(const ui::LayersModel& model, const QString& file, const QString& field) {
        for (int r = 0; r < model.rowCount(); ++r)
            if (model.index(r, ui::LayersModel::kFileColumn).data().toString() == file &&
                model.index(r, ui::LayersModel::kFieldColumn).data().toString() == field)
                return r;
        return -1;
    }

    testing::TempFolder dir_;
};

TEST_F(LayersWindowTest, EachStatusIsToldBySignNameAndColourWithALegend) {
    ui::LayersWindow window;
    open(window);
    const ui::LayersModel& model = window.model();
    ASSERT_EQ(model.columnCount(), 8);  // File, Field, Base, three mods, Winner, Status
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Base");
    EXPECT_EQ(model.headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), "Winner");

    struct Case {
        QString file, field, status;
        QStringList cells;  // base, the three mods, the winner
    };
    const QList<Case> cases = {
        {"units/A.MONS", "Health", "! conflict", {"1", "5", "6", "1", "1"}},
        {"units/A.MONS", "Cost", "~ changed", {"1", "1", "1", "9", "9"}},
        {"units/B.MONS", "(whole file)", "# copy", {"base", "-", "-", "copy", "copy"}},
        {"units/N.MONS", "(whole file)", "+ new", {"-", "-", "new", "-", "new"}},
    };
    QSet<QRgb> colours;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString() + ", " + c.field.toStdString());
        const int row = rowOf(model, c.file, c.field);
        ASSERT_GE(row, 0);
        const QModelIndex status = model.index(row, model.statusColumn());
        EXPECT_EQ(status.data().toString(), c.status);
        const QBrush brush = status.data(Qt::BackgroundRole).value<QBrush>();
        colours.insert(brush.color().rgb());
        // The legend shows each status's sign and name on its colour.
        EXPECT_TRUE(window.legend()->text().contains(brush.color().name())) << c.status.toStdString();
        EXPECT_TRUE(window.legend()->text().contains(c.status)) << c.status.toStdString();
        for (int i = 0; i < c.cells.size(); ++i)
            EXPECT_EQ(model.index(row, 2 + i).data().toString(), c.cells[i]) << i;
    }
    EXPECT_EQ(colours.size(), 4);

    // In the conflict row the two mods that change Health are marked and can be ticked; the
    // base, the mod that leaves it and the winner cannot.
    const int conflict = rowOf(model, "units/A.MONS", "Health");
    for (int column = 2; column <= model.statusColumn(); ++column) {
        const bool changer = column == 3 || column == 4;
        EXPECT_EQ(model.index(conflict, column).data(Qt::CheckStateRole).isValid(), changer) << column;
        EXPECT_EQ(model.index(conflict, column).data(Qt::BackgroundRole).isValid(),
                  changer || column == model.statusColumn())
            << column;
    }
}

TEST_F(LayersWindowTest, MergeStopsOnAnOpenConflictAndWritesWhatTheTicksChose) {
    ui::LayersWindow window;
    open(window);
    ui::LayersModel& model = window.model();
    QStringList messages;
    ui::setMessageSink([&](QWidget*, const QString&, const QString& text) { messages << text; });
    QStringList asked;
    ui::setLayersFolderChooser([&](QWidget*, const QString& title) -> std::optional<QString> {
        asked << title;
        return at("out");
    });

    window.mergeIntoNewMod();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Nothing was written.")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("units/A.MONS, Health")) << messages[0].toStdString();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(fs::exists(dir_.pathTo("out")));

    // The first mod's value, ticked in the view as a user clicks the check box.
    const int conflict = rowOf(model, "units/A.MONS", "Health");
    EXPECT_FALSE(model.setData(model.index(conflict, 2), Qt::Checked, Qt::CheckStateRole));  // the base
    ASSERT_TRUE(model.setData(model.index(conflict, 3), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(model.index(conflict, 3).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model.index(conflict, 4).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    window.mergeIntoNewMod();
    EXPECT_EQ(messages.size(), 1) << messages.back().toStdString();
    EXPECT_EQ(asked, QStringList{"New Mod Folder"});
    EXPECT_EQ(testing::contents(dir_.pathTo("out/units/A.MONS")), with(with(unit(1), "Health", 5), "Cost", 9));
    EXPECT_EQ(testing::contents(dir_.pathTo("out/units/N.MONS")), unit(3));
    EXPECT_FALSE(fs::exists(dir_.pathTo("out/units/B.MONS")));

    // The same folder again is not empty now: refused, nothing written.
    window.mergeIntoNewMod();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].contains("it is not empty")) << messages[1].toStdString();
}

TEST_F(LayersWindowTest, OpenModsOfTheTableWindowAsksForTheBaseThenEachMod) {
    ui::TableWindow table(*findKind("mons"));
    QStringList answers = {at("base"), at("m1"), at("m2"), at("m3")};
    QStringList titles;
    ui::setLayersFolderChooser([&](QWidget*, const QString& title) -> std::optional<QString> {
        titles << title;
        if (answers.isEmpty()) return std::nullopt;
        return answers.takeFirst();
    });
    QAction* openMods = table.findChild<QAction*>("mnuOpenMods");
    ASSERT_NE(openMods, nullptr);
    openMods->trigger();
    ASSERT_EQ(titles.size(), 5);
    EXPECT_EQ(titles[0], "Base Game Folder");
    EXPECT_TRUE(titles[4].startsWith("Mod 4 Folder"));
    auto* layers = table.findChild<ui::LayersWindow*>();
    ASSERT_NE(layers, nullptr);
    EXPECT_TRUE(layers->isVisible());
    EXPECT_EQ(layers->model().layers().modCount(), 3u);
    EXPECT_EQ(layers->model().rowCount(), 4);
}

}  // namespace
}  // namespace tavo

namespace tavo {
namespace {

// The table window over a mod, compared with the base: marks, Changed Only, Revert to Base.
class CompareWithBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::installFailingDialogs();
        writeIn("base", "A.MONS", with(with(unit(1), "Health", 1), "Cost", 1));
        writeIn("base", "C.MONS", unit(4));
        writeIn("mod", "a.mons", with(with(unit(1), "Health", 5), "Cost", 1));  // letter case as the base's aside
        writeIn("mod", "B.MONS", unit(2));                                       // the base has none
        writeIn("mod", "C.MONS", unit(4));                                       // a copy
        ASSERT_TRUE(window_.openFolder(QString::fromStdString(dir_.pathTo("mod"))));
        window_.waitForRows();
        ASSERT_EQ(window_.table().rowCount(), 3u);
    }
    void writeIn(const std::string& folder, const std::string& name, const Bytes& bytes) const {
        fs::create_directories(dir_.path() / folder);
        testing::writeFile(dir_.pathTo(folder + "/" + name), bytes);
    }
    QModelIndex cell(const std::string& file, std::string_view field) {
        const RecordTable& table = window_.table();
        for (std::size_t row = 0; row < table.rowCount(); ++row)
            if (table.fileName(row) == file)
                return window_.model().index(static_cast<int>(row), static_cast<int>(*table.columnOf(field)));
        return {};
    }

    testing::TempFolder dir_;
    ui::TableWindow window_{*findKind("mons")};
};

TEST_F(CompareWithBaseTest, CellsThatDifferFromTheBaseAreMarkedWithTheBasesValue) {
    const QModelIndex health = cell("a.mons", "Health"), cost = cell("a.mons", "Cost");
    EXPECT_FALSE(health.data(Qt::BackgroundRole).isValid());
    ASSERT_TRUE(window_.compareWithBase(QString::fromStdString(dir_.pathTo("base"))));
    EXPECT_TRUE(health.data(Qt::BackgroundRole).isValid());
    EXPECT_TRUE(health.data(Qt::FontRole).value<QFont>().underline());
    EXPECT_EQ(health.data(Qt::ToolTipRole).toString(), "Base: 1");
    EXPECT_FALSE(cost.data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(cell("B.MONS", "Health").data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(cell("C.MONS", "Health").data(Qt::BackgroundRole).isValid());
}

TEST_F(CompareWithBaseTest, ChangedOnlyShowsTheRowsAndColumnsThatDiffer) {
    ASSERT_TRUE(window_.compareWithBase(QString::fromStdString(dir_.pathTo("base"))));
    window_.findChild<QAction*>("mnuChangedOnly")->trigger();
    QTableView* view = window_.view();
    const int healthColumn = cell("a.mons", "Health").column();
    for (int row = 0; row < window_.model().rowCount(); ++row)
        EXPECT_EQ(view->isRowHidden(row), window_.table().fileName(static_cast<std::size_t>(row)) != "a.mons") << row;
    for (int column = 0; column < window_.model().columnCount(); ++column)
        EXPECT_EQ(view->isColumnHidden(column), column != 0 && column != healthColumn) << column;

    window_.findChild<QAction*>("mnuChangedOnly")->trigger();
    for (int row = 0; row < window_.model().rowCount(); ++row) EXPECT_FALSE(view->isRowHidden(row));
    EXPECT_FALSE(view->isColumnHidden(cell("a.mons", "Cost").column()));
}

TEST_F(CompareWithBaseTest, RevertToBaseSetsTheSelectedCellsAsEdits) {
    ASSERT_TRUE(window_.compareWithBase(QString::fromStdString(dir_.pathTo("base"))));
    const QModelIndex health = cell("a.mons", "Health");
    window_.view()->selectionModel()->select(health, QItemSelectionModel::ClearAndSelect);
    window_.findChild<QAction*>("mnuRevertToBase")->trigger();
    EXPECT_EQ(health.data().toString(), "1");
    // An edit as any other: marked until Apply writes it, and no longer unlike the base.
    EXPECT_TRUE(window_.table().marked(static_cast<std::size_t>(health.row()), static_cast<std::size_t>(health.column())));
    EXPECT_FALSE(window_.base().differing(window_.table(), static_cast<std::size_t>(health.row()),
                                          static_cast<std::size_t>(health.column())));
    EXPECT_EQ(testing::contents(dir_.pathTo("mod/a.mons")), with(with(unit(1), "Health", 5), "Cost", 1));
    window_.apply();
    EXPECT_EQ(testing::contents(dir_.pathTo("mod/a.mons")), with(with(unit(1), "Health", 1), "Cost", 1));
}

}  // namespace
}  // namespace tavo

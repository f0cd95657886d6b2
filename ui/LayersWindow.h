// The layers view: a base folder and several mods in their order (exchange/Layers.h), a row per
// file and field that some mod changes, with a column per layer, the value the game loads and
// the status. Changed, conflict, copy and new rows are coloured, and each status is also told by
// a sign and its name in the Status column, with a legend, so that no state is told by colour
// alone. In a conflict row the user ticks the layer whose value the merge takes; Merge into New
// Mod... runs the merge with those choices into a new or empty folder.
#pragma once

#include <QAbstractTableModel>
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "exchange/Layers.h"

class QLabel;
class QTableView;

namespace tavo::ui {

class LayersModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    // The columns before the layers' and after them.
    static constexpr int kFileColumn = 0, kFieldColumn = 1, kFirstLayerColumn = 2;

    explicit LayersModel(QObject* parent = nullptr);

    void setLayers(exchange::LayerSet layers);
    const exchange::LayerSet& layers() const { return layers_; }
    const std::vector<exchange::LayerRow>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int winnerColumn() const { return kFirstLayerColumn + static_cast<int>(layers_.folders.size()); }
    int statusColumn() const { return winnerColumn() + 1; }
    // The layer a column shows (0 the base), or nothing for the other columns.
    std::optional<std::size_t> layerOf(int column) const;

    // A conflict row's chosen layer (a mod that changes the part), or nothing.
    std::optional<std::size_t> chosen(int row) const;
    bool choose(int row, std::size_t layer);
    // The choices as the merge takes them: the chosen layer's value for each part.
    exchange::MergeChoices choices() const;

    // The sign and name that tell a status beside its colour: "! conflict", "~ changed".
    static QString statusText(exchange::LayerStatus status);

private:
    exchange::LayerSet layers_;
    std::vector<exchange::LayerRow> rows_;
    std::map<int, std::size_t> chosen_;  // by row
};

// The folder dialog of the layers window (nothing when cancelled); tests replace it, and an
// empty function restores the real one.
using FolderChooser = std::function<std::optional<QString>(QWidget* parent, const QString& title)>;
void setLayersFolderChooser(FolderChooser chooser);

class LayersWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit LayersWindow(FileOps& files = systemFileOps(), QWidget* parent = nullptr);

    // Reads the layers into the view; the faults go to the status line. False when the base
    // or a mod could not be listed at all (the message is shown).
    bool open(const QString& base, const QStringList& mods);
    // File > Open Mods...: the base's folder, then each mod's in the order the game loads them,
    // until the folder dialog is cancelled.
    void chooseLayers();
    // File > Merge into New Mod...: the merge with the window's choices into the folder chosen;
    // conflicts not chosen, or a folder that cannot take it, are named and nothing is written.
    void mergeIntoNewMod();

    LayersModel& model() { return *model_; }
    QTableView* view() const { return view_; }
    QLabel* legend() const { return legend_; }

private:
    void say(const QString& text);

    FileOps& files_;
    LayersModel* model_;
    QTableView* view_;
    QLabel* legend_;
    QLabel* status_;
};

}  // namespace tavo::ui

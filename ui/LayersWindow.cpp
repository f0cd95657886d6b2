/*
 * Shows a base folder and its mods as one table and writes the merge that the user settles there.
 * Opening reads the folders into a layer set, which the model keeps together with the rows derived
 * from it; texts, colours and check boxes are computed from these on demand. Ticks are kept by row
 * number, so they hold just for the set they were made on and are dropped with it. Merging passes
 * that set and the ticks, turned into values, to the exchange functions, and asks for a target
 * folder only once no conflict or fault is left.
 */
#include "ui/LayersWindow.h"

#include <QBrush>
#include <QColor>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include "ui/Dialogs.h"

namespace tavo::ui {
namespace {

using exchange::LayerFile;
using exchange::LayerRow;
using exchange::LayerStatus;

// Built on first use, so a replacement set during static initialisation already finds it
// constructed.
FolderChooser& folderChooser() {
    static FolderChooser chooser;
    return chooser;
}

// A replaced chooser's answer is returned as it is; the real dialog reports a cancel as an empty
// path, which becomes nothing here.
std::optional<QString> chooseFolderTitled(QWidget* parent, const QString& title) {
    if (folderChooser()) return folderChooser()(parent, title);
    const QString path = QFileDialog::getExistingDirectory(parent, title);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

// A light colour per status, dark text on it; the sign beside the name says the same.
QColor colourOf(LayerStatus status) {
    // Changed and SameChange share a colour, so the sign from statusText is what tells them apart.
    // Unchanged gets an invalid colour.
    switch (status) {
    case LayerStatus::Changed:
    case LayerStatus::SameChange: return {0xd8, 0xf0, 0xd0};
    case LayerStatus::Conflict: return {0xf8, 0xd0, 0xc8};
    case LayerStatus::Copy: return {0xe0, 0xe0, 0xe8};
    case LayerStatus::New: return {0xd0, 0xe0, 0xf8};
    case LayerStatus::Unchanged: break;
    }
    return {};
}

// The length is passed along so that a zero byte inside the text does not cut it short.
QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

void setLayersFolderChooser(FolderChooser chooser) { folderChooser() = std::move(chooser); }

LayersModel::LayersModel(QObject* parent) : QAbstractTableModel(parent) {}

// The rows index into layers_.files, so they are derived from the stored set after the move, and
// old ticks would point at unrelated rows. All three change inside one reset, which makes the
// views discard their indexes and counts.
void LayersModel::setLayers(exchange::LayerSet layers) {
    beginResetModel();
    layers_ = std::move(layers);
    rows_ = exchange::changedRows(layers_);
    chosen_.clear();
    endResetModel();
}

// A cell has no children: a table model must answer zero for a valid parent.
int LayersModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

// No columns until a set is loaded. With a base and two mods the winner column is 2 + 3 = 5 and
// the status column 6, which makes 7 columns.
int LayersModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || layers_.folders.empty() ? 0 : statusColumn() + 1;
}

// With a base and two mods, columns 2, 3 and 4 give layers 0, 1 and 2; column 5, the winner, gives
// nothing.
std::optional<std::size_t> LayersModel::layerOf(int column) const {
    if (column < kFirstLayerColumn || column >= winnerColumn()) return std::nullopt;
    return static_cast<std::size_t>(column - kFirstLayerColumn);
}

QString LayersModel::statusText(LayerStatus status) {
    const QString name = QString::fromUtf8(exchange::statusName(status).data(),
                                           static_cast<qsizetype>(exchange::statusName(status).size()));
    switch (status) {
    case LayerStatus::Changed: return "~ " + name;
    case LayerStatus::SameChange: return "= " + name;
    case LayerStatus::Conflict: return "! " + name;
    case LayerStatus::Copy: return "# " + name;
    case LayerStatus::New: return "+ " + name;
    case LayerStatus::Unchanged: break;
    }
    return name;
}

// The winner column borrows the winning layer's number, so that it shows its value through the
// same path as a layer's own cell. That is why the test for a changing cell has to exclude that
// column by name: otherwise the winner would be coloured and get a check box too.
QVariant LayersModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const LayerRow& row = rows_[static_cast<std::size_t>(index.row())];
    const LayerFile& file = layers_.files[row.file];
    const int column = index.column();
    const std::optional<std::size_t> layer =
        column == winnerColumn() ? std::optional(file.winner()) : layerOf(column);
    const auto valueIn = [&](std::size_t l) -> QString {
        // Tested first, because the part's value is dereferenced below and a layer without the
        // file has none to show.
        if (!file.has(l)) return "-";
        // A whole-file row has no single value to show, so a word tells what the layer holds.
        if (row.wholeFile) return l == 0 ? "base" : file.isNew() ? "new" : file.isCopy(l) ? "copy" : "changed";
        return fromUtf8(*file.shown(l, row.part));
    };
    // A layer's cell that changes the part (or holds the copy): coloured as the row's status.
    const bool changes = layer && *layer > 0 && column != winnerColumn() && file.has(*layer) &&
                         (row.wholeFile ? row.status == LayerStatus::New || file.isCopy(*layer)
                                        : file.changes(*layer, row.part));
    switch (role) {
    case Qt::DisplayRole:
        if (column == kFileColumn) return fromUtf8(file.name);
        if (column == kFieldColumn)
            return row.wholeFile ? QString::fromUtf8(exchange::kWholeFile.data()) : fromUtf8(exchange::partName(row.part));
        if (column == statusColumn()) return statusText(row.status);
        if (layer) return valueIn(*layer);
        return {};
    case Qt::BackgroundRole:
        if (column == statusColumn() || changes) return QBrush(colourOf(row.status));
        return {};
    case Qt::ForegroundRole:
        if (column == statusColumn() || changes) return QBrush(Qt::black);
        return {};
    case Qt::CheckStateRole:
        // An invalid result means no check box at all, which flags() relies on. Past this line the
        // layer is known, so a row without a choice compares unequal and shows every box unticked.
        if (row.status != LayerStatus::Conflict || !changes) return {};
        return chosen(index.row()) == layer ? Qt::Checked : Qt::Unchecked;
    case Qt::ToolTipRole:
        if (row.status == LayerStatus::Conflict && changes)
            return QString("Tick to take this mod's value in Merge into New Mod...");
        if (column == statusColumn()) return statusText(row.status);
        return {};
    default: return {};
    }
}

std::optional<std::size_t> LayersModel::chosen(int row) const {
    const auto at = chosen_.find(row);
    if (at == chosen_.end()) return std::nullopt;
    return at->second;
}

// Keeps one layer per row, so the boxes of a row act like radio buttons: ticking layer 2 after
// layer 1 overwrites the entry. Refuses whole-file rows, rows without a conflict and layers that
// do not change the part; choices() depends on this when it reads the chosen cell.
bool LayersModel::choose(int row, std::size_t layer) {
    if (row < 0 || row >= rowCount()) return false;
    const LayerRow& r = rows_[static_cast<std::size_t>(row)];
    if (r.status != LayerStatus::Conflict) return false;
    if (r.wholeFile || !layers_.files[r.file].changes(layer, r.part)) return false;
    chosen_[row] = layer;
    // The whole span of layer columns is announced, since the box that loses its tick must be
    // redrawn as well.
    emit dataChanged(index(row, kFirstLayerColumn), index(row, winnerColumn() - 1), {Qt::CheckStateRole});
    return true;
}

// Clearing a tick is refused, so a choice can be moved to another mod but not withdrawn short of
// loading a set anew.
bool LayersModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const std::optional<std::size_t> layer = layerOf(index.column());
    if (role != Qt::CheckStateRole || !layer || value.toInt() != Qt::Checked) return false;
    return choose(index.row(), *layer);
}

// Asks data() whether the cell has a check state, so that the box drawn and the box that can be
// clicked stay the same.
Qt::ItemFlags LayersModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (data(index, Qt::CheckStateRole).isValid()) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

// Layer 0 is the base, so the layer number serves directly as the mod's number: folders[1] is
// headed "Mod 1: " and its name.
QVariant LayersModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    if (section == kFileColumn) return QString("File");
    if (section == kFieldColumn) return QString("Field");
    if (section == winnerColumn()) return QString("Winner");
    if (section == statusColumn()) return QString("Status");
    if (const std::optional<std::size_t> layer = layerOf(section))
        return *layer == 0 ? QString("Base") : QString("Mod %1: %2").arg(*layer).arg(fromUtf8(layers_.folders[*layer]));
    return {};
}

exchange::MergeChoices LayersModel::choices() const {
    exchange::MergeChoices out;
    for (const auto& [row, layer] : chosen_) {
        const LayerRow& r = rows_[static_cast<std::size_t>(row)];
        const LayerFile& file = layers_.files[r.file];
        // Keyed by file and part name instead of row number, which means nothing outside this
        // model. The dereference rests on choose() having admitted only layers that change the
        // part, and on setLayers() clearing the ticks.
        out.values[{file.key, exchange::partName(r.part)}] = *file.cell(layer, r.part);
    }
    return out;
}

// The file operations are held by reference and must outlive the window; the widgets and the model
// belong to it as their parent.
LayersWindow::LayersWindow(FileOps& files, QWidget* parent) : QMainWindow(parent), files_(files) {
    setObjectName("LayersWindow");
    setWindowTitle("Mods");
    model_ = new LayersModel(this);
    view_ = new QTableView(this);
    view_->setObjectName("layersView");
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectItems);
    view_->verticalHeader()->hide();
    legend_ = new QLabel(this);
    legend_->setObjectName("legend");
    legend_->setTextFormat(Qt::RichText);
    QString legend = "Status: ";
    // Built from the same colour and text functions as the cells, so the legend cannot drift from
    // the table. The texts are escaped because the label reads them as HTML.
    for (const LayerStatus s : {LayerStatus::Changed, LayerStatus::SameChange, LayerStatus::Conflict, LayerStatus::Copy,
                                LayerStatus::New})
        legend += QString("<span style=\"background-color:%1;color:black\">&nbsp;%2&nbsp;</span> ")
                      .arg(colourOf(s).name(), LayersModel::statusText(s).toHtmlEscaped());
    legend += "&nbsp;In a conflict, tick the mod whose value the merge takes.";
    legend_->setText(legend);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(legend_);
    layout->addWidget(view_);
    setCentralWidget(central);
    status_ = new QLabel(this);
    status_->setObjectName("status");
    statusBar()->addWidget(status_, 1);

    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("mnuFile");
    QAction* open = file->addAction("&Open Mods...", this, [this] { chooseLayers(); });
    open->setObjectName("mnuOpenMods");
    QAction* merge = file->addAction("&Merge into New Mod...", this, [this] { mergeIntoNewMod(); });
    merge->setObjectName("mnuMergeIntoNewMod");
    file->addSeparator();
    file->addAction("&Close", QKeySequence("Ctrl+W"), this, [this] { close(); })->setObjectName("mnuClose");
    resize(900, 600);
}

void LayersWindow::say(const QString& text) { status_->setText(text); }

bool LayersWindow::open(const QString& base, const QStringList& mods) {
    std::vector<std::string> modPaths;
    for (const QString& mod : mods) modPaths.push_back(mod.toUtf8().toStdString());
    exchange::LayerSet set = exchange::readLayers(base.toUtf8().toStdString(), modPaths, files_);
    // Copied before the set is moved into the model, as the status text needs them afterwards.
    const std::vector<std::string> faults = set.faults;
    model_->setLayers(std::move(set));
    view_->resizeColumnsToContents();
    int conflicts = 0;
    // Each comparison adds 0 or 1: twelve rows with three conflicts read "12 changes, 3
    // conflicts". Of several faults the count and the first one are shown.
    for (const LayerRow& row : model_->rows()) conflicts += row.status == LayerStatus::Conflict;
    QString text = QString("%1 changes, %2 conflicts").arg(model_->rowCount()).arg(conflicts);
    if (!faults.empty()) text += QString("; %1 could not be read: %2").arg(faults.size()).arg(fromUtf8(faults.front()));
    say(text);
    show();
    return true;
}

void LayersWindow::chooseLayers() {
    const std::optional<QString> base = chooseFolderTitled(this, "Base Game Folder");
    if (!base) return;
    QStringList mods;
    // The title counts ahead, so after two folders it asks for "Mod 3 Folder". Cancelling ends the
    // list; with no mod chosen yet, the table stays as it was.
    while (const std::optional<QString> mod =
               chooseFolderTitled(this, QString("Mod %1 Folder (Cancel when all are chosen)").arg(mods.size() + 1)))
        mods.push_back(*mod);
    if (mods.isEmpty()) return;
    open(*base, mods);
}

void LayersWindow::mergeIntoNewMod() {
    const exchange::LayerSet& set = model_->layers();
    // Nothing has been loaded yet, so there is nothing to merge.
    if (set.folders.empty()) return;
    // The merge is worked out in full before a folder is asked for, so an undecided conflict stops
    // it while the disk is still untouched.
    const exchange::MergeResult merged = exchange::mergeLayers(set, model_->choices());
    const QString title = "Merge into New Mod";
    if (!merged.conflicts.empty() || !merged.faults.empty()) {
        QStringList lines;
        for (const auto& [name, part] : merged.conflicts)
            lines << QString("%1, %2: no mod is ticked").arg(fromUtf8(name), fromUtf8(part));
        for (const std::string& fault : merged.faults) lines << fromUtf8(fault);
        showMessage(this, title, "Nothing was written. Choose a mod in each conflict first:\n" + lines.join("\n"));
        return;
    }
    const std::optional<QString> into = chooseFolderTitled(this, "New Mod Folder");
    if (!into) return;
    const std::string out = into->toUtf8().toStdString();
    // The layers' own folders are passed too, so the target can be checked against them before the
    // first write.
    if (const std::optional<std::string> refused = exchange::refuseMergeFolder(out, set.folders)) {
        showMessage(this, title, fromUtf8(*refused) + "\nNothing was written.");
        return;
    }
    const exchange::MergeWritten written = exchange::writeMerge(files_, out, merged.files);
    // A failure can come midway; the files already written are counted in the message and not
    // removed here.
    if (!written.failure.empty()) {
        showMessage(this, title,
                    fromUtf8(written.failure) + QString("\n%1 files were written before it.").arg(written.files));
        return;
    }
    say(QString("%1 files written into %2.").arg(written.files).arg(*into));
}

}  // namespace tavo::ui

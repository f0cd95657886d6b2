// The table window's commands over many cells at once: Set Cells from an expression.
#include <QItemSelectionModel>
#include <QMenu>
#include <QTableView>
#include <algorithm>

#include "exchange/Expression.h"
#include "ui/Dialogs.h"
#include "ui/QtText.h"
#include "ui/SetCellsDialog.h"
#include "ui/TableWindow.h"

namespace tavo::ui {
namespace {

QString cellsWord(std::size_t n) { return n == 1 ? QString("1 cell") : QString("%1 cells").arg(n); }

// The first faults of a refused block, one a line, and how many more there were.
QString faultLines(const RecordTable::Block& block) {
    constexpr std::size_t kShown = 10;
    QString text;
    for (std::size_t i = 0; i < block.faults.size() && i < kShown; ++i) text += fromUtf8Text(block.faults[i]) + "\n";
    const std::size_t more = block.faults.size() - std::min(block.faults.size(), kShown) + block.moreFaults;
    if (more > 0) text += QString("... and %1 more.\n").arg(more);
    return text.trimmed();
}

}  // namespace

void TableWindow::addWorkbenchCommands(QMenu* edit) {
    edit->addSeparator();
    QAction* setCells = edit->addAction("Set C&ells...");
    setCells->setObjectName("mnuSetCells");
    setCells->setShortcut(QKeySequence("Ctrl+E"));
    connect(setCells, &QAction::triggered, this, [this] { chooseSetCells(); });
}

std::vector<std::pair<std::size_t, std::size_t>> TableWindow::selectedCells() const {
    std::vector<std::pair<std::size_t, std::size_t>> cells;
    for (const QModelIndex& i : view_->selectionModel()->selectedIndexes())
        cells.emplace_back(static_cast<std::size_t>(i.row()), static_cast<std::size_t>(i.column()));
    std::ranges::sort(cells);
    return cells;
}

void TableWindow::chooseSetCells() {
    const auto cells = selectedCells();
    if (cells.empty()) {
        say("Set Cells: select the cells to set first.");
        return;
    }
    SetCellsDialog dialog(this, static_cast<int>(cells.size()),
                          [this](const QString& e, bool clamp) { return previewSetCells(e, clamp); });
    if (dialog.exec() == QDialog::Accepted) setCellsFrom(dialog.expression(), dialog.clamp());
}

QString TableWindow::previewSetCells(const QString& expression, bool clamp) const {
    std::string why;
    const std::optional<exchange::Expression> e = exchange::Expression::parse(table_.kind(), expression.toStdString(), why);
    if (!e) return fromUtf8Text(why);
    const auto cells = selectedCells();
    const RecordTable::Block block = table_.computeCells(cells, *e, clamp);
    if (!block) {
        const std::size_t refused = block.faults.size() + block.moreFaults;
        return QString("%1 of %2 refused, so none would be set: %3")
            .arg(cellsWord(refused), QString::number(cells.size()), fromUtf8Text(block.faults.front()));
    }
    QString text = QString("%1 of %2 would change.").arg(cellsWord(block.cellsChanged)).arg(cells.size());
    QStringList first;
    for (std::size_t i = 0; i < block.cells.size() && first.size() < 5; ++i) {
        const RecordTable::CellText& c = block.cells[i];
        const QString now = fromUtf8Text(table_.cell(c.row, c.column));
        if (now == fromUtf8Text(c.text)) continue;
        first << QString("%1 %2: %3 -> %4")
                     .arg(fromUtf8Text(table_.fileName(c.row)), fromUtf8Text(table_.columnName(c.column)), now,
                          fromUtf8Text(c.text));
    }
    if (!first.isEmpty()) text += " " + first.join(", ") + (block.cellsChanged > 5 ? ", ..." : "");
    return text;
}

bool TableWindow::setCellsFrom(const QString& expression, bool clamp) {
    std::string why;
    const std::optional<exchange::Expression> e = exchange::Expression::parse(table_.kind(), expression.toStdString(), why);
    if (!e) {
        showMessage(this, windowTitle(), "Nothing was set.\n\n" + fromUtf8Text(why));
        say("Nothing was set.");
        return false;
    }
    RecordTable::Block block = table_.computeCells(selectedCells(), *e, clamp);
    if (block) block = table_.setCells(block.cells);
    if (!block) {
        showMessage(this, windowTitle(), "Nothing was set.\n\n" + faultLines(block));
        say("Nothing was set.");
        return false;
    }
    model_->refresh();
    updateCommands();
    say(QString("Set Cells: %1 changed in %2; Apply writes them.")
            .arg(cellsWord(block.cellsChanged),
                 block.filesChanged == 1 ? QString("1 file") : QString("%1 files").arg(block.filesChanged)));
    return true;
}

}  // namespace tavo::ui

#include "ui/RecordViewWindow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/Fonts.h"
#include "ui/QtText.h"

namespace tavo::ui {
namespace {

// The rows of one level below parent, the tree's invisible root for the fields of the record.
void fill(QTreeWidgetItem* parent, const std::vector<RecordViewRow>& rows, const QFont& fixed) {
    using C = RecordViewWindow::Column;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RecordViewRow& row = rows[i];
        const int at = static_cast<int>(i);
        const QString name = fromUtf8Text(row.name);
        QTreeWidgetItem* item = at < parent->childCount() ? parent->child(at) : nullptr;
        if (!item || item->text(C::NameColumn) != name) {
            if (item) delete parent->takeChild(at);
            item = new QTreeWidgetItem;
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            item->setTextAlignment(C::OffsetColumn, Qt::AlignRight | Qt::AlignTop);
            item->setTextAlignment(C::WidthColumn, Qt::AlignRight | Qt::AlignTop);
            for (const int c : {C::NameColumn, C::KindColumn, C::ValueColumn})
                item->setTextAlignment(c, Qt::AlignLeft | Qt::AlignTop);
            item->setFont(C::ValueColumn, fixed);
            parent->insertChild(at, item);
        }
        item->setText(C::OffsetColumn, QString::number(row.offset));
        item->setText(C::WidthColumn, QString::number(row.width));
        item->setText(C::NameColumn, name);
        item->setText(C::KindColumn, fromUtf8Text(row.kind));
        item->setText(C::ValueColumn, fromUtf8Text(row.value));
        fill(item, row.members, fixed);
    }
    while (parent->childCount() > static_cast<int>(rows.size()))
        delete parent->takeChild(parent->childCount() - 1);
}

// A plain widget is a pane to screen readers even as a window of its own; the structure
// view is a window, as an editor's main window is.
QAccessibleInterface* accessibleViewWindow(const QString& className, QObject* object) {
    const bool view = className == RecordViewWindow::staticMetaObject.className();
    if (!view || !object->isWidgetType()) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

}  // namespace

RecordViewWindow::RecordViewWindow(const std::string& objectName, const std::string& editorCaption,
                                   QWidget* parent)
    : QWidget(parent, Qt::Window), heading_(new QLabel(this)), tree_(new QTreeWidget(this)) {
    // Once, for every structure view of the program.
    static const bool windowRole = (QAccessible::installFactory(accessibleViewWindow), true);
    Q_UNUSED(windowRole);
    setObjectName(QString::fromStdString(objectName));
    setAccessibleName("Header of " + fromUtf8Text(editorCaption));

    heading_->setObjectName("heading");
    heading_->setTextFormat(Qt::PlainText);
    heading_->setWordWrap(true);
    heading_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    tree_->setObjectName("fields");
    tree_->setAccessibleName("Fields of the record");
    tree_->setColumnCount(ColumnCount);
    tree_->setHeaderLabels({"Name", "Offset", "Width", "Kind", "Value"});
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setDragEnabled(false);
    tree_->setAcceptDrops(false);
    tree_->setUniformRowHeights(false);  // opaque values take several lines
    tree_->setAlternatingRowColors(true);
    tree_->header()->setStretchLastSection(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    layout->addWidget(tree_, 1);
    // Hexadecimal bytes line up in a fixed-pitch font of the window's size; the control
    // bytes of a text show as Control Pictures, drawn by a symbol font behind it.
    fixed_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (font().pixelSize() > 0)
        fixed_.setPixelSize(font().pixelSize());
    else
        fixed_.setPointSizeF(font().pointSizeF());
    // The system names an alias ("Monospace") that a list of families does not look up.
    fixed_.setFamily(QFontInfo(fixed_).family());
    fixed_ = withSymbols(fixed_);
    resize(600, 640);
}

void RecordViewWindow::setView(const RecordView& view) {
    setWindowTitle(fromUtf8Text(view.title));
    heading_->setText(fromUtf8Text(view.heading));
    const bool first = tree_->topLevelItemCount() == 0;
    fill(tree_->invisibleRootItem(), view.rows, fixed_);
    if (!first) return;
    // Wide enough for the members of every group too; the groups then start closed.
    tree_->expandAll();
    for (int c = NameColumn; c < ValueColumn; ++c)
        tree_->resizeColumnToContents(c);
    tree_->collapseAll();
}

}  // namespace tavo::ui

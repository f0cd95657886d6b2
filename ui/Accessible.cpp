/*
 * Gives screen readers their own view of two kinds of widget: read-only line edits and table
 * views. Qt asks the installed factory for an interface by class name and gets a ShownBox, a
 * Table, or null, which leaves the widget to Qt's own interfaces. A Table makes its cells and
 * headings when they are first asked for, registers them with QAccessible and keeps their ids by
 * child index until the model changes. Cells and headings store just a place and look the content
 * up in the model on each call. Install the factory before a widget's interface is first queried,
 * since Qt keeps the interface it made for an object.
 */
#include "ui/Accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QWindow>
#include <map>

namespace tavo::ui {
namespace {

// The key of a dynamic property on the line edit; setSpokenText and spokenTextGone write it,
// ShownBox::spoken reads it.
constexpr const char* kSpokenProperty = "spokenText";

// Maps an area in the widget's own coordinates to the screen. Positions of sections and cells
// count from a viewport, so callers pass the viewport, not the view.
QRect onScreen(const QWidget* widget, const QRect& area) {
    return QRect(widget->mapToGlobal(area.topLeft()), area.size());
}

// A box that only shows: read-only and not editable, as the screen shows it (Qt calls every
// line edit editable), with neither cursor nor selection; its text is the spoken one when
// one is set.
class ShownBox final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    // The role stays that of a text box; that it takes no typing is told by state().
    explicit ShownBox(QLineEdit* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    // Changes two flags of the widget's ordinary state, so focus, visibility and the rest are
    // still reported as Qt finds them.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.editable = false;
        return s;
    }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Value ? spoken() : QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        // The result travels as void*, so the cast must first pick the text interface's part of
        // this object; a plain this would point to another base.
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // An equal start and end mean that nothing is selected.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // The end is exclusive: of "114, 117", text(5, 8) is "117" and text(0, characterCount()) the
    // whole.
    QString text(int start, int end) const override { return spoken().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(spoken().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

private:
    // Read anew on each call, so a changed property or box text is heard at the next query. The
    // test is for a set property, not a non-empty one: an empty spoken text is still spoken
    // instead of the box's own.
    QString spoken() const {
        const QVariant set = widget()->property(kSpokenProperty);
        return set.isValid() ? set.toString() : static_cast<const QLineEdit*>(widget())->text();
    }
};

// The cells of a table view are children of its interface in the order Qt's own gives them,
// by which the view names the current cell to screen readers: row by row, the row of column
// headings first and each row's heading first in its row, the corner above the row headings
// first of all. A cell stands for its place, whatever the model holds there now.
int childIndex(const QTableView* view, int row, int column) {
    // Headings pass -1 for the row or column they lie outside of. With 3 columns a row takes 4
    // places: the corner (-1, -1) is 0, the first column's heading 1, the first row's heading 4,
    // and cell (1, 2) is 2 * 4 + 3 = 11. Table::child undoes this sum, so change both together.
    return (row + 1) * (view->model()->columnCount() + 1) + column + 1;
}

// A column's or a row's heading; the corner (section -1) has no name.
class HeaderCell final : public QAccessibleInterface {
public:
    HeaderCell(QTableView* view, Qt::Orientation orientation, int section)
        : view_(view), orientation_(orientation), section_(section) {}

    // The count is asked anew, so a heading whose section was removed turns invalid. The corner's
    // -1 stays below any count.
    bool isValid() const override {
        if (!view_) return false;
        const QAbstractItemModel* model = view_->model();
        return section_ < (orientation_ == Qt::Horizontal ? model->columnCount() : model->rowCount());
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        // The corner is stopped here, before -1 could reach the model as a section.
        if (t != QAccessible::Name || !view_ || section_ < 0) return {};
        return view_->model()->headerData(section_, orientation_, Qt::DisplayRole).toString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!view_ || section_ < 0) return {};
        const QHeaderView* h = header();
        // The position counts from the header's viewport and so follows scrolling. A column at 80,
        // 50 wide, in a header 20 high gives (80, 0, 50, 20) before the move to the screen.
        const int at = h->sectionViewportPosition(section_), size = h->sectionSize(section_);
        return onScreen(h->viewport(), orientation_ == Qt::Horizontal ? QRect(at, 0, size, h->height())
                                                                        : QRect(0, at, h->width(), size));
    }
    QAccessible::Role role() const override {
        // The corner is made with the horizontal orientation, so it reports itself as a column
        // heading.
        return orientation_ == Qt::Horizontal ? QAccessible::ColumnHeader : QAccessible::RowHeader;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        // The order matters: header() dereferences the view, so the null check has to come first.
        s.invisible = !view_ || !header()->isVisible();
        return s;
    }
    int section() const { return section_; }
    Qt::Orientation orientation() const { return orientation_; }

private:
    QHeaderView* header() const {
        return orientation_ == Qt::Horizontal ? view_->horizontalHeader() : view_->verticalHeader();
    }

    // Becomes null when the view is destroyed, which the checks above rely on.
    QPointer<QTableView> view_;
    Qt::Orientation orientation_;
    int section_;
};

// A cell: named and described as the model says, editable when the model lets it take typing.
class TableCell final : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    TableCell(QTableView* view, int row, int column) : view_(view), row_(row), column_(column) {}

    // The index is built from the model as it is now, so a cell beyond the present rows or columns
    // is invalid.
    bool isValid() const override { return index().isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        const QModelIndex i = index();
        if (!i.isValid()) return {};
        if (t == QAccessible::Name) {
            // The model's accessible text wins; a model that gives none, or an empty one, has its
            // displayed text read instead.
            const QString name = i.data(Qt::AccessibleTextRole).toString();
            return name.isEmpty() ? i.data(Qt::DisplayRole).toString() : name;
        }
        return t == QAccessible::Description ? i.data(Qt::AccessibleDescriptionRole).toString() : QString();
    }
    void setText(QAccessible::Text, const QString& text) override {
        const QModelIndex i = index();
        // Writes through the model as an edit in the view would, whichever kind of text is named.
        // An invalid index has no flags, so nothing is written and view_ is not touched. The
        // model's answer is dropped, so a refused value goes unreported.
        if (i.flags() & Qt::ItemIsEditable) view_->model()->setData(i, text, Qt::EditRole);
    }
    QRect rect() const override {
        const QModelIndex i = index();
        return i.isValid() ? onScreen(view_->viewport(), view_->visualRect(i)) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override {
        QAccessible::State s;
        const QModelIndex i = index();
        if (!i.isValid()) return s;
        // A cell scrolled wholly out of the viewport counts as invisible; one that shows in part
        // does not.
        s.invisible = !view_->viewport()->rect().intersects(view_->visualRect(i));
        s.selected = view_->selectionModel()->isSelected(i);
        s.focused = view_->currentIndex() == i;
        const Qt::ItemFlags flags = i.flags();
        // Both follow the one flag: a cell the model does not let be selected is not offered for
        // focus either.
        s.selectable = s.focusable = (flags & Qt::ItemIsSelectable) != 0;
        s.editable = (flags & Qt::ItemIsEditable) != 0;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
    }

    // isValid() comes first because it is false once the view is gone, and the rest dereferences
    // the view.
    bool isSelected() const override { return isValid() && view_->selectionModel()->isSelected(index()); }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {header(childIndex(view_, -1, column_))}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {header(childIndex(view_, row_, -1))}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    int row() const { return row_; }
    int column() const { return column_; }

private:
    QModelIndex index() const { return view_ ? view_->model()->index(row_, column_) : QModelIndex(); }
    // Goes through the table's child(), so the heading handed out is the one registered there and
    // not a second object for the same place.
    QAccessibleInterface* header(int at) const { return view_ ? parent()->child(at) : nullptr; }

    QPointer<QTableView> view_;
    int row_;
    int column_;
};

// A table view with its cells and headings. It selects as the view does, a cell at a time: a
// row or a column is not selected as a whole.
class Table final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit Table(QTableView* view) : QAccessibleWidget(view, QAccessible::Table) {}
    // The children are registered with Qt separately and would outlive the table unless they are
    // deleted here.
    ~Table() override { forgetChildren(); }
    // A copy would hold the same ids and delete the children a second time.
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    // Counts the row of column headings and the column of row headings too: 2 rows of 3 columns
    // make 3 * 4 = 12 children, and an empty model still has the corner.
    int childCount() const override { return (rowCount() + 1) * (columnCount() + 1); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        // A place asked for before gives the same interface again, so its identity holds between
        // calls until forgetChildren().
        if (const auto known = children_.find(index); known != children_.end())
            return QAccessible::accessibleInterface(known->second);
        // The reverse of childIndex. With 3 columns, 11 gives row 11 / 4 - 1 = 1 and column 11 % 4
        // - 1 = 2; 4 gives row 0 and column -1, a row heading; 0 gives -1 for both, the corner.
        const int row = index / (columnCount() + 1) - 1, column = index % (columnCount() + 1) - 1;
        QAccessibleInterface* made = nullptr;
        if (row >= 0 && column >= 0)
            made = new TableCell(view(), row, column);
        else if (row >= 0)
            made = new HeaderCell(view(), Qt::Vertical, row);
        else
            made = new HeaderCell(view(), Qt::Horizontal, column);
        // Registering hands the object to Qt, which deletes it by its id; do not delete it
        // directly. The map is mutable because child() is const.
        children_[index] = QAccessible::registerAccessibleInterface(made);
        return made;
    }
    // Works from the place the child stores, without a search of the map. The corner, horizontal
    // with section -1, comes out as 0.
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (const auto* cell = dynamic_cast<const TableCell*>(child)) return childIndex(view(), cell->row(), cell->column());
        if (const auto* h = dynamic_cast<const HeaderCell*>(child))
            return h->orientation() == Qt::Horizontal ? childIndex(view(), -1, h->section())
                                                      : childIndex(view(), h->section(), -1);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // The point comes in screen coordinates, while indexAt expects those of the viewport. A
        // point on no cell gives null.
        const QModelIndex i = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return i.isValid() ? cellAt(i.row(), i.column()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        const QModelIndex i = view()->currentIndex();
        return view()->hasFocus() && i.isValid() ? cellAt(i.row(), i.column()) : nullptr;
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        // Without these bounds a wrong column would land on another child: with 3 columns, (0, 3)
        // sums to 8, the heading of row 1.
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return nullptr;
        return child(childIndex(view(), row, column));
    }
    int selectedCellCount() const override { return static_cast<int>(view()->selectionModel()->selectedIndexes().size()); }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        for (const QModelIndex& i : view()->selectionModel()->selectedIndexes()) cells << cellAt(i.row(), i.column());
        return cells;
    }
    QString columnDescription(int column) const override {
        return view()->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    QString rowDescription(int row) const override {
        return view()->model()->headerData(row, Qt::Vertical, Qt::DisplayRole).toString();
    }
    int selectedColumnCount() const override { return static_cast<int>(selectedColumns().size()); }
    int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
    // A view without a model counts as empty, which leaves the corner as the one child.
    int columnCount() const override { return view()->model() ? view()->model()->columnCount() : 0; }
    int rowCount() const override { return view()->model() ? view()->model()->rowCount() : 0; }
    QList<int> selectedColumns() const override {
        QList<int> columns;
        // Lists the columns that are selected from top to bottom; single selected cells do not
        // bring their column in.
        for (const QModelIndex& i : view()->selectionModel()->selectedColumns()) columns << i.column();
        return columns;
    }
    QList<int> selectedRows() const override {
        QList<int> rows;
        for (const QModelIndex& i : view()->selectionModel()->selectedRows()) rows << i.row();
        return rows;
    }
    bool isColumnSelected(int column) const override { return view()->selectionModel()->isColumnSelected(column); }
    bool isRowSelected(int row) const override { return view()->selectionModel()->isRowSelected(row); }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Rows and columns came or went: the children are made anew as they are asked for.
    void modelChange(QAccessibleTableModelChangeEvent*) override { forgetChildren(); }

private:
    // The constructor takes nothing but a QTableView, so the cast holds.
    QTableView* view() const { return static_cast<QTableView*>(widget()); }
    // Kept ids go stale when the column count changes, because the index depends on it: 4 is the
    // first row's heading with 3 columns but the fourth column's heading with 4. The map is
    // cleared along with the objects, so no id is looked up or deleted again.
    void forgetChildren() {
        for (const auto& [index, id] : children_) QAccessible::deleteAccessibleInterface(id);
        children_.clear();
    }

    // From the child index to the id Qt gave at registration; it holds just the children asked for
    // so far.
    mutable std::map<int, QAccessible::Id> children_;
};

// Qt tries an object's class name first and then those of its base classes, so subclasses get here
// under these names too. Null passes the object on to Qt's other factories. Qt owns what is
// returned.
QAccessibleInterface* accessibleFor(const QString& className, QObject* object) {
    if (className == QLatin1String("QLineEdit")) {
        auto* box = qobject_cast<QLineEdit*>(object);
        // Read-only is tested when Qt first asks; a box switched later keeps the interface it got
        // then.
        return box && box->isReadOnly() ? new ShownBox(box) : nullptr;
    }
    if (className == QLatin1String("QTableView")) {
        auto* view = qobject_cast<QTableView*>(object);
        return view ? new Table(view) : nullptr;
    }
    return nullptr;
}

}  // namespace

void installAccessibleInterfaces() {
    // The static's initializer runs once, so further calls do not install the factory again; the
    // comma expression just gives it a value.
    static const bool installed = (QAccessible::installFactory(accessibleFor), true);
    Q_UNUSED(installed);
}

// Sets the property and nothing more: no accessibility event is sent, and the box's shown text
// stays as it is.
void setSpokenText(QLineEdit* box, const QString& spoken) { box->setProperty(kSpokenProperty, spoken); }

// An invalid QVariant removes a dynamic property, so spoken() falls back to the box's text. An
// empty string would instead be spoken as empty.
void spokenTextGone(QLineEdit* box) { box->setProperty(kSpokenProperty, QVariant()); }

}  // namespace tavo::ui

// The structure view of an editor's record as a window of its own: the file line, then a
// tree of the fields (name, offset, width, kind, value) with the groups as collapsible
// branches. It only shows: no cell can be edited.
#pragma once

#include <QFont>
#include <QWidget>

#include "editor/RecordView.h"

class QLabel;
class QTreeWidget;

namespace tavo::ui {

class RecordViewWindow final : public QWidget {
    Q_OBJECT

public:
    // The columns of the tree, left to right; the names carry the branches of the groups.
    enum Column { NameColumn, OffsetColumn, WidthColumn, KindColumn, ValueColumn, ColumnCount };

    // A top-level window that belongs to parent (closed and deleted with it) and never blocks it;
    // screen readers hear it as a window named after its editor ("Header of MONS Editor").
    RecordViewWindow(const std::string& objectName, const std::string& editorCaption, QWidget* parent);

    // Shows this content. Rows whose place and name did not change are updated in place, so
    // that the groups a user has expanded stay expanded.
    void setView(const RecordView& view);

    QLabel* heading() const { return heading_; }
    QTreeWidget* tree() const { return tree_; }

private:
    QLabel* heading_;
    QTreeWidget* tree_;
    QFont fixed_;
};

}  // namespace tavo::ui

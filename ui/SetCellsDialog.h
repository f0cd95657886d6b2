// Edit > Set Cells...: an expression over the row's number fields, a preview of what it
// does to the selected cells, and whether a value is rounded to a whole number and one
// beyond a field's range clamped.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "editor/RecordTable.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace tavo::ui {

class SetCellsDialog final : public QDialog {
    Q_OBJECT
public:
    using Fitting = RecordTable::Fitting;
    // `preview` tells what the expression would do with the fitting as ticked.
    SetCellsDialog(QWidget* parent, int cells, std::function<QString(const QString& expression, Fitting fitting)> preview);

    QString expression() const;
    Fitting fitting() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updatePreview();

    std::function<QString(const QString&, Fitting)> preview_;
    QLineEdit* expression_;
    QCheckBox* round_;
    QCheckBox* clamp_;
    QLabel* previewLabel_;
};

}  // namespace tavo::ui

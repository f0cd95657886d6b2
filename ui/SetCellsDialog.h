// Edit > Set Cells...: an expression over the row's number fields, a preview of what it
// does to the selected cells, and whether a value beyond a field's range is clamped.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace tavo::ui {

class SetCellsDialog final : public QDialog {
    Q_OBJECT
public:
    // `preview` tells what the expression would do with the clamp as given.
    SetCellsDialog(QWidget* parent, int cells, std::function<QString(const QString& expression, bool clamp)> preview);

    QString expression() const;
    bool clamp() const;

private:
    void updatePreview();

    std::function<QString(const QString&, bool)> preview_;
    QLineEdit* expression_;
    QCheckBox* clamp_;
    QLabel* previewLabel_;
};

}  // namespace tavo::ui

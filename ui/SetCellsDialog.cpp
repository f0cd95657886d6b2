#include "ui/SetCellsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tavo::ui {

SetCellsDialog::SetCellsDialog(QWidget* parent, int cells, std::function<QString(const QString&, Fitting)> preview)
    : QDialog(parent), preview_(std::move(preview)) {
    setObjectName("setCells");
    setWindowTitle("Set Cells");
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QString("Set the %1 selected cells to the value of an expression over each row's number "
                                     "fields, e.g. round(Health * 1.1), min(255, Health + 20) or "
                                     "if(Cost > 100, Health * 1.1, Health):")
                                 .arg(cells),
                             this);
    label->setWordWrap(true);
    layout->addWidget(label);
    expression_ = new QLineEdit(this);
    expression_->setObjectName("expression");
    expression_->setAccessibleName("Expression");
    label->setBuddy(expression_);
    layout->addWidget(expression_);
    round_ = new QCheckBox("&Round to a whole number", this);
    round_->setObjectName("round");
    layout->addWidget(round_);
    clamp_ = new QCheckBox("&Clamp to the field's range", this);
    clamp_->setObjectName("clamp");
    layout->addWidget(clamp_);
    previewLabel_ = new QLabel(this);
    previewLabel_->setObjectName("preview");
    previewLabel_->setWordWrap(true);
    previewLabel_->setTextFormat(Qt::PlainText);
    layout->addWidget(previewLabel_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(expression_, &QLineEdit::textChanged, this, &SetCellsDialog::updatePreview);
    for (QCheckBox* box : {round_, clamp_}) connect(box, &QCheckBox::toggled, this, &SetCellsDialog::updatePreview);
    resize(520, sizeHint().height());
}

QString SetCellsDialog::expression() const { return expression_->text(); }
SetCellsDialog::Fitting SetCellsDialog::fitting() const { return {.round = round_->isChecked(), .clamp = clamp_->isChecked()}; }

void SetCellsDialog::updatePreview() {
    previewLabel_->setText(expression_->text().trimmed().isEmpty() ? QString() : preview_(expression(), fitting()));
}

}  // namespace tavo::ui

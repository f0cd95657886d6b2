/*
 * Collects an expression and two options for changing a group of cells, and shows what they would
 * do while the user types. The constructor ties each change of the text or of a box to
 * updatePreview, which hands the current answers to the caller's preview function; the dialog
 * works out no values itself. expression() and fitting() read the widgets directly, so the preview
 * and the caller get the same answers.
 */
#include "ui/SetCellsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcutEvent>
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
    for (QCheckBox* box : {round_, clamp_}) {
        connect(box, &QCheckBox::toggled, this, &SetCellsDialog::updatePreview);
        // Lets eventFilter see the box's access key before the box acts on it.
        box->installEventFilter(this);
    }
    resize(520, sizeHint().height());
}

QString SetCellsDialog::expression() const { return expression_->text(); }
SetCellsDialog::Fitting SetCellsDialog::fitting() const { return {.round = round_->isChecked(), .clamp = clamp_->isChecked()}; }

// A box's access key ticks it at once. Qt's own shows the box pressed for a tenth of a second
// before it ticks, and a Return typed in that time would take the answer without it.
bool SetCellsDialog::eventFilter(QObject* watched, QEvent* event) {
    // Null for other watched objects, which go on to QDialog. So does an ambiguous shortcut, where
    // several widgets share the key and Qt moves the focus without ticking.
    auto* box = watched == round_ || watched == clamp_ ? static_cast<QCheckBox*>(watched) : nullptr;
    if (!box || event->type() != QEvent::Shortcut || static_cast<QShortcutEvent*>(event)->isAmbiguous())
        return QDialog::eventFilter(watched, event);
    box->setFocus(Qt::ShortcutFocusReason);
    box->toggle();
    // Taking the event keeps the box from starting its own delayed click, which would undo this
    // toggle.
    return true;
}

void SetCellsDialog::updatePreview() {
    // A blank expression, or one of spaces, clears the preview without calling preview_.
    previewLabel_->setText(expression_->text().trimmed().isEmpty() ? QString() : preview_(expression(), fitting()));
}

}  // namespace tavo::ui

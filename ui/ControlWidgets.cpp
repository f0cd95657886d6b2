#include "ui/ControlWidgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <limits>
#include <stdexcept>

#include "ui/QtText.h"

namespace tavo::ui {

int pixels(int twips) { return qRound(twips / 15.0); }

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

QRect pixelRect(const TwipsRect& r) {
    return {pixels(r.left), pixels(r.top), pixels(r.width), pixels(r.height)};
}

Qt::Alignment alignment(Alignment a) {
    switch (a) {
    case Alignment::Center: return Qt::AlignHCenter | Qt::AlignTop;
    case Alignment::Right: return Qt::AlignRight | Qt::AlignTop;
    case Alignment::Left: break;
    }
    return Qt::AlignLeft | Qt::AlignTop;
}

QWidget* makeLabel(const FormControl& c, QWidget* parent) {
    auto* l = new QLabel(qs(c.caption), parent);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(alignment(c.alignment));
    if (c.opaque) {
        // The system's window colours, as behind and in a text field.
        QPalette p = l->palette();
        p.setColor(QPalette::Window, p.color(QPalette::Base));
        p.setColor(QPalette::WindowText, p.color(QPalette::Text));
        l->setPalette(p);
        l->setAutoFillBackground(true);
    }
    return l;
}

QWidget* makeCheckBox(const FormControl& c, QWidget* parent) {
    auto* b = new QCheckBox(qs(c.caption), parent);
    if (c.captionSide == CaptionSide::Left) b->setLayoutDirection(Qt::RightToLeft);
    b->setChecked(c.checked);
    return b;
}

QWidget* makeFrame(const FormControl& c, QWidget* parent) { return new QGroupBox(qs(c.caption), parent); }

QWidget* makeCommandButton(const FormControl& c, QWidget* parent) {
    auto* b = new QPushButton(qs(c.caption), parent);
    b->setAutoDefault(false);
    return b;
}

// What every kind shares: name, place, state, tool tip and font.
void applyCommon(const FormControl& c, QWidget* w) {
    w->setObjectName(qs(c.name));
    w->setGeometry(pixelRect(c.rect));
    w->setEnabled(c.enabled);
    if (!c.toolTip.empty()) w->setToolTip(qs(c.toolTip));
    if (c.font) {
        QFont f(qs(c.font->family));
        f.setPointSizeF(c.font->points);
        f.setBold(c.font->bold);
        w->setFont(f);
    }
}

}  // namespace

ControlWidgets::ControlWidgets(const Form& form, QWidget* client, QObject* textBoxFilter)
    : form_(form), client_(client), textBoxFilter_(textBoxFilter) {
    for (const FormControl& c : form_.controls) {
        QWidget* parent = client_;
        if (!c.parent.empty()) {
            parent = find<QGroupBox>(c.parent);
            if (!parent) throw std::logic_error(form_.name + "." + c.name + ": its frame must come before it");
        }
        QWidget* w = make(c, parent);
        applyCommon(c, w);
        if (!widgets_.emplace(c.name, w).second) throw std::logic_error(form_.name + " repeats " + c.name);
    }
    // Controls placed over a frame without belonging to it stand in front of it.
    for (const FormControl& c : form_.controls)
        if (c.kind != ControlKind::Frame && c.parent.empty()) widgets_.at(c.name)->raise();

    for (std::size_t i = 1; i < form_.tabOrder.size(); ++i)
        QWidget::setTabOrder(widget(form_.tabOrder[i - 1]), widget(form_.tabOrder[i]));
}

QWidget* ControlWidgets::make(const FormControl& c, QWidget* parent) {
    switch (c.kind) {
    case ControlKind::Label: return makeLabel(c, parent);
    case ControlKind::TextBox: return makeTextBox(c, parent);
    case ControlKind::CheckBox: return makeCheckBox(c, parent);
    case ControlKind::OptionButton: return makeOptionButton(c, parent);
    case ControlKind::Frame: return makeFrame(c, parent);
    case ControlKind::CommandButton: return makeCommandButton(c, parent);
    }
    throw std::logic_error(form_.name + "." + c.name + ": unknown kind of control");
}

// A text box takes any length and only characters of the map; the first box that names a
// label is the one its access key goes to.
QWidget* ControlWidgets::makeTextBox(const FormControl& c, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setMaxLength(std::numeric_limits<int>::max());
    e->setValidator(new MappedTextValidator(e));
    e->installEventFilter(textBoxFilter_);
    if (auto* l = find<QLabel>(c.label); l && !l->buddy()) l->setBuddy(e);
    return e;
}

// Option buttons of one group exclude each other, wherever they stand.
QWidget* ControlWidgets::makeOptionButton(const FormControl& c, QWidget* parent) {
    auto* b = new QRadioButton(qs(c.caption), parent);
    QButtonGroup*& group = groups_[c.group];
    if (!group) group = new QButtonGroup(client_);
    group->addButton(b);
    return b;
}

QWidget* ControlWidgets::widget(const std::string& name) const {
    const auto it = widgets_.find(name);
    if (it == widgets_.end()) throw std::logic_error(form_.name + " has no control " + name);
    return it->second;
}

template <class T>
T* ControlWidgets::find(const std::string& name) const {
    const auto it = widgets_.find(name);
    return it == widgets_.end() ? nullptr : qobject_cast<T*>(it->second);
}

}  // namespace tavo::ui

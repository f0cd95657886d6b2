#include "ui/ControlWidgets.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <algorithm>
#include <limits>
#include <stdexcept>

#include "ui/Fonts.h"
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

// Whether every character of the text is the NUL picture, as in an unused name or a new
// record's text; an empty text is not.
bool onlyNulPictures(const QString& text) {
    const auto nul = [](QChar c) { return c == QChar(0x2400); };
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), nul);
}

// A key that puts text into a box: a character typed or a paste.
bool insertsText(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) return true;
    const QString text = event->text();
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}

// A text box that types nothing for an Alt+letter: a key that opens a menu never reaches it,
// so one that does reach it opens none and must not become text either. AltGr, which some
// systems send as Ctrl+Alt, still types its character. Text typed or pasted into a box that
// shows nothing but NUL pictures takes their place, wherever the cursor stands, so that it
// is not lost behind them at the box's limit. A text with a character that the box draws as
// a box with its code inside is described as drawn, since a screen reader reading the text
// itself would hear a bare control character.
class TextBox final : public QLineEdit {
public:
    explicit TextBox(QWidget* parent) : QLineEdit(parent) {
        connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
            const QString shown = shownText(text);
            setAccessibleDescription(shown == text ? toolTip() : shown);
        });
    }

    // Where the box draws its text: inside its frame, its text margins and the line edit's
    // own margins, less the cursor's width at the end.
    QRect textRoom() const {
        QStyleOptionFrame option;
        initStyleOption(&option);
        QRect room = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
        room = room.marginsRemoved(textMargins());
        constexpr int horizontalMargin = 2, verticalMargin = 1, cursorWidth = 1;
        return room.adjusted(horizontalMargin, verticalMargin, -horizontalMargin - cursorWidth,
                             -verticalMargin);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const Qt::KeyboardModifiers m = event->modifiers();
        if ((m & Qt::AltModifier) && !(m & Qt::ControlModifier) && !event->text().isEmpty()) {
            event->ignore();
            return;
        }
        if (!isReadOnly() && insertsText(event) && onlyNulPictures(text())) selectAll();
        QLineEdit::keyPressEvent(event);
    }
};

// A command button that Return and Enter press as well as Space: a button in a main window
// is no dialog's default button, so the key would otherwise do nothing.
class CommandButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (!enter || (event->modifiers() & ~Qt::KeypadModifier)) return QPushButton::keyPressEvent(event);
        if (!event->isAutoRepeat()) click();
        event->accept();
    }
};

// The widest text a box must show in full, in the box's font.
QString widestContent(const FormControl& c, const QFont& font) {
    switch (c.content) {
    case BoxContent::Byte: return "255";
    case BoxContent::TwoBytes: return "255255";
    case BoxContent::FourCharacters: break;
    }
    return widestFourCharacters(font);
}

// Whether the widget shows its caption or its widest content whole in its current font.
bool fits(const FormControl& c, QWidget* w) {
    const QFontMetrics metrics(w->font());
    if (auto* box = dynamic_cast<TextBox*>(w)) {
        const QRect room = box->textRoom();
        return metrics.horizontalAdvance(widestContent(c, w->font())) <= room.width() &&
               metrics.height() <= room.height();
    }
    if (c.caption.empty()) return true;
    // A check box or an option button draws its caption beside its indicator, in the room
    // the style leaves; a frame draws it across its top edge; a label or a button says what
    // it needs.
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && c.kind != ControlKind::CommandButton) {
        QStyleOptionButton option;
        option.initFrom(b);
        option.text = b->text();
        const bool check = c.kind == ControlKind::CheckBox;
        const QRect room = b->style()->subElementRect(
            check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &option, b);
        return metrics.horizontalAdvance(b->text()) <= room.width() && metrics.height() <= w->height();
    }
    const QSize needed = c.kind == ControlKind::Frame ? w->minimumSizeHint() : w->sizeHint();
    const int height = c.kind == ControlKind::Frame ? metrics.height() : needed.height();
    return needed.width() <= w->width() && height <= w->height();
}

// The form's font where the control names one, else the program's; the first of the
// candidates in which the control's caption or content fits. Every property is set, so that
// no font of the application or of a desktop theme shows through.
void chooseFont(const FormControl& c, QWidget* w) {
    const QFont preferred =
        c.font ? formFont(qs(c.font->family), c.font->points, c.font->bold) : defaultFont();
    for (QFont f : fontCandidates(preferred)) {
        f.setResolveMask(QFont::AllPropertiesResolved);
        w->setFont(f);
        if (fits(c, w)) return;
    }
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
    auto* b = new CommandButton(qs(c.caption), parent);
    b->setAutoDefault(false);
    return b;
}

// The style of a check box or an option button lower than the style's indicator: the same
// style with the indicator as high as the button, so that it is drawn whole.
class LowButtonStyle final : public QProxyStyle {
public:
    LowButtonStyle() : QProxyStyle(QApplication::style()->name()) { setParent(qApp); }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        const int size = QProxyStyle::pixelMetric(metric, option, widget);
        const bool indicator = metric == PM_IndicatorWidth || metric == PM_IndicatorHeight ||
                               metric == PM_ExclusiveIndicatorWidth || metric == PM_ExclusiveIndicatorHeight;
        return indicator && widget ? std::min(size, widget->height()) : size;
    }
};

void fitIndicator(QWidget* w) {
    const bool radio = qobject_cast<QRadioButton*>(w) != nullptr;
    if (!radio && !qobject_cast<QCheckBox*>(w)) return;
    const QStyle::PixelMetric metric =
        radio ? QStyle::PM_ExclusiveIndicatorHeight : QStyle::PM_IndicatorHeight;
    const int height = w->style()->pixelMetric(metric, nullptr, w);
    if (height <= w->height()) return;
    static QPointer<LowButtonStyle> style;
    if (!style) style = new LowButtonStyle;
    w->setStyle(style);
}

// What every kind shares: name, place, state, tool tip, what a screen reader says of it,
// and font. A tool tip is also the control's accessible description.
void applyCommon(const Form& form, const FormControl& c, QWidget* w) {
    w->setObjectName(qs(c.name));
    w->setGeometry(pixelRect(c.rect));
    w->setEnabled(c.enabled);
    if (!c.toolTip.empty()) {
        w->setToolTip(qs(c.toolTip));
        w->setAccessibleDescription(qs(c.toolTip));
    }
    w->setAccessibleName(QString::fromUtf8(form.accessibleName(c.name).c_str()));
    fitIndicator(w);
    chooseFont(c, w);
}

// An exclusive group is one stop of the Tab key, at its selected button, or at its first
// button while none is selected; the arrow keys move within it.
void keepOneTabStop(QButtonGroup* group) {
    const QList<QAbstractButton*> buttons = group->buttons();
    if (buttons.isEmpty()) return;
    QAbstractButton* stop = group->checkedButton() ? group->checkedButton() : buttons.front();
    for (QAbstractButton* b : buttons) b->setFocusPolicy(b == stop ? Qt::StrongFocus : Qt::ClickFocus);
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
        applyCommon(form_, c, w);
        if (!widgets_.emplace(c.name, w).second) throw std::logic_error(form_.name + " repeats " + c.name);
    }
    // Controls placed over a frame without belonging to it stand in front of it.
    for (const FormControl& c : form_.controls)
        if (c.kind != ControlKind::Frame && c.parent.empty()) widgets_.at(c.name)->raise();

    for (std::size_t i = 1; i < form_.tabOrder.size(); ++i)
        QWidget::setTabOrder(widget(form_.tabOrder[i - 1]), widget(form_.tabOrder[i]));

    for (auto& [name, group] : groups_) {
        keepOneTabStop(group);
        QObject::connect(group, &QButtonGroup::buttonToggled, group,
                         [group = group] { keepOneTabStop(group); });
    }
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

// A text box takes any length until the window model limits it, and only characters of the
// map; the first box that names a label is the one its access key goes to. A disabled box
// only shows: it takes neither the focus nor typing, and says so to screen readers.
QWidget* ControlWidgets::makeTextBox(const FormControl& c, QWidget* parent) {
    auto* e = new TextBox(parent);
    if (!c.enabled) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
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

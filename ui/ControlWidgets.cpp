#include "ui/ControlWidgets.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "ui/Accessible.h"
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

// The Control Pictures as the box draws them: their abbreviation in capitals of 3 x 5
// pixels, the first two letters above and the rest below, so that they read at the form's
// size, where a font's own pictures are a blur of letters two or three pixels high.
constexpr int kLetterWidth = 3, kLetterHeight = 5, kPictureWidth = 2 * kLetterWidth + 1,
              kPictureHeight = 2 * kLetterHeight + 1;

// The rows of a letter or digit, top first, each three pixels with the left one in bit 2.
const std::uint8_t* letterRows(char c) {
    static const std::map<char, std::array<std::uint8_t, kLetterHeight>> rows = {
        {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}}, {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}},
        {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}}, {'G', {3, 4, 5, 5, 3}}, {'H', {5, 5, 7, 5, 5}},
        {'I', {7, 2, 2, 2, 7}}, {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}}, {'M', {5, 7, 7, 5, 5}},
        {'N', {6, 5, 5, 5, 5}}, {'O', {2, 5, 5, 5, 2}}, {'Q', {2, 5, 5, 7, 3}}, {'R', {6, 5, 6, 5, 5}},
        {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}}, {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}},
        {'X', {5, 5, 2, 5, 5}}, {'Y', {5, 5, 2, 2, 2}}, {'1', {2, 6, 2, 2, 7}}, {'2', {6, 1, 2, 4, 7}},
        {'3', {6, 1, 2, 1, 6}}, {'4', {5, 5, 7, 1, 1}},
    };
    const auto it = rows.find(c);
    return it == rows.end() ? nullptr : it->second.data();
}

// The abbreviation a Control Picture stands for: U+2400 to U+241F for the bytes 0x00 to 0x1F,
// U+2421 for 0x7F; empty for any other character.
const char* pictureName(QChar c) {
    static const char* const names[] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                        "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                        "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                        "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    if (c.unicode() >= 0x2400 && c.unicode() <= 0x241F) return names[c.unicode() - 0x2400];
    return c.unicode() == 0x2421 ? "DEL" : "";
}

// Draws a picture's abbreviation with its top-left corner at `at`.
void drawPicture(QPainter& painter, QPoint at, const char* name, const QColor& ink) {
    const std::size_t n = std::strlen(name);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* rows = letterRows(name[i]);
        if (!rows) continue;
        // Three letters: two above, the third below the first. Two: one above, one below
        // to its right.
        const int column = n == 2 ? static_cast<int>(i) : (i == 1 ? 1 : 0);
        const int row = n == 2 ? static_cast<int>(i) : (i == 2 ? 1 : 0);
        const int x = at.x() + column * (kLetterWidth + 1);
        const int y = at.y() + row * (kLetterHeight + 1);
        for (int r = 0; r < kLetterHeight; ++r)
            for (int b = 0; b < kLetterWidth; ++b)
                if (rows[r] & (4 >> b)) painter.fillRect(x + b, y + r, 1, 1, ink);
    }
}

// A text box that types nothing for an Alt+letter: a key that opens a menu never reaches it,
// so one that does reach it opens none and must not become text either. AltGr, which some
// systems send as Ctrl+Alt, still types its character. Text typed or pasted into a box that
// shows nothing but NUL pictures takes their place, wherever the cursor stands, so that it
// is not lost behind them at the box's limit. A text with a character that the box draws as
// a box with its code inside is described as drawn, since a screen reader reading the text
// itself would hear a bare control character. The box draws its text in the first of its
// fonts in which the text fits whole, chosen again as the text changes: an ordinary value
// stays in the form's font, and only a text too wide for it takes a narrower one, for as long
// as it is there. A font is measured only for a text that needs it, so the fonts that draw
// rare characters are loaded when such a character first comes. Control Pictures are drawn
// again in letters of whole pixels over the font's own, which no font draws legibly at this
// size.
class TextBox final : public QLineEdit {
public:
    explicit TextBox(QWidget* parent) : QLineEdit(parent) {
        connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
            const QString shown = shownText(text);
            setAccessibleDescription(shown == text ? toolTip() : shown);
            fitText();
        });
    }

    void setFonts(const std::vector<QFont>& fonts) {
        fonts_ = &fonts;
        fitText();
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

private:
    // The first font in which the text fits, else the last, the narrowest, in which the box
    // scrolls.
    void fitText() {
        if (!fonts_ || fonts_->empty()) return;
        const QRect room = textRoom();
        const QFont* chosen = &fonts_->back();
        for (const QFont& f : *fonts_) {
            const QFontMetrics metrics(f);
            if (metrics.horizontalAdvance(text()) <= room.width() && metrics.height() <= room.height()) {
                chosen = &f;
                break;
            }
        }
        if (font() != *chosen || font().families() != chosen->families()) setFont(*chosen);
    }

    // Each Control Picture of the text drawn again over the font's own, in its cell of the
    // line as laid out, wherever the cell is as wide as the letters (at the form's size, in
    // any of the box's fonts but the narrowest). The text is laid out as the line edit lays
    // it out, and the cursor, which the line edit places on the screen, tells where the line
    // stands.
    void drawPictures() {
        const QString t = text();
        if (std::none_of(t.begin(), t.end(), [](QChar c) { return *pictureName(c) != 0; })) return;
        QTextLayout layout(t, font());
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        const QRect cursor = cursorRect();
        constexpr int cursorRectLead = 5;  // the cursor's rectangle starts this far left of it
        const qreal origin = cursor.x() + cursorRectLead - line.cursorToX(cursorPosition());
        const int lineHeight = cursor.height() - 1;
        const QRect room = textRoom().adjusted(-2, -1, 3, 1);
        const QPalette::ColorGroup group = palette().currentColorGroup();
        const int selectedFrom = hasSelectedText() ? selectionStart() : -1;
        const int selectedTo = selectedFrom + static_cast<int>(selectedText().size());
        QPainter painter(this);
        painter.setClipRect(room);
        for (int i = 0; i < t.size(); ++i) {
            const char* name = pictureName(t[i]);
            if (!*name) continue;
            const int left = qCeil(origin + line.cursorToX(i));
            const int right = qFloor(origin + line.cursorToX(i + 1));
            if (right < room.left() || left > room.right()) continue;
            if (right - left < kPictureWidth || lineHeight < kPictureHeight) continue;
            // The column of a cursor that stands before the character is left to it where the
            // cell has a column to spare.
            const bool cursorBefore = hasFocus() && i == cursorPosition();
            const int from = cursorBefore && right - left > kPictureWidth ? left + 1 : left;
            const bool selected = i >= selectedFrom && i < selectedTo;
            painter.fillRect(QRect(from, cursor.y(), right - from, lineHeight),
                             palette().color(group, selected ? QPalette::Highlight : QPalette::Base));
            const QPoint at(from + (right - from - kPictureWidth) / 2,
                            cursor.y() + (lineHeight - kPictureHeight) / 2);
            drawPicture(painter, at, name,
                        palette().color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        }
    }

    const std::vector<QFont>* fonts_ = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override {
        QLineEdit::paintEvent(event);
        drawPictures();
    }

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

// Whether the widget shows its caption whole in its current font.
bool captionFits(const FormControl& c, QWidget* w) {
    if (c.caption.empty()) return true;
    const QFontMetrics metrics(w->font());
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

// The font the control is made in: the form's font where the control names one, else the
// program's. Every property is set, so that no font of the application or of a desktop theme
// shows through.
QFont resolved(QFont f) {
    f.setResolveMask(QFont::AllPropertiesResolved);
    return f;
}

// The candidates are made once for each font a form names, for boxes (with the symbol fonts
// for the bytes of a record) and for captions, and shared by every control made in it: a copy
// of a font shares its data.
const std::vector<QFont>& candidatesFor(const FormControl& c, bool recordText) {
    static std::map<std::tuple<std::string, double, bool, bool>, std::vector<QFont>> made;
    const auto key = c.font ? std::tuple{c.font->family, c.font->points, c.font->bold, recordText}
                            : std::tuple{std::string(), 0.0, false, recordText};
    const auto [at, added] = made.try_emplace(key);
    if (added) {
        const QFont preferred =
            c.font ? formFont(qs(c.font->family), c.font->points, c.font->bold) : defaultFont();
        for (const QFont& f : fontCandidates(preferred))
            at->second.push_back(resolved(recordText ? withSymbols(f) : f));
    }
    return at->second;
}

// A caption keeps the control's font where it fits, and takes the first narrower one in
// which it does where it does not.
void chooseCaptionFont(const FormControl& c, QWidget* w) {
    for (const QFont& f : candidatesFor(c, false)) {
        w->setFont(f);
        if (captionFits(c, w)) return;
    }
}

// x to the power 2.4, for x in (0, 1]: the fifth root of x^12, by Newton's steps from x^2,
// which lies above it, until they stop going down. Not the math library's pow, whose tables
// every start would map for the few colours measured here.
double toThePower2_4(double x) {
    const double x2 = x * x, x4 = x2 * x2, x12 = x4 * x4 * x4;
    double y = x2;
    for (;;) {
        const double y4 = (y * y) * (y * y);
        const double next = y - (y4 * y - x12) / (5 * y4);
        if (!(next < y)) return y;
        y = next;
    }
}

// The contrast of two colours as the Web Content Accessibility Guidelines define it, from
// 1:1 to 21:1.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : toThePower2_4((v + 0.055) / 1.055); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A box that only shows keeps the style's greyed look, but its text comes only as close to
// its background as still reads well: at least 4.5:1, moved toward the text colour of an
// enabled box as far as needed.
void keepDisabledTextReadable(QWidget* w) {
    constexpr double kLeast = 4.5;
    QPalette p = w->palette();
    const QColor background = p.color(QPalette::Disabled, QPalette::Base);
    const QColor greyed = p.color(QPalette::Disabled, QPalette::Text);
    QColor toward = p.color(QPalette::Active, QPalette::Text);
    if (contrast(toward, background) < kLeast)
        toward = background.lightnessF() >= 0.5 ? Qt::black : Qt::white;
    QColor text = greyed;
    for (int step = 1; step <= 20 && contrast(text, background) < kLeast; ++step) {
        const double t = step / 20.0;
        text = QColor::fromRgbF(static_cast<float>(greyed.redF() + (toward.redF() - greyed.redF()) * t),
                                static_cast<float>(greyed.greenF() + (toward.greenF() - greyed.greenF()) * t),
                                static_cast<float>(greyed.blueF() + (toward.blueF() - greyed.blueF()) * t));
    }
    p.setColor(QPalette::Disabled, QPalette::Text, text);
    w->setPalette(p);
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
    if (auto* box = dynamic_cast<TextBox*>(w))
        box->setFonts(candidatesFor(c, true));
    else
        chooseCaptionFont(c, w);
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
    installAccessibleInterfaces();  // a box that only shows reads as not editable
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
// only shows: it takes neither the focus nor typing, and says so to screen readers
// (ui/Accessible.h), which know it by its read-only state.
QWidget* ControlWidgets::makeTextBox(const FormControl& c, QWidget* parent) {
    auto* e = new TextBox(parent);
    if (!c.enabled) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        keepDisabledTextReadable(e);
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

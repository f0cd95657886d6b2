#include "ui/QtWindow.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <algorithm>
#include <limits>
#include <stdexcept>

#include "editor/RecordView.h"
#include "ui/Accessible.h"
#include "ui/Dialogs.h"
#include "ui/FileDrop.h"
#include "ui/Fonts.h"
#include "ui/Images.h"
#include "ui/OnScreen.h"
#include "ui/QtText.h"
#include "ui/RecordViewWindow.h"

namespace tavo::ui {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The window's picture, pixel for pixel, in a widget of its own size: its paint is one
// rectangle, copied as it stands, where the client area's, cut around the opaque controls,
// would be blended line by line. It is kept in its 256 colours, a quarter of the memory of a
// pixmap, and turned into the screen's colours only while it is drawn: drawn as it is, its
// colours would be looked up pixel by pixel.
class Picture : public QWidget {
public:
    Picture(const QImage& image, QWidget* parent) : QWidget(parent), picture_(image) {
        setObjectName("picture");
        setAttribute(Qt::WA_TransparentForMouseEvents);  // clicks and drops reach the client area
        setGeometry(QRect(QPoint(0, 0), picture_.size()));
        lower();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).drawImage(QPoint(0, 0), picture_.convertToFormat(QImage::Format_RGB32));
    }

private:
    QImage picture_;
};

// The client area: the window's background colour with its picture at the top-left corner.
class ClientArea : public QWidget {
public:
    ClientArea(const Form& form, QWidget* parent) : QWidget(parent) {
        setObjectName("client");
        if (form.background) {
            const QColor background(form.background->red, form.background->green, form.background->blue);
            QPalette p = palette();
            p.setColor(QPalette::Window, background);
            // The text on a fixed background gets a fixed colour too, so that a dark or
            // light desktop theme cannot make it vanish: black on light, white on dark.
            p.setColor(QPalette::WindowText, background.lightnessF() >= 0.5 ? Qt::black : Qt::white);
            setPalette(p);
            setAutoFillBackground(true);
        }
        if (!form.picture.empty())
            if (const QImage image = builtInImage(qs(form.picture)); !image.isNull()) new Picture(image, this);
    }
};

// Un-minimizes a top-level window, brings it to the front and gives it the focus.
void bringToFront(QWidget* window) {
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

// The window's menu shortcuts reach it from a text box too: a box takes Ctrl+Z and Ctrl+Y
// for its own typing, which in an editor would leave Undo Apply and Redo Apply out of reach
// of their keys wherever the focus stands in a box.
class MenuKeysFirst final : public QObject {
public:
    MenuKeysFirst(QList<QKeySequence> keys, QObject* parent) : QObject(parent), keys_(std::move(keys)) {}

protected:
    // Kept from the box, the key is left unaccepted, so the window's shortcut takes it.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride) return false;
        return keys_.contains(QKeySequence(static_cast<QKeyEvent*>(event)->keyCombination()));
    }

private:
    QList<QKeySequence> keys_;
};

}  // namespace

// The title bar's close control runs the window's close handler instead of closing.
class QtWindow::Frame : public QMainWindow {
public:
    std::function<void()> closeRequest;

protected:
    void closeEvent(QCloseEvent* event) override {
        if (!closeRequest) return QMainWindow::closeEvent(event);
        event->ignore();
        closeRequest();
    }
};

QtWindow::QtWindow(const Form& form) : form_(form), window_(std::make_unique<Frame>()) {
    window_->setObjectName(qs(form.name));
    window_->setWindowTitle(qs(form.caption));
    // The program's font for the menu bar and everything else that inherits it; the controls
    // and the menus set theirs.
    QFont font = defaultFont();
    font.setResolveMask(QFont::AllPropertiesResolved);
    window_->setFont(font);
    dropFilter_ = new FileDropFilter(window_.get());
    window_->setAcceptDrops(true);
    window_->installEventFilter(dropFilter_);
    window_->setCentralWidget(new ClientArea(form, window_.get()));
    buildMenus();
    controls_ = std::make_unique<ControlWidgets>(form, clientArea(), dropFilter_);
    QList<QKeySequence> keys;
    for (const auto& [name, a] : actions_)
        if (!a->shortcut().isEmpty()) keys << a->shortcut();
    if (!keys.isEmpty()) {
        auto* first = new MenuKeysFirst(keys, window_.get());
        for (QLineEdit* box : clientArea()->findChildren<QLineEdit*>()) box->installEventFilter(first);
    }
    place();
}

QtWindow::~QtWindow() = default;

QMainWindow* QtWindow::widget() const { return window_.get(); }

QWidget* QtWindow::clientArea() const { return window_->centralWidget(); }

// A menu whose caption has no access key (the form's own caption, kept as it is) opens all
// the same with Alt and its first letter, as Alt+F opens File, unless another menu's access
// key is that letter; a disabled menu opens by none.
void QtWindow::buildMenus() {
    QString claimed;  // the letters of the menus' access keys
    for (const FormMenu& m : form_.menus)
        if (const std::size_t at = m.caption.find('&'); at != std::string::npos && at + 1 < m.caption.size())
            claimed += QChar(m.caption[at + 1]).toUpper();
    for (const FormMenu& m : form_.menus) {
        QMenu* menu = window_->menuBar()->addMenu(qs(m.caption));
        menu->setObjectName(qs(m.name));
        menu->setFont(window_->font());  // a menu is a window of its own and inherits no font
        menu->menuAction()->setObjectName(qs(m.name));
        menu->menuAction()->setEnabled(m.enabled);
        for (const MenuEntry& e : m.entries) {
            QAction* action = e.isSeparator() ? menu->addSeparator() : menu->addAction(qs(e.caption));
            action->setObjectName(qs(e.name));
            action->setEnabled(e.enabled);
            if (!e.shortcut.empty()) action->setShortcut(QKeySequence::fromString(qs(e.shortcut)));
            actions_[e.name] = action;
        }
        if (!m.enabled || m.caption.empty() || m.caption.find('&') != std::string::npos) continue;
        const QChar letter = QChar(m.caption.front()).toUpper();
        if (!letter.isLetter() || claimed.contains(letter)) continue;
        claimed += letter;
        const QKeyCombination keys(Qt::AltModifier, static_cast<Qt::Key>(letter.unicode()));
        auto* key = new QShortcut(QKeySequence(keys), window_.get());
        QObject::connect(key, &QShortcut::activated, window_.get(),
                         [this, menu] { window_->menuBar()->setActiveAction(menu->menuAction()); });
    }
}

// A fixed border keeps the client area at its size; a fixed position puts the client area,
// not the frame, at that place on the screen.
void QtWindow::place() {
    const QSize client(pixels(form_.client.width), pixels(form_.client.height));
    const int menuHeight = form_.menus.empty() ? 0 : window_->menuBar()->sizeHint().height();
    const QSize whole(client.width(), client.height() + menuHeight);

    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint;
    if (form_.minimizeButton) flags |= Qt::WindowMinimizeButtonHint;
    if (form_.maximizeButton) flags |= Qt::WindowMaximizeButtonHint;
    window_->setWindowFlags(flags);

    if (form_.border == Border::FixedSingle) {
        window_->setFixedSize(whole);
    } else {
        window_->resize(whole);
    }
    if (form_.position)
        window_->setGeometry(QRect(QPoint(pixels(form_.position->x), pixels(form_.position->y) - menuHeight), whole));
}

QWidget* QtWindow::control(const std::string& name) const { return controls_->widget(name); }

QAction* QtWindow::action(const std::string& name) const {
    const auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

// The validator keeps every character of a box inside the map; the fallback is never met.
std::string QtWindow::text(const std::string& name) const {
    return toBytes(controls_->as<QLineEdit>(name)->text()).value_or(std::string());
}

void QtWindow::setText(const std::string& name, const std::string& value) {
    auto* box = controls_->as<QLineEdit>(name);
    spokenTextGone(box);
    box->setText(toQString(value));
}

void QtWindow::setSpokenText(const std::string& name, const std::string& spoken) {
    ui::setSpokenText(controls_->as<QLineEdit>(name), toQString(spoken));
}

// Every character of the map is one UTF-16 unit, so a QLineEdit's length counts characters.
void QtWindow::setTextLimit(const std::string& name, std::size_t characters) {
    constexpr std::size_t kMost = std::numeric_limits<int>::max();
    controls_->as<QLineEdit>(name)->setMaxLength(static_cast<int>(std::min(characters, kMost)));
}

bool QtWindow::checked(const std::string& name) const { return controls_->as<QCheckBox>(name)->isChecked(); }

void QtWindow::setChecked(const std::string& name, bool on) { controls_->as<QCheckBox>(name)->setChecked(on); }

bool QtWindow::selected(const std::string& name) const {
    return controls_->as<QRadioButton>(name)->isChecked();
}

// An exclusive group does not let its selected button be cleared directly.
void QtWindow::setSelected(const std::string& name, bool on) {
    auto* b = controls_->as<QRadioButton>(name);
    if (on || !b->isChecked()) return b->setChecked(on);
    QButtonGroup* group = b->group();
    if (group) group->setExclusive(false);
    b->setAutoExclusive(false);
    b->setChecked(false);
    b->setAutoExclusive(true);
    if (group) group->setExclusive(true);
}

bool QtWindow::visible() const { return window_->isVisible(); }

void QtWindow::show() {
    window_->show();
    if (!shownBefore_) {
        shownBefore_ = true;
        // Its frame goes wholly onto the screen of the window it was opened from (the main
        // window, a table), a fixed place moved no further than that takes.
        keepOnScreen(window_.get(), QApplication::activeWindow());
        if (!form_.initialFocus.empty()) control(form_.initialFocus)->setFocus(Qt::OtherFocusReason);
    }
    raise();
}

// The structure view goes with its editor.
void QtWindow::hide() {
    if (view_) view_->hide();
    window_->hide();
}

void QtWindow::raise() { bringToFront(window_.get()); }

// A command has one handler: a later one takes the place of the earlier.
void QtWindow::onCommand(const std::string& name, std::function<void()> handler) {
    const auto run = [handler = std::move(handler)] { handler(); };
    QMetaObject::Connection connection;
    if (QAction* a = action(name)) {
        connection = QObject::connect(a, &QAction::triggered, window_.get(), run);
    } else {
        auto* button = controls_->as<QPushButton>(name);
        connection = QObject::connect(button, &QPushButton::clicked, window_.get(), run);
    }
    QMetaObject::Connection& current = commands_[name];
    QObject::disconnect(current);
    current = connection;
}

void QtWindow::setCommandEnabled(const std::string& name, bool enabled) {
    if (QAction* a = action(name)) {
        a->setEnabled(enabled);
        return;
    }
    controls_->as<QPushButton>(name)->setEnabled(enabled);
}

void QtWindow::onCloseRequest(std::function<void()> handler) { window_->closeRequest = std::move(handler); }

void QtWindow::onFileDropped(std::function<void(const std::string&)> handler) {
    dropFilter_->setHandler(std::move(handler));
}

// The view belongs to the frame: a window of its own that stays with its editor and is
// deleted with it.
void QtWindow::showRecordView(const RecordView& view) {
    if (!view_) view_ = new RecordViewWindow(form_.name + "Header", form_.caption, window_.get());
    if (!view_->isVisible()) keepOnScreen(view_, window_.get());
    view_->setView(view);
    view_->show();
    bringToFront(view_);
}

void QtWindow::updateRecordView(const RecordView& view) {
    if (view_) view_->setView(view);
}

std::optional<std::string> QtWindow::chooseFile(const FileChoice& choice) {
    const auto path = ui::chooseFile(window_.get(), openDialogFor(choice));
    if (!path || path->isEmpty()) return std::nullopt;
    return pathFromQString(*path);
}

void QtWindow::reportError(const std::string& message, const std::string& focusControl) {
    showMessage(window_.get(), qs(form_.caption), QString::fromUtf8(message.c_str()));
    if (focusControl.empty()) return;
    QWidget* w = control(focusControl);
    w->setFocus(Qt::OtherFocusReason);
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
}

Question::Choice QtWindow::ask(const Question& question) {
    return askQuestion(window_.get(), qs(form_.caption), question);
}

std::unique_ptr<WindowModel> makeQtWindow(const Form& form) { return std::make_unique<QtWindow>(form); }

}  // namespace tavo::ui

#include "ui/QtWindow.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <limits>
#include <stdexcept>

#include "editor/RecordView.h"
#include "ui/Dialogs.h"
#include "ui/QtText.h"
#include "ui/RecordViewWindow.h"

namespace tavo::ui {

int pixels(int twips) { return qRound(twips / 15.0); }

namespace {

QRect pixelRect(const TwipsRect& r) {
    return {pixels(r.left), pixels(r.top), pixels(r.width), pixels(r.height)};
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The client area: the window's background colour with its picture at the top-left corner,
// drawn pixel for pixel.
class ClientArea : public QWidget {
public:
    ClientArea(const Form& form, QWidget* parent) : QWidget(parent) {
        setObjectName("client");
        if (form.background) {
            QPalette p = palette();
            p.setColor(QPalette::Window, QColor(form.background->red, form.background->green, form.background->blue));
            setPalette(p);
            setAutoFillBackground(true);
        }
        if (!form.picture.empty()) picture_.load(qs(form.picture));
    }
    const QPixmap& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (picture_.isNull()) return;
        QPainter painter(this);
        painter.drawPixmap(QPoint(0, 0), picture_);
    }

private:
    QPixmap picture_;
};

Qt::Alignment alignment(Alignment a) {
    switch (a) {
    case Alignment::Center: return Qt::AlignHCenter | Qt::AlignTop;
    case Alignment::Right: return Qt::AlignRight | Qt::AlignTop;
    case Alignment::Left: break;
    }
    return Qt::AlignLeft | Qt::AlignTop;
}

// The path of the one local file that a drag carries, in the file system's encoding; nothing
// for several files, a URL of another scheme, or no URL at all.
std::optional<std::string> singleLocalFile(const QMimeData& mime) {
    const QList<QUrl> urls = mime.urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
    const QString path = urls.front().toLocalFile();
    if (path.isEmpty()) return std::nullopt;
    return QFile::encodeName(path).toStdString();
}

}  // namespace

// Watches the frame and every text box for drags. A drag of one local file is taken as a
// copy (never a move, so the source keeps its file) and its drop runs the handler; any other
// drag that carries URLs is refused everywhere, also by a text box that would paste the
// names as text. Dragged plain text still reaches a text box as usual.
class QtWindow::DropFilter : public QObject {
public:
    using QObject::QObject;
    std::function<void(const std::string&)> handler;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return QObject::eventFilter(watched, event);
        auto* drop = static_cast<QDropEvent*>(event);  // the drag enter and move events are drop events
        const QMimeData* mime = drop->mimeData();
        if (!handler || !mime || !mime->hasUrls()) return false;

        const auto path = singleLocalFile(*mime);
        const Qt::DropActions possible = drop->possibleActions();
        if (!path || !(possible & (Qt::CopyAction | Qt::LinkAction))) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(possible & Qt::CopyAction ? Qt::CopyAction : Qt::LinkAction);
        drop->accept();
        // Opened once the drop has ended, so that a message about the file does not hold
        // up the program the file came from.
        if (type == QEvent::Drop)
            QMetaObject::invokeMethod(
                this, [run = handler, file = *path] { run(file); }, Qt::QueuedConnection);
        return true;
    }
};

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
    dropFilter_ = new DropFilter(window_.get());
    window_->setAcceptDrops(true);
    window_->installEventFilter(dropFilter_);
    window_->setCentralWidget(new ClientArea(form, window_.get()));
    buildMenus();
    buildControls();
    place();
}

QtWindow::~QtWindow() = default;

QMainWindow* QtWindow::widget() const { return window_.get(); }

QWidget* QtWindow::clientArea() const { return window_->centralWidget(); }

void QtWindow::buildMenus() {
    for (const FormMenu& m : form_.menus) {
        QMenu* menu = window_->menuBar()->addMenu(qs(m.caption));
        menu->setObjectName(qs(m.name));
        menu->menuAction()->setObjectName(qs(m.name));
        menu->menuAction()->setEnabled(m.enabled);
        for (const MenuEntry& e : m.entries) {
            QAction* action = e.isSeparator() ? menu->addSeparator() : menu->addAction(qs(e.caption));
            action->setObjectName(qs(e.name));
            action->setEnabled(e.enabled);
            if (!e.shortcut.empty()) action->setShortcut(QKeySequence::fromString(qs(e.shortcut)));
            actions_[e.name] = action;
        }
    }
}

void QtWindow::buildControls() {
    QWidget* client = clientArea();
    for (const FormControl& c : form_.controls) {
        QWidget* parent = client;
        if (!c.parent.empty()) {
            parent = find<QGroupBox>(c.parent);
            if (!parent) throw std::logic_error(form_.name + "." + c.name + ": its frame must come before it");
        }
        QWidget* w = nullptr;
        switch (c.kind) {
        case ControlKind::Label: {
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
            w = l;
            break;
        }
        case ControlKind::TextBox: {
            auto* e = new QLineEdit(parent);
            e->setMaxLength(std::numeric_limits<int>::max());
            e->setValidator(new MappedTextValidator(e));
            e->installEventFilter(dropFilter_);
            if (auto* l = find<QLabel>(c.label); l && !l->buddy()) l->setBuddy(e);
            w = e;
            break;
        }
        case ControlKind::CheckBox: {
            auto* b = new QCheckBox(qs(c.caption), parent);
            if (c.captionSide == CaptionSide::Left) b->setLayoutDirection(Qt::RightToLeft);
            b->setChecked(c.checked);
            w = b;
            break;
        }
        case ControlKind::OptionButton: {
            auto* b = new QRadioButton(qs(c.caption), parent);
            QButtonGroup*& group = groups_[c.group];
            if (!group) group = new QButtonGroup(window_.get());
            group->addButton(b);
            w = b;
            break;
        }
        case ControlKind::Frame:
            w = new QGroupBox(qs(c.caption), parent);
            break;
        case ControlKind::CommandButton: {
            auto* b = new QPushButton(qs(c.caption), parent);
            b->setAutoDefault(false);
            w = b;
            break;
        }
        }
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
        if (!controls_.emplace(c.name, w).second) throw std::logic_error(form_.name + " repeats " + c.name);
    }
    // Controls placed over a frame without belonging to it stand in front of it.
    for (const FormControl& c : form_.controls)
        if (c.kind != ControlKind::Frame && c.parent.empty()) controls_.at(c.name)->raise();

    for (std::size_t i = 1; i < form_.tabOrder.size(); ++i)
        QWidget::setTabOrder(control(form_.tabOrder[i - 1]), control(form_.tabOrder[i]));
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

QWidget* QtWindow::control(const std::string& name) const {
    const auto it = controls_.find(name);
    if (it == controls_.end()) throw std::logic_error(form_.name + " has no control " + name);
    return it->second;
}

QAction* QtWindow::action(const std::string& name) const {
    const auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

template <class T>
T* QtWindow::find(const std::string& name) const {
    const auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : qobject_cast<T*>(it->second);
}

namespace {

template <class T>
T* as(QWidget* w, const std::string& name) {
    auto* typed = qobject_cast<T*>(w);
    if (!typed) throw std::logic_error(name + " is another kind of control");
    return typed;
}

}  // namespace

// The validator keeps every character of a box inside the map; the fallback is never met.
std::string QtWindow::text(const std::string& name) const {
    return toBytes(as<QLineEdit>(control(name), name)->text()).value_or(std::string());
}

void QtWindow::setText(const std::string& name, const std::string& value) {
    as<QLineEdit>(control(name), name)->setText(toQString(value));
}

bool QtWindow::checked(const std::string& name) const { return as<QCheckBox>(control(name), name)->isChecked(); }

void QtWindow::setChecked(const std::string& name, bool on) { as<QCheckBox>(control(name), name)->setChecked(on); }

bool QtWindow::selected(const std::string& name) const {
    return as<QRadioButton>(control(name), name)->isChecked();
}

// An exclusive group does not let its selected button be cleared directly.
void QtWindow::setSelected(const std::string& name, bool on) {
    auto* b = as<QRadioButton>(control(name), name);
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
        if (!form_.initialFocus.empty()) control(form_.initialFocus)->setFocus(Qt::OtherFocusReason);
    }
    raise();
}

// The structure view goes with its editor.
void QtWindow::hide() {
    if (view_) view_->hide();
    window_->hide();
}

void QtWindow::raise() {
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->raise();
    window_->activateWindow();
}

void QtWindow::onCommand(const std::string& name, std::function<void()> handler) {
    if (QAction* a = action(name)) {
        QObject::connect(a, &QAction::triggered, window_.get(), [handler] { handler(); });
        return;
    }
    auto* b = as<QPushButton>(control(name), name);
    QObject::connect(b, &QPushButton::clicked, window_.get(), [handler] { handler(); });
}

void QtWindow::onCloseRequest(std::function<void()> handler) { window_->closeRequest = std::move(handler); }

void QtWindow::onFileDropped(std::function<void(const std::string&)> handler) {
    dropFilter_->handler = std::move(handler);
}

// The view belongs to the frame: a window of its own that stays with its editor and is
// deleted with it.
void QtWindow::showRecordView(const RecordView& view) {
    if (!view_) view_ = new RecordViewWindow(form_.name + "Header", window_.get());
    view_->setView(view);
    view_->show();
    view_->setWindowState(view_->windowState() & ~Qt::WindowMinimized);
    view_->raise();
    view_->activateWindow();
}

void QtWindow::updateRecordView(const RecordView& view) {
    if (view_) view_->setView(view);
}

std::optional<std::string> QtWindow::chooseFile(const std::string& startFolder) {
    const auto path = ui::chooseFile(window_.get(), QFile::decodeName(QByteArray::fromStdString(startFolder)));
    if (!path || path->isEmpty()) return std::nullopt;
    return QFile::encodeName(*path).toStdString();
}

void QtWindow::reportError(const std::string& message, const std::string& focusControl) {
    showMessage(window_.get(), qs(form_.caption), QString::fromUtf8(message.c_str()));
    if (focusControl.empty()) return;
    QWidget* w = control(focusControl);
    w->setFocus(Qt::OtherFocusReason);
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
}

std::unique_ptr<WindowModel> makeQtWindow(const Form& form) { return std::make_unique<QtWindow>(form); }

}  // namespace tavo::ui

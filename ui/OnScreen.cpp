#include "ui/OnScreen.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#ifdef Q_OS_WIN
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace tavo::ui {
namespace {

constexpr const char* kStepName = "tavoKeepOnScreen";

// The frame's margins around the client area; none while the window system has not told them.
// Qt leaves out the borders that Windows 10 keeps invisible, but under Wine, and on older
// versions, those borders are drawn: on Windows the margins are the system's whole frame.
QMargins frameMargins(QWidget* window) {
#ifdef Q_OS_WIN
    if (QGuiApplication::platformName() == "windows") {
        const HWND handle = reinterpret_cast<HWND>(window->winId());
        RECT frame{}, client{};
        POINT origin{0, 0};
        if (::GetWindowRect(handle, &frame) && ::GetClientRect(handle, &client) && ::ClientToScreen(handle, &origin)) {
            const qreal ratio = window->devicePixelRatioF();
            const auto dips = [ratio](long pixels) { return qRound(static_cast<qreal>(pixels) / ratio); };
            return {dips(origin.x - frame.left), dips(origin.y - frame.top), dips(frame.right - origin.x - client.right),
                    dips(frame.bottom - origin.y - client.bottom)};
        }
    }
#endif
    return window->windowHandle()->frameMargins();
}

// Watches the window, and its native window once there is one, until a placing has known
// the frame's margins. A window that repaints nothing when framed (one shown with a message
// box over it at once) gets no other event than its exposure, so that is watched too.
class KeepOnScreen final : public QObject {
public:
    explicit KeepOnScreen(QWidget* window) : QObject(window), window_(window) {
        setObjectName(kStepName);
        window->installEventFilter(this);
    }

    void arm(const QWidget* anchor) {
        anchor_ = anchor;
        armed_ = true;
        watchNativeWindow();
        if (window_->isVisible()) place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type t = event->type();
        if (armed_ && watched == window_ && t == QEvent::Show) watchNativeWindow();
        const bool ofWindow = watched == window_ && (t == QEvent::Show || t == QEvent::Move || t == QEvent::UpdateRequest);
        const bool exposed = watched == window_->windowHandle() && t == QEvent::Expose;
        if (armed_ && (ofWindow || exposed)) place();
        return QObject::eventFilter(watched, event);
    }

private:
    void watchNativeWindow() {
        QWindow* handle = window_->windowHandle();
        if (handle && handle != watched_) {
            handle->installEventFilter(this);
            watched_ = handle;
        }
    }

    void place() {
        const QWidget* anchor = anchor_ ? anchor_->window() : nullptr;
        const QScreen* screen = anchor && anchor->screen() ? anchor->screen() : window_->screen();
        if (!screen || !window_->windowHandle()) return;
        const QMargins margins = frameMargins(window_);
        const QRect area = screen->availableGeometry();
        const QRect frame = window_->geometry().marginsAdded(margins);
        // Back inside at the right and the bottom first, so that a frame larger than the area
        // ends with its top left corner on it.
        int x = std::min(frame.left(), area.right() + 1 - frame.width());
        int y = std::min(frame.top(), area.bottom() + 1 - frame.height());
        x = std::max(x, area.left());
        y = std::max(y, area.top());
        const QPoint shift(x - frame.left(), y - frame.top());
        // The client area moves with its frame: its geometry is the one place that both
        // the window and the window system read the same way before the frame is known.
        if (!shift.isNull()) window_->setGeometry(window_->geometry().translated(shift));
        // Margins arrive once the window system has framed the window; until then look again.
        if (!margins.isNull()) armed_ = false;
    }

    QWidget* window_;
    QPointer<const QWidget> anchor_;
    QPointer<QWindow> watched_;
    bool armed_ = false;
};

}  // namespace

void keepOnScreen(QWidget* window, const QWidget* anchor) {
    auto* step = window->findChild<KeepOnScreen*>(kStepName, Qt::FindDirectChildrenOnly);
    if (!step) step = new KeepOnScreen(window);
    step->arm(anchor);
}

}  // namespace tavo::ui

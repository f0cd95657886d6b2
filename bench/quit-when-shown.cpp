// Loaded into a Qt program by scripts/bench-editor, bench-table and bench-layers (LD_PRELOAD) to
// end it as soon as it is up: it takes the place of QApplication::exec, runs the program's
// event loop as that would, and leaves it once every window that is shown has been painted
// and no event is waiting (without closing a window, which a program may refuse). Then
// main() returns as after Quit. A window whose dynamic property "readingRows" is true (a
// table window reading its folder) is waited for until that turns false and the window has
// been painted since. The same library ends the program measured and its floor, so both do
// the same work after their windows are on the screen. A program whose windows are not
// painted within 30 seconds ends with status 3. With TAVO_BENCH_PEAK set to a file name,
// the program writes its peak resident memory in KiB (VmHWM) there as it ends.
#include <dlfcn.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

namespace {

// The dynamic property that a window which reads its contents in the background (the
// table window) holds true until every row is in.
constexpr const char* kReading = "readingRows";

// Remembers each window that has been painted: by a paint of the window or of a widget in
// it (the rows that come in repaint the table and the status line, not the window's own
// frame), and for a window that reads, by one after its reading ended.
class PaintWatch final : public QObject {
public:
    std::set<const QObject*> painted;
    std::set<const QObject*> reading;  // windows whose "readingRows" is true

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint && event->type() != QEvent::DynamicPropertyChange) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w) return false;
        if (event->type() == QEvent::Paint) {
            if (!reading.count(w->window())) painted.insert(w->window());
        } else if (w->isWindow() && static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == kReading) {
            if (w->property(kReading).toBool())
                reading.insert(w);
            else
                reading.erase(w);
            // A paint from before the last rows came does not count.
            painted.erase(w);
        }
        return false;
    }

    bool everyShownWindowPainted() const {
        bool any = false;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            any = true;
            if (reading.count(w) || !painted.count(w)) return false;
        }
        return any;
    }
};

using Exec = int (*)();

void writePeak() {
    const char* path = std::getenv("TAVO_BENCH_PEAK");
    if (!path || !*path) return;
    std::ifstream status("/proc/self/status");
    std::ofstream out(path);
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) out << std::stol(line.substr(6)) << "\n";
}

}  // namespace

// QApplication::exec(), by its name in the Itanium C++ ABI.
extern "C" __attribute__((visibility("default"))) int _ZN12QApplication4execEv() {
    static const auto realExec = reinterpret_cast<Exec>(::dlsym(RTLD_NEXT, "_ZN12QApplication4execEv"));
    if (!realExec) {
        std::fprintf(stderr, "quit-when-shown: no QApplication::exec\n");
        std::_Exit(3);
    }
    std::atexit(writePeak);
    auto* watch = new PaintWatch;
    watch->setParent(qApp);
    qApp->installEventFilter(watch);
    // A zero timer fires when the event loop has nothing else to do.
    auto* poll = new QTimer(qApp);
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, qApp, [watch, poll] {
        if (!watch->everyShownWindowPainted()) return;
        poll->stop();
        QCoreApplication::exit(0);
    });
    poll->start();
    QTimer::singleShot(30000, qApp, [watch] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !watch->painted.count(w))
                std::fprintf(stderr, "quit-when-shown: %s (%s) was not painted\n",
                             qPrintable(w->objectName()), w->metaObject()->className());
        std::_Exit(3);
    });
    return realExec();
}

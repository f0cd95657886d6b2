#include "ui/FileDrop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <optional>

#include "ui/QtText.h"

namespace tavo::ui {

namespace {

// The path of the one local file that a drag carries, in UTF-8; nothing for several files, a
// URL of another scheme, or no URL at all.
std::optional<std::string> singleLocalFile(const QMimeData& mime) {
    const QList<QUrl> urls = mime.urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
    const QString path = urls.front().toLocalFile();
    if (path.isEmpty()) return std::nullopt;
    return pathFromQString(path);
}

}  // namespace

bool FileDropFilter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);  // the drag enter and move events are drop events
    const QMimeData* mime = drop->mimeData();
    if (!handler_ || !mime || !mime->hasUrls()) return false;

    const auto path = singleLocalFile(*mime);
    const Qt::DropActions possible = drop->possibleActions();
    if (!path || !(possible & (Qt::CopyAction | Qt::LinkAction))) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(possible & Qt::CopyAction ? Qt::CopyAction : Qt::LinkAction);
    drop->accept();
    // Opened once the drop has ended, so that a message about the file does not hold up the
    // program the file came from.
    if (type == QEvent::Drop)
        QMetaObject::invokeMethod(
            this, [run = handler_, file = *path] { run(file); }, Qt::QueuedConnection);
    return true;
}

}  // namespace tavo::ui

/*
 * Decodes an image with the one format its lower-cased suffix names, without content detection.
 */
#include "ui/Images.h"

#include <QFileInfo>
#include <QImageReader>

namespace tavo::ui {

QImage builtInImage(const QString& path) {
    QImageReader reader(path, QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

}  // namespace tavo::ui

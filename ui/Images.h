// Images built into the program: the main window's picture and the icon.
#pragma once

#include <QImage>
#include <QString>

namespace tavo::ui {

// The image at the resource path, read by the built-in reader of the format its name ends in
// (.bmp, .png): not by letting every image plugin look at its bytes first, which loads each
// plugin; null when it cannot be read.
QImage builtInImage(const QString& path);

}  // namespace tavo::ui

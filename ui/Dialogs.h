// The two modal services of a window: the file-open dialog and the warning message. Tests
// replace both so that nothing modal ever waits for a person.
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace tavo::ui {

// The file dialog over all files, starting in folder; nothing when cancelled.
using FileChooser = std::function<std::optional<QString>(QWidget* parent, const QString& folder)>;
// A modal warning with a title and a text.
using MessageSink = std::function<void(QWidget* parent, const QString& title, const QString& text)>;

std::optional<QString> chooseFile(QWidget* parent, const QString& folder);
void showMessage(QWidget* parent, const QString& title, const QString& text);

// Replace the dialogs; an empty function restores the real one.
void setFileChooser(FileChooser chooser);
void setMessageSink(MessageSink sink);

}  // namespace tavo::ui

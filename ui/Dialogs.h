// The modal services of a window: the file-open dialog, the warning message and the question
// with two choices. Tests replace them so that nothing modal ever waits for a person.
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
// A modal question with a title, a text, the caption of the choice that goes ahead and which
// choice is the default; true when the user goes ahead.
using QuestionSink = std::function<bool(QWidget* parent, const QString& title, const QString& text,
                                        const QString& proceed, bool proceedIsDefault)>;

std::optional<QString> chooseFile(QWidget* parent, const QString& folder);
void showMessage(QWidget* parent, const QString& title, const QString& text);
// A question box with the proceed button and Cancel; Escape and the close control cancel.
bool askQuestion(QWidget* parent, const QString& title, const QString& text, const QString& proceed,
                 bool proceedIsDefault);

// Replace the dialogs; an empty function restores the real one.
void setFileChooser(FileChooser chooser);
void setMessageSink(MessageSink sink);
void setQuestionSink(QuestionSink sink);

}  // namespace tavo::ui

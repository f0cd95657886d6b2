// The modal services of a window: the file-open dialog, the warning message and the question
// with two to four choices. Tests replace them so that nothing modal ever waits for a person.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "editor/WindowModel.h"

class QWidget;

namespace tavo::ui {

// The file dialog over all files, starting in folder; nothing when cancelled.
using FileChooser = std::function<std::optional<QString>(QWidget* parent, const QString& folder)>;
// A modal warning with a title and a text.
using MessageSink = std::function<void(QWidget* parent, const QString& title, const QString& text)>;
// A modal question with a title; the user's choice.
using QuestionSink =
    std::function<Question::Choice(QWidget* parent, const QString& title, const Question& question)>;

std::optional<QString> chooseFile(QWidget* parent, const QString& folder);
void showMessage(QWidget* parent, const QString& title, const QString& text);
// A question box with the proceed button, the alternative's and the further choice's buttons
// where the question has them, and Cancel; its texts are UTF-8. Escape and the close control
// cancel.
Question::Choice askQuestion(QWidget* parent, const QString& title, const Question& question);

// Replace the dialogs; an empty function restores the real one.
void setFileChooser(FileChooser chooser);
void setMessageSink(MessageSink sink);
void setQuestionSink(QuestionSink sink);

}  // namespace tavo::ui

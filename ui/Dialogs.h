// The modal services of a window: the file-open dialog, the warning message and the question
// with two to four choices, each placed wholly on the screen of the window it belongs to
// (keepOnScreen). Tests replace them so that nothing modal ever waits for a person.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "editor/WindowModel.h"

class QFileDialog;
class QWidget;

namespace tavo::ui {

// A file-open dialog: its title, the folder it starts in, and the files it lists first,
// named `filesName` ("MONS files") and matched by their extension in any letter case, before
// All Files; with no extension, All Files only.
struct OpenDialog {
    QString title;
    QString folder;
    QString filesName;
    QString extension;
};
// The dialog that a window model's FileChoice asks for: "MONS files" for the extension MONS.
OpenDialog openDialogFor(const FileChoice& choice);
// The dialog's name filters, in the form of QFileDialog::setNameFilters: the files of the
// extension first ("MONS files (*.MONS)"), then "All Files (*)". Windows' dialogs match a
// pattern without regard to letter case; the native dialogs of other systems match it
// exactly, so there the pattern spells each letter both ways (*.[Mm][Oo][Nn][Ss]) and the
// dialog shows only the filter's name.
QStringList nameFilters(const OpenDialog& dialog);

// The file dialog; nothing when cancelled.
using FileChooser = std::function<std::optional<QString>(QWidget* parent, const OpenDialog& dialog)>;
// A modal warning with a title and a text.
using MessageSink = std::function<void(QWidget* parent, const QString& title, const QString& text)>;
// A modal question with a title; the user's choice.
using QuestionSink =
    std::function<Question::Choice(QWidget* parent, const QString& title, const Question& question)>;

std::optional<QString> chooseFile(QWidget* parent, const OpenDialog& dialog);
// Runs a file dialog placed wholly on the screen of `anchor` (keepOnScreen): the file or
// folder chosen, nothing when cancelled or when the name is empty.
std::optional<QString> runFileDialog(QFileDialog& dialog, const QWidget* anchor);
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

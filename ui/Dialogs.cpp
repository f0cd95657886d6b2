/*
 * Asks for a file to open, shows warnings and puts questions, each in a modal Qt dialog that
 * blocks its caller until closed. chooseFile, showMessage and askQuestion each look first at a
 * replacement function kept for the whole program, and where one is set they return its result and
 * make no dialog. runFileDialog looks at none, so a caller that brings its own QFileDialog always
 * gets it on the screen.
 */
#include "ui/Dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

#include "ui/OnScreen.h"
#include "ui/QtText.h"

namespace tavo::ui {
namespace {

// Made at the first call, so a setter may run even while other globals are still being
// initialized.
FileChooser& chooser() {
    static FileChooser current;
    return current;
}

MessageSink& sink() {
    static MessageSink current;
    return current;
}

QuestionSink& questions() {
    static QuestionSink current;
    return current;
}

}  // namespace

// An empty extension leaves the files' name empty too, and nameFilters then offers only "All Files
// (*)".
OpenDialog openDialogFor(const FileChoice& choice) {
    const QString extension = fromUtf8Text(choice.extension);
    return {fromUtf8Text(choice.title), fromUtf8Text(choice.startFolder),
            extension.isEmpty() ? QString() : extension + " files", extension};
}

QStringList nameFilters(const OpenDialog& dialog) {
    QStringList filters;
    if (!dialog.extension.isEmpty()) {
#ifdef Q_OS_WIN
        const QString pattern = dialog.extension;
#else
        // Each letter becomes a bracket pair and other characters stay: "db1" gives "*.[Dd][Bb]1",
        // which also matches DATA.DB1.
        QString pattern;
        for (const QChar c : dialog.extension)
            pattern += c.toUpper() == c.toLower() ? QString(c) : QString("[%1%2]").arg(c.toUpper(), c.toLower());
#endif
        filters << QString("%1 (*.%2)").arg(dialog.filesName, pattern);
    }
    filters << "All Files (*)";
    return filters;
}

std::optional<QString> chooseFile(QWidget* parent, const OpenDialog& dialog) {
    if (chooser()) return chooser()(parent, dialog);
    QFileDialog box(parent, dialog.title, dialog.folder);
    box.setAcceptMode(QFileDialog::AcceptOpen);
    box.setFileMode(QFileDialog::ExistingFile);
#ifndef Q_OS_WIN
    // Keeps the bracket patterns out of the user's sight: the list reads "db1 files".
    box.setOption(QFileDialog::HideNameFilterDetails);
#endif
    // Qt's own dialog matches the filters without regard to letter case unless told otherwise.
    box.setFilter(box.filter() & ~QDir::CaseSensitive);
    box.setNameFilters(nameFilters(dialog));
    return runFileDialog(box, parent);
}

// Cancelling and an empty selection both give nullopt, so a path returned here is never empty.
std::optional<QString> runFileDialog(QFileDialog& dialog, const QWidget* anchor) {
    keepOnScreen(&dialog, anchor);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString path = dialog.selectedFiles().front();
    if (path.isEmpty()) return std::nullopt;
    return path;
}

void showMessage(QWidget* parent, const QString& title, const QString& text) {
    if (sink()) return sink()(parent, title, text);
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    keepOnScreen(&box, parent);
    box.exec();
}

Question::Choice askQuestion(QWidget* parent, const QString& title, const Question& question) {
    if (questions()) return questions()(parent, title, question);
    QMessageBox box(QMessageBox::Question, title, fromUtf8Text(question.text), QMessageBox::NoButton,
                    parent);
    QPushButton* proceed = box.addButton(fromUtf8Text(question.proceed), QMessageBox::AcceptRole);
    // An empty caption makes no button and yields null, which the default and the answer below
    // must allow for.
    const auto optional = [&](const std::string& caption) {
        return caption.empty() ? nullptr : box.addButton(fromUtf8Text(caption), QMessageBox::ActionRole);
    };
    QPushButton* alternative = optional(question.alternative);
    QPushButton* further = optional(question.further);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    switch (question.defaultChoice) {
    case Question::Choice::Proceed: box.setDefaultButton(proceed); break;
    // A default that names a left-out button falls back to Cancel.
    case Question::Choice::Alternative: box.setDefaultButton(alternative ? alternative : cancel); break;
    case Question::Choice::Further: box.setDefaultButton(further ? further : cancel); break;
    case Question::Choice::Cancel: box.setDefaultButton(cancel); break;
    }
    // Escape and closing the window count as Cancel.
    box.setEscapeButton(cancel);
    keepOnScreen(&box, parent);
    box.exec();
    if (box.clickedButton() == proceed) return Question::Choice::Proceed;
    // The null test matters: with no button clicked, clickedButton() is null and would equal a
    // left-out button.
    if (alternative && box.clickedButton() == alternative) return Question::Choice::Alternative;
    if (further && box.clickedButton() == further) return Question::Choice::Further;
    return Question::Choice::Cancel;
}

// Setting an empty function brings Qt's dialog back.
void setFileChooser(FileChooser c) { chooser() = std::move(c); }
void setMessageSink(MessageSink s) { sink() = std::move(s); }
void setQuestionSink(QuestionSink s) { questions() = std::move(s); }

}  // namespace tavo::ui

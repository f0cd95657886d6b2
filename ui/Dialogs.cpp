#include "ui/Dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

namespace tavo::ui {
namespace {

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

std::optional<QString> chooseFile(QWidget* parent, const QString& folder) {
    if (chooser()) return chooser()(parent, folder);
    const QString path = QFileDialog::getOpenFileName(parent, QString(), folder);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

void showMessage(QWidget* parent, const QString& title, const QString& text) {
    if (sink()) return sink()(parent, title, text);
    QMessageBox::warning(parent, title, text);
}

bool askQuestion(QWidget* parent, const QString& title, const QString& text, const QString& proceed,
                 bool proceedIsDefault) {
    if (questions()) return questions()(parent, title, text, proceed, proceedIsDefault);
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    QPushButton* go = box.addButton(proceed, QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(proceedIsDefault ? go : cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == go;
}

void setFileChooser(FileChooser c) { chooser() = std::move(c); }
void setMessageSink(MessageSink s) { sink() = std::move(s); }
void setQuestionSink(QuestionSink s) { questions() = std::move(s); }

}  // namespace tavo::ui

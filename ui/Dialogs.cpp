#include "ui/Dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

#include "ui/QtText.h"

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

Question::Choice askQuestion(QWidget* parent, const QString& title, const Question& question) {
    if (questions()) return questions()(parent, title, question);
    QMessageBox box(QMessageBox::Question, title, fromUtf8Text(question.text), QMessageBox::NoButton,
                    parent);
    QPushButton* proceed = box.addButton(fromUtf8Text(question.proceed), QMessageBox::AcceptRole);
    const auto optional = [&](const std::string& caption) {
        return caption.empty() ? nullptr : box.addButton(fromUtf8Text(caption), QMessageBox::ActionRole);
    };
    QPushButton* alternative = optional(question.alternative);
    QPushButton* further = optional(question.further);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    switch (question.defaultChoice) {
    case Question::Choice::Proceed: box.setDefaultButton(proceed); break;
    case Question::Choice::Alternative: box.setDefaultButton(alternative ? alternative : cancel); break;
    case Question::Choice::Further: box.setDefaultButton(further ? further : cancel); break;
    case Question::Choice::Cancel: box.setDefaultButton(cancel); break;
    }
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == proceed) return Question::Choice::Proceed;
    if (alternative && box.clickedButton() == alternative) return Question::Choice::Alternative;
    if (further && box.clickedButton() == further) return Question::Choice::Further;
    return Question::Choice::Cancel;
}

void setFileChooser(FileChooser c) { chooser() = std::move(c); }
void setMessageSink(MessageSink s) { sink() = std::move(s); }
void setQuestionSink(QuestionSink s) { questions() = std::move(s); }

}  // namespace tavo::ui

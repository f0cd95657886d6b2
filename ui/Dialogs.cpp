#include "ui/Dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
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

void setFileChooser(FileChooser c) { chooser() = std::move(c); }
void setMessageSink(MessageSink s) { sink() = std::move(s); }

}  // namespace tavo::ui

// A test fixture over one editor on its real window, offscreen: it answers the file dialog
// with a given path and the questions from a script, types into boxes, clicks buttons, drops
// files, and collects the messages shown. Its file operations are the system's until a test
// gives files_ faults.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <deque>
#include <memory>
#include <string>

#include "editor/RecordEditor.h"
#include "tests/support/FaultyFileOps.h"
#include "tests/ui/QtTestMain.h"
#include "ui/Dialogs.h"
#include "ui/QtText.h"
#include "ui/QtWindow.h"

namespace tavo::testing {

class EditorWindowTest : public ::testing::Test {
protected:
    // Messages are collected in titles_ and messages_ for the test to check.
    explicit EditorWindowTest(const EditorDefinition& definition)
        : editor_(definition, ui::makeQtWindow, files_) {
        files_.unfaulted = isJournal;  // the faults meet the file the editor writes, not its journal
        ui::setMessageSink([this](QWidget*, const QString& title, const QString& text) {
            titles_.push_back(title);
            messages_.push_back(text);
        });
        ui::setQuestionSink([this](QWidget*, const QString& title, const Question& q) {
            questions_.push_back({title, ui::fromUtf8Text(q.text), ui::fromUtf8Text(q.proceed),
                                  ui::fromUtf8Text(q.alternative), q.defaultChoice == Question::Choice::Proceed});
            if (answers_.empty()) {
                ADD_FAILURE() << "a question that the test does not answer: " << q.text;
                return Question::Choice::Cancel;
            }
            const Question::Choice answer = answers_.front();
            answers_.pop_front();
            return answer;
        });
        editor_.show();
        qt_ = dynamic_cast<ui::QtWindow*>(editor_.window());
    }
    ~EditorWindowTest() override { installFailingDialogs(); }
    void SetUp() override { ASSERT_NE(qt_, nullptr); }

    template <class T>
    T* widget(const char* name) const {
        auto* w = qt_->widget()->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // File > Open, with the dialog answering this path.
    void open(const std::string& path) {
        ui::setFileChooser([path](QWidget*, const ui::OpenDialog&) -> std::optional<QString> {
            return QString::fromStdString(path);
        });
        qt_->action(editor_.definition().openCommand)->trigger();
        ui::setFileChooser(failingFileChooser());
    }
    // Replaces the text of a box by typing.
    void type(const char* box, const QString& text) const {
        QLineEdit* e = widget<QLineEdit>(box);
        e->clear();
        QTest::keyClicks(e, text);
    }
    void click(const char* name) const { QTest::mouseClick(widget<QAbstractButton>(name), Qt::LeftButton); }
    void clickApply() const { click("Command1"); }
    // One drag over target carrying mime, then its drop unless the drag was refused.
    // Returns whether the drag was accepted.
    static bool dragAndDrop(QWidget* target, const QMimeData& mime) {
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (enter.isAccepted()) {
            EXPECT_EQ(enter.dropAction(), Qt::CopyAction) << "a dropped file is never moved";
            QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &drop);
            EXPECT_TRUE(drop.isAccepted());
        }
        QApplication::processEvents();
        return enter.isAccepted();
    }
    static std::unique_ptr<QMimeData> files(const QStringList& urls) {
        auto mime = std::make_unique<QMimeData>();
        QList<QUrl> list;
        for (const QString& u : urls)
            list << (u.contains("://") ? QUrl(u) : QUrl::fromLocalFile(u));
        mime->setUrls(list);
        mime->setText(urls.join('\n'));  // as file managers offer it, for a text box to paste
        return mime;
    }
    // Drops one local file onto the window.
    static bool dropFile(QWidget* target, const std::string& path) {
        return dragAndDrop(target, *files({QString::fromStdString(path)}));
    }

    struct Asked {
        QString title, text, proceed;
        QString alternative;  // empty: the question has no third choice
        bool proceedIsDefault;
    };

    testing::FaultyFileOps files_;
    RecordEditor editor_;
    ui::QtWindow* qt_ = nullptr;
    QStringList titles_;
    QStringList messages_;
    std::deque<Question::Choice> answers_;  // what the user chooses, in turn
    std::vector<Asked> questions_;
};

}  // namespace tavo::testing

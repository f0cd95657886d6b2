// A test fixture over one editor on its real window, offscreen: it answers the file dialog
// with a given path, types into boxes, clicks buttons, and collects the messages shown.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <string>

#include "editor/RecordEditor.h"
#include "tests/ui/QtTestMain.h"
#include "ui/Dialogs.h"
#include "ui/QtWindow.h"

namespace tavo::testing {

class EditorWindowTest : public ::testing::Test {
protected:
    // Messages are collected in titles_ and messages_ for the test to check.
    explicit EditorWindowTest(const EditorDefinition& definition) : editor_(definition, ui::makeQtWindow) {
        ui::setMessageSink([this](QWidget*, const QString& title, const QString& text) {
            titles_.push_back(title);
            messages_.push_back(text);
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
        ui::setFileChooser([path](QWidget*, const QString&) -> std::optional<QString> {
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

    RecordEditor editor_;
    ui::QtWindow* qt_ = nullptr;
    QStringList titles_;
    QStringList messages_;
};

}  // namespace tavo::testing

// The main of the Qt test programs: an offscreen QApplication in the C locale, and no
// modal dialog that could wait for a person.
#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>

#include "tests/ui/QtTestMain.h"
#include "ui/Dialogs.h"
#include "ui/Fonts.h"

// ADD_FAILURE records the failure but does not leave the function, so the code that asked still
// gets an answer: nullopt, no path chosen.
tavo::ui::FileChooser tavo::testing::failingFileChooser() {
    return [](QWidget*, const tavo::ui::OpenDialog&) -> std::optional<QString> {
        ADD_FAILURE() << "a file dialog opened that no test answers";
        return std::nullopt;
    };
}

tavo::ui::MessageSink tavo::testing::failingMessageSink() {
    return [](QWidget*, const QString&, const QString& text) {
        ADD_FAILURE() << "an unexpected message: " << text.toStdString();
    };
}

tavo::ui::QuestionSink tavo::testing::failingQuestionSink() {
    return [](QWidget*, const QString&, const tavo::Question& question) {
        ADD_FAILURE() << "an unexpected question: " << question.text;
        // An answer must be given even in a failing test; the question's text is already in the
        // failure message.
        return tavo::Question::Choice::Cancel;
    };
}

void tavo::testing::installFailingDialogs() {
    tavo::ui::setFileChooser(failingFileChooser());
    tavo::ui::setMessageSink(failingMessageSink());
    tavo::ui::setQuestionSink(failingQuestionSink());
}

int main(int argc, char** argv) {
    // Must come before the QApplication below, whose constructor picks the platform plugin from
    // this variable.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setlocale(LC_ALL, "C");
    QApplication app(argc, argv);
    tavo::ui::installFontFallbacks();
    QApplication::setFont(tavo::ui::defaultFont());
    tavo::testing::installFailingDialogs();
    // Runs after QApplication has taken Qt's own options out of argc and argv, so GoogleTest sees
    // what is left.
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

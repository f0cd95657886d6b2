// An editor's Apply as a program of its own, for the crash tests (CrashTest.cpp), which stop
// it at each call that changes its folder as they stop tavo-record:
//   tavo-editor-apply FILE BOX VALUE   the MONS editor, over an in-memory window, opens FILE,
//                                      types VALUE into BOX and presses Apply
//   tavo-editor-apply FILE             the editor only opens FILE
// A batch in the folder that did not finish, which Open offers to undo, is put back. Every
// message the window shows and every question it asks go to standard error, a line each.
#include <iostream>
#include <string>

#include "editor/RecordEditor.h"
#include "editor/frmMons.h"
#include "tests/support/FakeWindow.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::cerr << "usage: tavo-editor-apply FILE [BOX VALUE]\n";
        return 2;
    }
    tavo::testing::FakeWindows windows;
    tavo::RecordEditor editor(tavo::monsEditor(), windows.factory());
    editor.show();
    tavo::testing::FakeWindow& window = windows.last();
    window.questionAnswers = {tavo::Question::Choice::Proceed};  // Put Back
    editor.openPath(argv[1]);
    if (argc == 4) {
        window.setText(argv[2], argv[3]);
        window.fire(tavo::monsEditor().applyCommand);
    }
    for (const tavo::Question& asked : window.questions) std::cerr << "asked: " << asked.text << "\n";
    for (const auto& error : window.errors) std::cerr << error.message << "\n";
    return 0;
}

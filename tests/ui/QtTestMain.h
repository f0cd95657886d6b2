// Shared by the Qt test programs.
#pragma once

#include "ui/Dialogs.h"

namespace tavo::testing {

// Stand-ins for the file dialog, the message box and the question box that fail the running test, so that no
// test ever waits on a modal window.
ui::FileChooser failingFileChooser();
ui::MessageSink failingMessageSink();
ui::QuestionSink failingQuestionSink();

// Installs the stand-ins; tests that answer a dialog themselves call this when done.
void installFailingDialogs();

}  // namespace tavo::testing

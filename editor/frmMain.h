// The main window: a picture, the title and a credit line, and the menu that opens the
// three editors and the three table windows and quits the program.
#pragma once

#include "editor/Form.h"
#include "editor/WindowModel.h"

namespace tavo {

class Program;

extern const Form frmMain;

// Registers the main window's handlers: the editor entries show their editors, the table
// entries their table windows with the folder dialog, Quit (and
// the title bar's close control) end the program. The other entries have no action.
void connectMainWindow(WindowModel& window, Program& program);

}  // namespace tavo

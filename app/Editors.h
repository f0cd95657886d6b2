// The editors and the table windows this program offers.
#pragma once

namespace tavo {

class Program;
namespace ui {
class TableWindows;
}

void addEditors(Program& program);
// The main window's table entries and the folders named or dropped reach these windows.
void addTables(Program& program, ui::TableWindows& tables);

}  // namespace tavo

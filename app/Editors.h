// The editors and the table windows this program offers.
#pragma once

#include <functional>

namespace tavo {

class Program;
namespace ui {
class TableWindows;
}

void addEditors(Program& program);
// The main window's table entries and the folders named or dropped reach these windows, and
// a row's file opens in its kind's editor as a file named at the start does.
void addTables(Program& program, ui::TableWindows& tables);
// The program's Quit: `end` once no table window holds values that Apply has not written, or
// the user lets them go in each that does. The editors keep their Quit, which asks nothing.
std::function<void()> quitAfterTables(ui::TableWindows& tables, std::function<void()> end);

}  // namespace tavo

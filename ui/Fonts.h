// The fonts the windows were measured for, with their metric-compatible stand-ins.
#pragma once

#include <QFont>

namespace tavo::ui {

// Makes "MS Sans Serif" and "Times New Roman" find the closest installed fonts.
void installFontFallbacks();

// The program's default font: 8-point "MS Sans Serif", for which every control size was made.
QFont defaultFont();

}  // namespace tavo::ui

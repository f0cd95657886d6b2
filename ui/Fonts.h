// The fonts of the windows built from forms. Every fixed control size was made for 8-point
// "MS Sans Serif"; where it is missing a metric-compatible stand-in takes its place, and a
// control whose caption, or a box whose current text, does not fit in that font gets a
// narrower one, as measured. Each font names one installed family. The boxes, which show the
// bytes of records, have two symbol fonts behind it for the characters that no text font
// draws; captions, menus and messages have only the system's own fallback fonts, which Qt
// looks up when a character first needs them.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <vector>

namespace tavo::ui {

// Makes "MS Sans Serif" and "Times New Roman" find the closest installed fonts.
void installFontFallbacks();

// The family itself where it is installed, else the first of its stand-ins that is (the
// family itself when none is).
QString installedFamily(const QString& family);

// The families behind every text font: one that draws the Control Pictures (the bytes 0x00
// to 0x1F and 0x7F), then one that draws the five code points 0x81 0x8D 0x8F 0x90 0x9D.
QStringList symbolFamilies();

// The font for a record's text: the symbol families behind its own.
QFont withSymbols(QFont font);

// The program's default font: the installed stand-in of "MS Sans Serif" at 11 pixels (8
// points at 96 dpi).
QFont defaultFont();

// A form's font choice (points at 96 dpi) in pixels, so that it matches the pixel sizes of
// the controls on every screen, in the installed family that stands for the form's.
QFont formFont(const QString& family, double points, bool bold);

// The fonts to try for a control, best first: the given one, the same with its letters set
// closer (to 91 % of their advance), then the narrower family at the same pixel size and then
// smaller, down to 9 pixels.
std::vector<QFont> fontCandidates(const QFont& preferred);

}  // namespace tavo::ui

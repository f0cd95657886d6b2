// What screen readers hear where Qt's own interfaces say otherwise than the screen shows: a
// box that only shows is read-only and not editable, and reads as its spoken text when one
// is set ("114, 117" for a box that shows "114117"); the cells of a table that take typing
// are editable, and every cell is named and described as the model says (RecordTableModel
// describes the bytes that Windows-1252 leaves unassigned as the boxes do).
#pragma once

class QLineEdit;
class QString;

namespace tavo::ui {

// Installs the interfaces for the whole program; every window that needs them calls it, and
// only the first call does anything. A box's interface is chosen when a screen reader first
// asks for it, so a box is made read-only before it is shown.
void installAccessibleInterfaces();

// What a screen reader reads of the box in place of its text, until spokenTextGone.
void setSpokenText(QLineEdit* box, const QString& spoken);
// After the box's text is set: it reads as its text again.
void spokenTextGone(QLineEdit* box);

}  // namespace tavo::ui

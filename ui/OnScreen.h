// The one placing step of every window and dialog: wholly on the screen that holds the
// window it belongs to. Qt centres a dialog on its parent and puts a window of its own where
// the window system likes; near an edge of the screen either can reach past it (an editor
// at the top left, its header view centred on it, starts above and left of the screen).
#pragma once

class QWidget;

namespace tavo::ui {

// Keeps `window` (a top-level widget) wholly on the free area of the screen that holds
// `anchor` (the window it belongs to; its own screen when there is none), from its next
// show: as soon as the window system tells the frame's margins, a frame that reaches past the
// area moves back just enough, and one larger than the area keeps its top left corner on
// it. The margins are known once the window is framed and exposed; until then each show,
// move and exposure looks again. Calling it again moves the anchor; `window` owns the step.
void keepOnScreen(QWidget* window, const QWidget* anchor = nullptr);

}  // namespace tavo::ui

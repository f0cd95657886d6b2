// Program start: the application object's font and icon, then the main window.
#pragma once

class QApplication;

namespace tavo {

// Sets the default font (the one every control size was made for) and the icon that all
// windows share.
void setUpApplication(QApplication& app);

}  // namespace tavo

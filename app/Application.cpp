#include "app/Application.h"

#include <QApplication>
#include <QIcon>

#include "ui/Fonts.h"

namespace tavo {

void setUpApplication(QApplication& app) {
    ui::installFontFallbacks();
    app.setFont(ui::defaultFont());
    app.setWindowIcon(QIcon(":/art/tavo.ico"));
}

}  // namespace tavo

#include "ui/Fonts.h"

#include <QStringList>

namespace tavo::ui {

void installFontFallbacks() {
    QFont::insertSubstitutions("MS Sans Serif", {"Microsoft Sans Serif", "Liberation Sans", "Arimo", "DejaVu Sans"});
    QFont::insertSubstitutions("Times New Roman", {"Liberation Serif", "Tinos", "DejaVu Serif"});
}

QFont defaultFont() {
    QFont font("MS Sans Serif");
    font.setPointSizeF(8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

}  // namespace tavo::ui

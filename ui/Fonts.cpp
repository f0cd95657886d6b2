#include "ui/Fonts.h"

namespace tavo::ui {

namespace {

constexpr int kDefaultPixels = 11;  // 8 points at 96 dpi
constexpr int kSmallestPixels = 9;
// The letters of the control's own font set a little closer, in percent of their advance: a
// text a few pixels too wide keeps the look of its neighbours.
constexpr qreal kTighterSpacings[] = {97, 94, 91};

// Families whose letters are narrower than the default's, for captions that do not fit.
const QStringList kNarrowFamilies = {"Liberation Sans Narrow", "Arial Narrow", "DejaVu Sans Condensed"};

}  // namespace

void installFontFallbacks() {
    QFont::insertSubstitutions("MS Sans Serif", {"Microsoft Sans Serif", "Liberation Sans", "Arimo", "DejaVu Sans"});
    QFont::insertSubstitutions("Times New Roman", {"Liberation Serif", "Tinos", "DejaVu Serif"});
}

// FreeSans draws the Control Pictures more boldly than FreeMono and FreeSerif, so that they
// stay apart at the boxes' small sizes; Unifont is the only font that draws the C1 code
// points the map keeps for the five unassigned bytes.
QStringList symbolFamilies() { return {"FreeSans", "Unifont"}; }

// A list of families takes no substitutes of its own, so each family brings its
// stand-ins along in the list, before the symbol fonts.
QFont withSymbols(QFont font) {
    const QStringList given = font.families().isEmpty() ? QStringList{font.family()} : font.families();
    QStringList families;
    for (const QString& f : given)
        families << f << QFont::substitutes(f);
    families << symbolFamilies();
    families.removeDuplicates();
    font.setFamilies(families);
    return font;
}

QFont defaultFont() { return formFont("MS Sans Serif", 8, false); }

QFont formFont(const QString& family, double points, bool bold) {
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(qRound(points * 96 / 72));
    font.setBold(bold);
    return withSymbols(font);
}

std::vector<QFont> fontCandidates(const QFont& preferred) {
    std::vector<QFont> out{withSymbols(preferred)};
    for (const qreal spacing : kTighterSpacings) {
        QFont tighter = withSymbols(preferred);
        tighter.setLetterSpacing(QFont::PercentageSpacing, spacing);
        out.push_back(tighter);
    }
    for (int pixels = preferred.pixelSize(); pixels >= kSmallestPixels; --pixels) {
        QFont narrow(kNarrowFamilies.front());
        narrow.setFamilies(kNarrowFamilies);
        narrow.setPixelSize(pixels);
        narrow.setBold(preferred.bold());
        out.push_back(withSymbols(narrow));
    }
    return out;
}

}  // namespace tavo::ui

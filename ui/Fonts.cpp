#include "ui/Fonts.h"

#include <QFontMetricsF>

#include "record/CharMap.h"

namespace tavo::ui {

namespace {

constexpr int kDefaultPixels = 11;  // 8 points at 96 dpi
constexpr int kSmallestPixels = 9;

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
    for (int pixels = preferred.pixelSize(); pixels >= kSmallestPixels; --pixels) {
        QFont narrow(kNarrowFamilies.front());
        narrow.setFamilies(kNarrowFamilies);
        narrow.setPixelSize(pixels);
        narrow.setBold(preferred.bold());
        out.push_back(withSymbols(narrow));
    }
    return out;
}

// The five C1 code points are left out: Unifont draws them as boxes of a full em with the
// code inside, which no box of four characters could hold at a readable size; a box that
// holds them scrolls.
QString widestFourCharacters(const QFont& font) {
    // Measured as laid out, four in a row: the advance of a single character can differ
    // from what the text engine draws after hinting.
    const QFontMetricsF metrics(font);
    QString widest = "    ";
    qreal width = metrics.horizontalAdvance(widest);
    for (int byte = 0; byte < 256; ++byte) {
        const QChar c(static_cast<char16_t>(codePointForByte(static_cast<std::uint8_t>(byte))));
        if (c.category() == QChar::Other_Control) continue;
        const QString four(4, c);
        if (const qreal w = metrics.horizontalAdvance(four); w > width) {
            width = w;
            widest = four;
        }
    }
    return widest;
}

}  // namespace tavo::ui

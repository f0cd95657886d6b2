#include "ui/Fonts.h"

#include <QFontDatabase>
#include <QHash>
#include <algorithm>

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

namespace {

// The database's spelling of an installed family, asked in any letter case (QFont keeps the
// stand-ins in lower case); empty when it is not installed. The installed families are read
// once: asking the database about each name would search the system's fonts each time.
QString spelledAsInstalled(const QString& family) {
    static const QStringList installed = QFontDatabase::families();
    const auto at = std::find_if(installed.begin(), installed.end(),
                                 [&family](const QString& i) { return i.compare(family, Qt::CaseInsensitive) == 0; });
    return at == installed.end() ? QString() : *at;
}

}  // namespace

// Looked up once for each family: a font that names the installed family spares Qt the
// search of the system's fonts that a missing family sends it on each time it loads one.
QString installedFamily(const QString& family) {
    static QHash<QString, QString> found;
    if (const auto at = found.constFind(family); at != found.constEnd()) return *at;
    QString standIn = family;
    for (const QString& f : QStringList{family} + QFont::substitutes(family))
        if (const QString installed = spelledAsInstalled(f); !installed.isEmpty()) {
            standIn = installed;
            break;
        }
    found.insert(family, standIn);
    return standIn;
}

// FreeSans draws the Control Pictures more boldly than FreeMono and FreeSerif, so that they
// stay apart at the boxes' small sizes; Unifont is the only font that draws the C1 code
// points the map keeps for the five unassigned bytes.
QStringList symbolFamilies() { return {"FreeSans", "Unifont"}; }

// Each family of the font as the installed one that stands for it (a list of families takes
// no substitutes of its own), then the symbol fonts.
QFont withSymbols(QFont font) {
    const QStringList given = font.families().isEmpty() ? QStringList{font.family()} : font.families();
    QStringList families;
    for (const QString& f : given) families << installedFamily(f);
    families << symbolFamilies();
    families.removeDuplicates();
    font.setFamilies(families);
    return font;
}

QFont defaultFont() { return formFont("MS Sans Serif", 8, false); }

QFont formFont(const QString& family, double points, bool bold) {
    QFont font(installedFamily(family));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(qRound(points * 96 / 72));
    font.setBold(bold);
    return font;
}

std::vector<QFont> fontCandidates(const QFont& preferred) {
    std::vector<QFont> out{preferred};
    for (const qreal spacing : kTighterSpacings) {
        QFont tighter = preferred;
        tighter.setLetterSpacing(QFont::PercentageSpacing, spacing);
        out.push_back(tighter);
    }
    // The first narrow family installed, named alone, as the form's families are.
    static const QString narrowFamily = [] {
        for (const QString& f : kNarrowFamilies)
            if (const QString installed = spelledAsInstalled(f); !installed.isEmpty()) return installed;
        return kNarrowFamilies.front();
    }();
    for (int pixels = preferred.pixelSize(); pixels >= kSmallestPixels; --pixels) {
        QFont narrow(narrowFamily);
        narrow.setPixelSize(pixels);
        narrow.setBold(preferred.bold());
        out.push_back(narrow);
    }
    return out;
}

}  // namespace tavo::ui

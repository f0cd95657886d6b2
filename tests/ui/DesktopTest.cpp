// Every window built from a form holds up on a real desktop: every caption and every box's
// widest content fits its fixed size in the fonts the program resolves, whatever font or
// palette a desktop theme sets; ordinary values and captions stay in the form's font, and a
// box that only shows still reads at 4.5:1; every control has a name for screen readers, and
// hears what the screen shows; every character of the map is drawn by a real glyph;
// Alt+letters that open no menu type nothing, Alt+F and Alt+E open File and Edit, Ctrl+Z and
// Ctrl+Y reach Undo Apply and Redo Apply from a box; the editors' menus hold the forms' entries;
// Tab enters an option group at its selected button.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainterPath>
#include <QPushButton>
#include <QRawFont>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTableView>
#include <QTest>
#include <QTextLayout>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "editor/RecordEditor.h"
#include "editor/RecordView.h"
#include "editor/frmMain.h"
#include "editor/frmMons.h"
#include "editor/frmPrgr.h"
#include "editor/frmProj.h"
#include "record/CharMap.h"
#include "record/modMonsDef.h"
#include "tests/ui/QtTestMain.h"
#include "ui/Fonts.h"
#include "ui/QtText.h"
#include "ui/QtWindow.h"
#include "ui/TableWindow.h"

namespace tavo {
namespace {

const Form* const kForms[] = {&frmMain, &frmMons, &frmProj, &frmPrgr};

std::string formName(const ::testing::TestParamInfo<const Form*>& info) { return info.param->name; }

QString everyCharacterOfTheMap() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    return ui::toQString(bytes);
}

// Four of the widest character of the map in the font, among those a text font draws (the
// five C1 code points are drawn as wide code boxes and let the box scroll).
QString widestFourCharacters(const QFont& font) {
    const QFontMetrics metrics(font);
    QString widest;
    for (const QChar ch : everyCharacterOfTheMap()) {
        const QString four(4, ch);
        const bool wider = metrics.horizontalAdvance(four) > metrics.horizontalAdvance(widest);
        if (ch.category() != QChar::Other_Control && wider) widest = four;
    }
    return widest;
}

// The widest texts a box must show whole: "255", "255255", or four characters, the widest
// in the font of the empty box and the widest in the font the box takes for that one.
std::vector<QString> widestContents(const FormControl& c, QLineEdit* box) {
    if (c.content == BoxContent::Byte) return {"255"};
    if (c.content == BoxContent::TwoBytes) return {"255255"};
    const QString inItsFont = widestFourCharacters(box->font());
    box->setText(inItsFont);
    const QString inTheTakenFont = widestFourCharacters(box->font());
    box->clear();
    return {inItsFont, inTheTakenFont};
}

class FormWindowTest : public ::testing::TestWithParam<const Form*> {
protected:
    FormWindowTest() : window_(*GetParam()) {}
    const Form& form() const { return *GetParam(); }

    ui::QtWindow window_;
};

// Where a box draws its text, from the style's frame and the line edit's own margins, and
// the width of the cursor at its end.
constexpr int kCursor = 1;
QRect textRoom(QLineEdit* box) {
    QStyleOptionFrame option;
    option.initFrom(box);
    const int frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    constexpr int lineEditMargin = 2;
    return box->rect().adjusted(frame + lineEditMargin, frame + 1, -frame - lineEditMargin, -frame - 1);
}

// The room each kind of control gives its text, from the style's own rectangles and
// metrics, against the text's size in the control's font. A box is measured with each of its
// widest texts in it, in the font it draws that text in.
TEST_P(FormWindowTest, NoCaptionOrContentIsClipped) {
    for (const FormControl& c : form().controls) {
        QWidget* w = window_.control(c.name);
        QStyle* style = w->style();
        if (auto* box = qobject_cast<QLineEdit*>(w)) {
            const QRect room = textRoom(box);
            for (const QString& text : widestContents(c, box)) {
                box->setText(text);
                const QFontMetrics metrics(box->font());
                EXPECT_LE(metrics.horizontalAdvance(text) + kCursor, room.width())
                    << form().name << "." << c.name << " \"" << text.toStdString() << "\" in "
                    << QFontInfo(box->font()).family().toStdString() << " " << box->font().pixelSize()
                    << " px";
                EXPECT_LE(metrics.height(), std::max(room.height(), w->height() - 2))
                    << form().name << "." << c.name << " in " << box->font().pixelSize() << " px";
                box->clear();
            }
            continue;
        }
        const QFontMetrics metrics(w->font());
        const QString caption = QString::fromStdString(c.caption);
        QSize needed(metrics.horizontalAdvance(caption), metrics.height());
        QRect room = w->rect();
        if (c.kind == ControlKind::CheckBox || c.kind == ControlKind::OptionButton) {
            // The caption beside the indicator, and the indicator whole inside the control.
            const bool check = c.kind == ControlKind::CheckBox;
            QStyleOptionButton option;
            option.initFrom(w);
            option.text = caption;
            room = style->subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents,
                                         &option, w);
            const QRect indicator = style->subElementRect(
                check ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &option, w);
            EXPECT_TRUE(w->rect().contains(indicator)) << form().name << "." << c.name << ": indicator cut";
        } else if (auto* frame = qobject_cast<QGroupBox*>(w)) {
            QStyleOptionGroupBox o;
            o.initFrom(frame);
            o.text = caption;
            o.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            const QRect label =
                style->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxLabel, frame);
            EXPECT_TRUE(w->rect().contains(label)) << form().name << "." << c.name;
            room = label;
        } else if (qobject_cast<QPushButton*>(w)) {
            const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w);
            room = w->rect().adjusted(margin, 0, -margin, 0);
        }
        EXPECT_LE(needed.width(), room.width())
            << form().name << "." << c.name << " in " << w->font().family().toStdString() << " "
            << w->font().pixelSize() << " px";
        EXPECT_LE(needed.height(), std::max(room.height(), w->height() - 2))
            << form().name << "." << c.name << " in " << w->font().pixelSize() << " px";
    }
}

// The font a control is made in: the form's choice where the control names one, else the
// program's.
QFont madeIn(const FormControl& c) {
    return c.font ? ui::formFont(QString::fromStdString(c.font->family), c.font->points, c.font->bold)
                  : ui::defaultFont();
}

// The face a font draws in: the installed family it resolves to, its size and its spacing.
std::string face(const QFont& f) {
    return QFontInfo(f).family().toStdString() + " " + std::to_string(f.pixelSize()) + " px" +
           (f.bold() ? " bold" : "") + ", spacing " + std::to_string(f.letterSpacing());
}

// Codes and numbers as the game's files hold them stay in the form's font in every box, so
// that a column of boxes reads alike; a text too wide for it takes a narrower font only while
// it is in the box.
TEST_P(FormWindowTest, OrdinaryValuesKeepTheFormsFontAndOnlyATooWideTextNarrows) {
    const QString codes[] = {"ORC1", "SKEL", "gob2", "0000", "A-1."};
    for (const FormControl& c : form().controls) {
        auto* box = qobject_cast<QLineEdit*>(window_.control(c.name));
        if (!box) continue;
        const std::string regular = face(madeIn(c));
        EXPECT_EQ(face(box->font()), regular) << form().name << "." << c.name << " empty";
        std::vector<QString> ordinary;
        if (c.content == BoxContent::Byte) ordinary = {"0", "99", "255"};
        if (c.content == BoxContent::TwoBytes) ordinary = {"00", "255255"};
        if (c.content == BoxContent::FourCharacters) ordinary.assign(std::begin(codes), std::end(codes));
        for (const QString& text : ordinary) {
            box->setText(text);
            EXPECT_EQ(face(box->font()), regular)
                << form().name << "." << c.name << " \"" << text.toStdString() << "\"";
        }
        if (c.content != BoxContent::FourCharacters) continue;
        // The widest four characters narrow the font only where they do not fit in it.
        const QString wide = widestFourCharacters(madeIn(c));
        const bool fitsRegular =
            QFontMetrics(madeIn(c)).horizontalAdvance(wide) + kCursor <= textRoom(box).width();
        box->setText(wide);
        EXPECT_EQ(face(box->font()) == regular, fitsRegular)
            << form().name << "." << c.name << " \"" << wide.toStdString() << "\"";
        box->setText("ORC1");
        EXPECT_EQ(face(box->font()), regular)
            << form().name << "." << c.name << " \"ORC1\" after \"" << wide.toStdString() << "\"";
        box->clear();
    }
}

// No caption of a window needs another family or size than its control's own: where a caption
// is a little too long, its letters are set closer instead, so that it reads like the others
// of its column.
TEST_P(FormWindowTest, EveryCaptionIsInItsControlsFamilyAndSize) {
    for (const FormControl& c : form().controls) {
        if (c.caption.empty() || c.kind == ControlKind::TextBox) continue;
        const QFont font = window_.control(c.name)->font();
        const QFont own = madeIn(c);
        EXPECT_EQ(QFontInfo(font).family(), QFontInfo(own).family()) << form().name << "." << c.name;
        EXPECT_EQ(font.pixelSize(), own.pixelSize()) << form().name << "." << c.name;
    }
}

TEST_P(FormWindowTest, EveryControlHasAnAccessibleName) {
    std::map<std::string, std::string> named;  // accessible name -> the control that has it
    for (const FormControl& c : form().controls) {
        QWidget* w = window_.control(c.name);
        EXPECT_FALSE(w->accessibleName().isEmpty()) << form().name << "." << c.name;
        EXPECT_FALSE(w->accessibleName().endsWith(':')) << w->accessibleName().toStdString();
        // A control that takes input is told apart from every other one by its name alone,
        // and that name says more than the control's name in the form.
        if (c.kind != ControlKind::Label && c.kind != ControlKind::Frame) {
            const std::string name = w->accessibleName().toStdString();
            EXPECT_NE(name, c.name);
            const auto [at, added] = named.emplace(name, c.name);
            EXPECT_TRUE(added) << form().name << ": " << c.name << " and " << at->second << " are both \"" << name
                               << "\"";
        }
        if (c.kind == ControlKind::OptionButton) {
            EXPECT_EQ(w->accessibleDescription().toStdString(), c.toolTip) << c.name;
        }
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(heard, nullptr) << c.name;
        EXPECT_EQ(heard->text(QAccessible::Name).toStdString(), form().accessibleName(c.name)) << c.name;
    }
}

// A box that only shows ("FF FF" of the PRGR marks) takes neither the focus nor typing, and
// screen readers hear it so: read-only and not editable; every other box takes both.
TEST_P(FormWindowTest, OnlyBoxesThatTakeInputAreFocusableAndEditable) {
    for (const FormControl& c : form().controls) {
        if (c.kind != ControlKind::TextBox) continue;
        auto* box = qobject_cast<QLineEdit*>(window_.control(c.name));
        ASSERT_NE(box, nullptr) << c.name;
        EXPECT_EQ(box->focusPolicy() != Qt::NoFocus, c.enabled) << c.name;
        EXPECT_EQ(box->isReadOnly(), !c.enabled) << c.name;
        const QAccessible::State state = QAccessible::queryAccessibleInterface(box)->state();
        EXPECT_EQ(bool(state.focusable), c.enabled) << c.name;
        EXPECT_EQ(bool(state.readOnly), !c.enabled) << c.name;
        EXPECT_EQ(bool(state.editable), c.enabled) << c.name;
    }
}

// A family list of the text boxes' and the header view's fonts: each character is laid out
// as Qt draws it, and the font that draws it must have a glyph of its own for it.
void expectRealGlyphs(const QFont& font, const std::string& where) {
    std::map<std::pair<QString, quint32>, QChar> pictures;
    for (const QChar c : everyCharacterOfTheMap()) {
        QTextLayout layout(QString(c), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        ASSERT_EQ(runs.size(), 1) << where << " U+" << std::hex << int(c.unicode());
        const QRawFont raw = runs.front().rawFont();
        const QList<quint32> glyphs = runs.front().glyphIndexes();
        ASSERT_EQ(glyphs.size(), 1) << where << " U+" << std::hex << int(c.unicode());
        EXPECT_TRUE(raw.supportsCharacter(c)) << where << " U+" << std::hex << int(c.unicode())
                                              << " drawn by " << raw.familyName().toStdString()
                                              << " without a glyph of its own";
        const bool picture = c.unicode() >= 0x2400 && c.unicode() <= 0x2421;
        if (!picture) continue;
        EXPECT_FALSE(raw.pathForGlyph(glyphs.front()).isEmpty())
            << "U+" << std::hex << int(c.unicode()) << " draws nothing";
        const auto [at, added] = pictures.emplace(std::pair{raw.familyName(), glyphs.front()}, c);
        EXPECT_TRUE(added) << where << ": U+" << std::hex << int(c.unicode()) << " looks like U+"
                           << int(at->second.unicode());
    }
    EXPECT_EQ(pictures.size(), 33u) << where << ": the control bytes 0x00 to 0x1F and 0x7F";
}

TEST_P(FormWindowTest, EveryCharacterOfTheMapHasARealGlyphInEveryTextBox) {
    std::set<QString> seen;
    for (const FormControl& c : form().controls) {
        if (c.kind != ControlKind::TextBox) continue;
        const QFont font = window_.control(c.name)->font();
        if (seen.insert(font.toString()).second) expectRealGlyphs(font, form().name + "." + c.name);
    }
}

// What a desktop theme does: an application font, also one for a class of widgets, set
// before the windows are built. The windows come out exactly as without it.
TEST_P(FormWindowTest, ThemeFontsDoNotReachTheWindow) {
    const QFont programFont = QApplication::font();
    QFont themeFont("DejaVu Serif");
    themeFont.setPointSize(14);
    themeFont.setItalic(true);
    QApplication::setFont(themeFont);
    QApplication::setFont(themeFont, "QLineEdit");
    QApplication::setFont(themeFont, "QLabel");
    ui::QtWindow themed(form());
    QApplication::setFont(programFont);
    QApplication::setFont(programFont, "QLineEdit");
    QApplication::setFont(programFont, "QLabel");

    EXPECT_EQ(QFontInfo(themed.widget()->menuBar()->font()).family(),
              QFontInfo(window_.widget()->menuBar()->font()).family());
    for (const FormControl& c : form().controls) {
        const QFont got = themed.control(c.name)->font();
        const QFont want = window_.control(c.name)->font();
        EXPECT_EQ(got.families(), want.families()) << c.name;
        EXPECT_EQ(got.pixelSize(), want.pixelSize()) << c.name;
        EXPECT_EQ(got.italic(), want.italic()) << c.name;
        EXPECT_EQ(QFontInfo(got).family(), QFontInfo(want).family()) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, FormWindowTest, ::testing::ValuesIn(kForms), formName);

// A form's family becomes the installed family that stands for it, the first of its stand-ins
// that is installed, so that loading the font is no search; a family without any installed
// stand-in stays as it is named, for the system to match. The text of records has the symbol
// fonts behind it.
TEST(FormFonts, NameTheInstalledStandInOfTheFormsFamily) {
    const QStringList installed = QFontDatabase::families();
    const auto isInstalled = [&](const QString& f) { return installed.contains(f, Qt::CaseInsensitive); };
    for (const QString family : {"MS Sans Serif", "Times New Roman", "No Such Family Anywhere"}) {
        const QStringList named = QStringList{family} + QFont::substitutes(family);
        const auto first = std::find_if(named.begin(), named.end(), isInstalled);
        const QFont font = ui::formFont(family, 8, false);
        ASSERT_EQ(font.families().size(), 1) << family.toStdString();
        if (first == named.end()) {
            EXPECT_EQ(font.families().front(), family) << "no stand-in is installed";
        } else {
            EXPECT_EQ(font.families().front().toLower(), first->toLower()) << family.toStdString();
            EXPECT_TRUE(installed.contains(font.families().front())) << "spelled as the font database spells it";
            EXPECT_EQ(QFontInfo(font).family(), font.families().front()) << family.toStdString();
        }
        EXPECT_EQ(ui::withSymbols(font).families(), QStringList{font.families().front()} + ui::symbolFamilies());
    }
#ifdef __linux__
    EXPECT_TRUE(isInstalled(ui::installedFamily("MS Sans Serif"))) << "the bootstrap installs a stand-in";
    EXPECT_TRUE(isInstalled(ui::installedFamily("Times New Roman"))) << "the bootstrap installs a stand-in";
#endif
}

// The widest contents come from the bindings: a number box shows a byte, the marks column
// two, a text box four characters.
TEST(FormContents, FollowTheBindings) {
    for (const EditorDefinition* d : {&monsEditor(), &projEditor(), &prgrEditor()}) {
        for (const FieldBinding& b : *d->bindings) {
            for (const std::string& name : b.controls) {
                const FormControl* c = d->window->control(name);
                ASSERT_NE(c, nullptr) << name;
                if (c->kind != ControlKind::TextBox) continue;
                switch (b.kind) {
                case BindingKind::NumberBinding: EXPECT_EQ(c->content, BoxContent::Byte) << name; break;
                case BindingKind::DisplayBinding:
                    EXPECT_EQ(b.fields.size(), 2u);
                    EXPECT_EQ(c->content, BoxContent::TwoBytes) << name;
                    break;
                default:
                    EXPECT_EQ(b.field().width(), 4u) << name;
                    EXPECT_EQ(c->content, BoxContent::FourCharacters) << name;
                }
            }
        }
    }
}

// How many pixels of each colour the text room of a box holds as drawn.
std::map<QRgb, int> coloursOfText(QLineEdit* box) {
    const QImage drawn = box->grab().toImage();
    const QRect room = textRoom(box);
    std::map<QRgb, int> count;
    for (int y = room.top(); y <= room.bottom(); ++y)
        for (int x = room.left(); x <= room.right(); ++x)
            ++count[drawn.pixel(x, y)];
    return count;
}

// A box's background: the most frequent colour of its text room.
QColor mostFrequent(const std::map<QRgb, int>& count) {
    return std::max_element(count.begin(), count.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

// The contrast of two colours as the Web Content Accessibility Guidelines define it, from
// 1:1 to 21:1.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The marks of the spawn entries ("FF FF?") only show, greyed, yet read at 4.5:1 at least:
// measured on the box as drawn, between its background (its most frequent colour) and the
// darkest ink of its text.
TEST(BoxesThatOnlyShow, ReadAtAContrastOfAtLeast4_5To1) {
    ui::QtWindow window(frmPrgr);
    int measured = 0;
    for (const FormControl& c : frmPrgr.controls) {
        if (c.kind != ControlKind::TextBox || c.enabled) continue;
        auto* box = qobject_cast<QLineEdit*>(window.control(c.name));
        ASSERT_NE(box, nullptr) << c.name;
        box->setText("255255");
        const std::map<QRgb, int> count = coloursOfText(box);
        const QColor background = mostFrequent(count);
        double most = 1;
        for (const auto& [rgb, n] : count)
            most = std::max(most, contrast(QColor(rgb), background));
        EXPECT_GE(most, 4.5) << c.name << " on " << background.name().toStdString();
        ++measured;
    }
    EXPECT_EQ(measured, 15);
}

// The pixels of a box as drawn that stand out from its background (its most frequent colour
// inside the text room) at 4.5:1 or more: the ink of its text at full contrast.
QImage inkOf(QLineEdit* box) {
    const QImage drawn = box->grab().toImage();
    const QRect room = textRoom(box);
    const QColor background = mostFrequent(coloursOfText(box));
    QImage ink(room.size(), QImage::Format_Mono);
    ink.fill(0);
    for (int y = room.top(); y <= room.bottom(); ++y)
        for (int x = room.left(); x <= room.right(); ++x)
            if (contrast(QColor(drawn.pixel(x, y)), background) >= 4.5)
                ink.setPixel(x - room.left(), y - room.top(), 1);
    return ink;
}

// The rows of the image that hold ink.
int inkHeight(const QImage& ink) {
    int top = ink.height(), bottom = -1;
    for (int y = 0; y < ink.height(); ++y)
        for (int x = 0; x < ink.width(); ++x)
            if (ink.pixelIndex(x, y)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return bottom < top ? 0 : bottom - top + 1;
}

// Each Control Picture reads at the form's size: its letters are drawn at full contrast in two
// rows of capitals five pixels high (eleven rows of ink), and no two pictures look alike, both
// alone in a wide box and four in a row in a code box of the unit window.
TEST(ControlPictures, ReadAtTheFormsSizeAndNoTwoLookAlike) {
    ui::QtWindow prgr(frmPrgr), mons(frmMons);
    auto* wide = qobject_cast<QLineEdit*>(prgr.control("txtName1"));
    auto* code = qobject_cast<QLineEdit*>(mons.control("txtSpriteSet"));
    ASSERT_TRUE(wide && code);
    std::set<QByteArray> seen;
    int pictures = 0;
    for (const QChar c : everyCharacterOfTheMap()) {
        if (!(c.unicode() >= 0x2400 && c.unicode() <= 0x2421)) continue;
        ++pictures;
        const std::string what = "U+" + QString::number(c.unicode(), 16).toStdString();
        wide->setText(QString(c));
        const QImage alone = inkOf(wide);
        EXPECT_GE(inkHeight(alone), 11) << what << " alone";
        QByteArray bits;
        for (int y = 0; y < alone.height(); ++y)
            bits.append(reinterpret_cast<const char*>(alone.constScanLine(y)), alone.bytesPerLine());
        EXPECT_TRUE(seen.insert(bits).second) << what << " looks like another picture";
        code->setText(QString(4, c));
        EXPECT_GE(inkHeight(inkOf(code)), 11) << what << " four in a row";
    }
    EXPECT_EQ(pictures, 33);
}

TEST(AccessibleNames, SayWhatEachControlHolds) {
    struct Row {
        const Form* form;
        const char* control;
        const char* name;
    };
    const Row rows[] = {
        {&frmPrgr, "txt3rdNum15", "Num3, row 15"},
        {&frmPrgr, "txtName1", "Proj, row 1"},
        {&frmPrgr, "txtNumber", "Number of Proj codes"},
        {&frmMons, "txtScale1", "Sprite scale, first box"},
        {&frmMons, "txtScale2", "Sprite scale, second box"},
        {&frmMons, "txtPArc3", "Primary Attack, Arc/Etc, third box"},
        {&frmMons, "txtSCode", "Secondary Attack, Code"},
        {&frmMons, "txtPCode", "Primary Attack, Code"},
        {&frmMons, "optD0", "Target selection D0"},
        {&frmMons, "chkImp", "Passability Options, Impassable"},
        {&frmMons, "chkShallow", "Passability Options, Shallow"},
        {&frmMons, "chkHealed", "Can be healed"},
        {&frmMons, "txtHealth", "Health"},
        {&frmProj, "txtChance2", "Chance of explosion, second box"},
        {&frmProj, "txtDamage2", "Damage, second box"},
        {&frmProj, "Command1", "Apply"},
    };
    for (const Row& row : rows) {
        ui::QtWindow window(*row.form);
        EXPECT_EQ(window.control(row.control)->accessibleName().toStdString(), row.name);
    }
}

// The structure view shows the texts of the record through the same map.
TEST(HeaderView, DrawsEveryCharacterOfTheMapWithARealGlyph) {
    ui::RecordViewWindow view("frmMonsHeader", "MONS Editor", nullptr);
    RecordImage image(MonsRecord);
    view.setView(recordView("MONS Editor", "", image));
    QTreeWidgetItem* text = nullptr;
    for (int i = 0; i < view.tree()->topLevelItemCount() && !text; ++i)
        if (view.tree()->topLevelItem(i)->text(ui::RecordViewWindow::KindColumn) == "text")
            text = view.tree()->topLevelItem(i);
    ASSERT_NE(text, nullptr);
    expectRealGlyphs(text->font(ui::RecordViewWindow::ValueColumn), "the header view");
}

// The table window's cells show the texts of records in the fonts of the editors' boxes: the
// same families, so that a byte looks the same in both.
TEST(TableCells, DrawRecordsInTheFontsOfTheBoxes) {
    ui::TableWindow table(*findKind("mons"));
    ui::QtWindow editor(frmMons);
    const auto* box = qobject_cast<QLineEdit*>(editor.control("txtHealth"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(table.view()->font().families(), box->font().families());
}

// The structure view is a window to screen readers, named after its editor, and so is its tree.
TEST(HeaderView, IsANamedWindowWithANamedTree) {
    for (const EditorDefinition* d : {&monsEditor(), &projEditor(), &prgrEditor()}) {
        RecordEditor editor(*d, ui::makeQtWindow);
        editor.show();
        auto* qt = dynamic_cast<ui::QtWindow*>(editor.window());
        ASSERT_NE(qt, nullptr);
        qt->action("mnuHeader")->trigger();
        ASSERT_NE(qt->recordView(), nullptr);
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(qt->recordView());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->role(), QAccessible::Window);
        EXPECT_EQ(window->text(QAccessible::Name).toStdString(), "Header of " + d->window->caption);
        QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(qt->recordView()->tree());
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->text(QAccessible::Name), "Fields of the record");
        EXPECT_EQ(tree->parent()->object(), qt->recordView());
        editor.close();
    }
}

// A box draws each of the five bytes that Windows-1252 leaves unassigned as a box with its
// code inside; screen readers get that code too, while the box's own text keeps the
// character, so that the record comes back unchanged. A text without them has no
// description of its own, so that nothing is read twice.
TEST(ShownText, ReachesScreenReadersAsTheBoxDrawsIt) {
    const std::pair<std::string, QString> rows[] = {
        {"A\x81", "A[0081]"},
        {"\x8D\x8F\x90\x9D", "[008D][008F][0090][009D]"},
        {std::string("\0\x01\x7F\x80", 4), ""},
        {"Bone", ""},
    };
    ui::QtWindow window(frmMons);
    auto* box = qobject_cast<QLineEdit*>(window.control("txtSpriteSet"));
    ASSERT_NE(box, nullptr);
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(box);
    ASSERT_NE(heard, nullptr);
    for (const auto& [bytes, shown] : rows) {
        window.setText("txtSpriteSet", bytes);
        EXPECT_EQ(heard->text(QAccessible::Description), shown) << shown.toStdString();
        EXPECT_EQ(window.text("txtSpriteSet"), bytes);
    }
    // Typed into the box as well as set by the editor.
    window.setText("txtSpriteSet", "");
    box->insert(QString(QChar(0x9D)));
    EXPECT_EQ(heard->text(QAccessible::Description), "[009D]");
}

// An editor on its real window, shown and active, with the focus in a text box.
class KeyTest : public ::testing::TestWithParam<const EditorDefinition*> {
protected:
    KeyTest() : editor_(*GetParam(), ui::makeQtWindow) {
        editor_.show();
        qt_ = dynamic_cast<ui::QtWindow*>(editor_.window());
    }
    ~KeyTest() override {
        for (QMenu* m : qt_->widget()->findChildren<QMenu*>()) m->hide();
        editor_.close();
    }
    // The first text box that takes typing.
    QLineEdit* box() const {
        for (const FormControl& c : GetParam()->window->controls)
            if (c.kind == ControlKind::TextBox && c.enabled)
                return qobject_cast<QLineEdit*>(qt_->control(c.name));
        return nullptr;
    }

    RecordEditor editor_;
    ui::QtWindow* qt_ = nullptr;
};

// Alt+F opens File and Alt+E opens Edit in every editor, with the form's access key or, where
// the form's caption has none, by the window's own key for it; no Alt+letter types.
TEST_P(KeyTest, AltLettersTypeNothingAndAltFAndAltEOpenTheirMenus) {
    ASSERT_NE(qt_, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(qt_->widget()));
    QLineEdit* e = box();
    ASSERT_NE(e, nullptr);
    e->setFocus();
    QTest::keyClicks(e, "ab");
    auto* file = qt_->widget()->findChild<QMenu*>("mnuFile");
    auto* edit = qt_->widget()->findChild<QMenu*>("mnuEdit");
    ASSERT_NE(file, nullptr);
    ASSERT_NE(edit, nullptr);
    for (const char key : {'F', 'E', 'X'}) {
        const Qt::Key code = static_cast<Qt::Key>(Qt::Key_A + (key - 'A'));
        QTest::keyClick(e, code, Qt::AltModifier);
        EXPECT_EQ(e->text(), "ab") << "Alt+" << key;
        EXPECT_EQ(file->isVisible(), key == 'F') << "Alt+" << key;
        EXPECT_EQ(edit->isVisible(), key == 'E') << "Alt+" << key;
        file->hide();
        edit->hide();
        e->setFocus();
    }
    // Typing without Alt still types, and AltGr (sent as Ctrl+Alt by some systems) too.
    QTest::keyClick(e, Qt::Key_C);
    QTest::keyClick(e, Qt::Key_At, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(e->text(), "abc@");
}

// Ctrl+Z and Ctrl+Y are Undo Apply and Redo Apply wherever the focus stands, in a text box
// too, which would otherwise keep them for its own typing.
TEST_P(KeyTest, CtrlZAndCtrlYReachUndoAndRedoApplyFromATextBox) {
    ASSERT_NE(qt_, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(qt_->widget()));
    QLineEdit* e = box();
    ASSERT_NE(e, nullptr);
    e->setFocus();
    QTest::keyClicks(e, "ab");  // the box has typing of its own to undo
    int undone = 0, redone = 0;
    QAction* undo = qt_->action("mnuUndoApply");
    QAction* redo = qt_->action("mnuRedoApply");
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    undo->setEnabled(true);
    redo->setEnabled(true);
    QObject::connect(undo, &QAction::triggered, [&] { ++undone; });
    QObject::connect(redo, &QAction::triggered, [&] { ++redone; });
    QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undone, 1);
    EXPECT_EQ(e->text(), "ab") << "the box's own undo took no key";
    QTest::keyClick(e, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(redone, 1);
    EXPECT_EQ(undone, 1);
}

std::string editorName(const ::testing::TestParamInfo<const EditorDefinition*>& info) {
    return info.param->window->name;
}

INSTANTIATE_TEST_SUITE_P(Editors, KeyTest, ::testing::Values(&monsEditor(), &projEditor(), &prgrEditor()),
                         editorName);

// Each editor's menu bar: File with its Open entry, a separator and Close; Edit with Header,
// a separator, Undo Apply and Redo Apply, which have nothing to undo or redo before an Apply;
// every other entry enabled, and only those two with shortcut keys, Ctrl+Z and Ctrl+Y.
TEST(EditorMenus, HoldTheFormsEntriesWithNothingToUndoAtFirst) {
    struct Row {
        const EditorDefinition* editor;
        const char* file;  // the File menu's caption and its Open and Close entries
        const char* open;
        const char* close;
    };
    const Row rows[] = {
        {&monsEditor(), "&File", "&Open MONS...", "&Close"},
        {&projEditor(), "&File", "&Open PROJ...", "&Close"},
        {&prgrEditor(), "File", "Open PRGR...", "Close"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.editor->window->name);
        RecordEditor editor(*row.editor, ui::makeQtWindow);
        editor.show();  // the window is made when first shown
        auto* qt = dynamic_cast<ui::QtWindow*>(editor.window());
        ASSERT_NE(qt, nullptr);
        const QList<QAction*> menus = qt->widget()->menuBar()->actions();
        ASSERT_EQ(menus.size(), 2);
        EXPECT_EQ(menus[0]->text(), row.file);
        EXPECT_EQ(menus[1]->text(), "Edit");
        const QList<QAction*> file = menus[0]->menu()->actions();
        ASSERT_EQ(file.size(), 3);
        EXPECT_EQ(file[0]->text(), row.open);
        EXPECT_TRUE(file[1]->isSeparator());
        EXPECT_EQ(file[2]->text(), row.close);
        const QList<QAction*> edit = menus[1]->menu()->actions();
        ASSERT_EQ(edit.size(), 4);
        EXPECT_EQ(edit[0]->text(), "Header");
        EXPECT_TRUE(edit[1]->isSeparator());
        EXPECT_EQ(edit[2]->text(), "&Undo Apply");
        EXPECT_EQ(edit[3]->text(), "&Redo Apply");
        EXPECT_EQ(edit[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
        EXPECT_EQ(edit[3]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Y));
        for (QAction* a : file + edit) {
            const bool history = a == edit[2] || a == edit[3];
            EXPECT_EQ(a->isEnabled(), !history) << a->objectName().toStdString();
            if (!history) {
                EXPECT_TRUE(a->shortcut().isEmpty()) << a->objectName().toStdString();
            }
        }
    }
}

// Tab and Backtab enter the target group at its selected button, or at its first one
// while none is selected, and leave it from there.
TEST(TargetGroup, TabEntersAtTheSelectedButton) {
    struct Row {
        const char* selected;  // nothing: no button selected
        const char* from;
        bool back;
        const char* lands;
        const char* then;
    };
    const Row rows[] = {
        {nullptr, "txtSReload", false, "opt00", "Command1"},
        {"opt80", "txtSReload", false, "opt80", "Command1"},
        {"opt92", "txtSReload", false, "opt92", "Command1"},
        {"optD0", "Command1", true, "optD0", "txtSReload"},
        {nullptr, "Command1", true, "opt00", "txtSReload"},
    };
    for (const Row& row : rows) {
        RecordEditor editor(monsEditor(), ui::makeQtWindow);
        editor.show();
        auto* qt = dynamic_cast<ui::QtWindow*>(editor.window());
        ASSERT_NE(qt, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(qt->widget()));
        if (row.selected)
            QTest::mouseClick(qobject_cast<QAbstractButton*>(qt->control(row.selected)), Qt::LeftButton);
        qt->control(row.from)->setFocus(Qt::OtherFocusReason);
        const Qt::KeyboardModifiers m = row.back ? Qt::ShiftModifier : Qt::NoModifier;
        const Qt::Key key = row.back ? Qt::Key_Backtab : Qt::Key_Tab;
        QTest::keyClick(QApplication::focusWidget(), key, m);
        EXPECT_EQ(QApplication::focusWidget(), qt->control(row.lands)) << row.lands;
        QTest::keyClick(QApplication::focusWidget(), key, m);
        EXPECT_EQ(QApplication::focusWidget(), qt->control(row.then)) << row.then;
        if (row.selected) {
            EXPECT_TRUE(qt->selected(row.selected)) << "moving the focus selects nothing else";
        }
        editor.close();
    }
}

// The arrow keys still move the selection within the group, from button to button.
TEST(TargetGroup, ArrowKeysMoveWithinIt) {
    RecordEditor editor(monsEditor(), ui::makeQtWindow);
    editor.show();
    auto* qt = dynamic_cast<ui::QtWindow*>(editor.window());
    ASSERT_NE(qt, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(qt->widget()));
    QTest::mouseClick(qobject_cast<QAbstractButton*>(qt->control("opt00")), Qt::LeftButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), qt->control("opt80"));
    EXPECT_TRUE(qt->selected("opt80"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), qt->control("Command1")) << "Tab leaves from the new button";
    editor.close();
}

// Where a form fixes a background colour, its text keeps a readable colour against it
// under a dark palette and a light one.
TEST(FixedBackground, KeepsItsTextReadableUnderAnyPalette) {
    const QPalette program = QApplication::palette();
    for (const bool dark : {true, false}) {
        QPalette theme;
        theme.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(240, 240, 240));
        theme.setColor(QPalette::WindowText, dark ? QColor(235, 235, 235) : QColor(20, 20, 20));
        theme.setColor(QPalette::Base, dark ? QColor(20, 20, 20) : Qt::white);
        theme.setColor(QPalette::Text, dark ? QColor(235, 235, 235) : Qt::black);
        QApplication::setPalette(theme);
        ui::QtWindow window(frmMain);
        QApplication::setPalette(program);

        const QColor background = window.clientArea()->palette().color(QPalette::Window);
        EXPECT_EQ(background, QColor(Qt::white));
        for (const char* name : {"Label2", "Label1"}) {
            QWidget* label = window.control(name);
            const QColor behind =
                label->autoFillBackground() ? label->palette().color(label->backgroundRole()) : background;
            const QColor text = label->palette().color(label->foregroundRole());
            // Relative luminance apart by at least half the scale: dark on light or light on dark.
            EXPECT_GE(std::abs(behind.lightnessF() - text.lightnessF()), 0.5)
                << name << (dark ? " under a dark palette" : " under a light palette");
        }
    }
}

}  // namespace
}  // namespace tavo

// The dialogs of the windows, offscreen: the open dialog is titled for its kind and lists the
// kind's files first, in any letter case, then all files; every window and dialog goes
// wholly onto the screen of the window it belongs to.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QListView>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "tests/support/TestFiles.h"
#include "tests/ui/QtTestMain.h"
#include "ui/Dialogs.h"
#include "ui/OnScreen.h"
#include "ui/QtText.h"

namespace tavo {
namespace {

QRect screenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// The patterns of a filter in QFileDialog's form: "MONS files (*.MONS *.mons)".
QStringList patternsOf(const QString& filter) {
    const qsizetype open = filter.lastIndexOf('('), close = filter.lastIndexOf(')');
    return filter.mid(open + 1, close - open - 1).split(' ', Qt::SkipEmptyParts);
}

// Whether a filter offers the name, matched as strictly as the system's dialogs match: the
// native dialogs of Windows without regard to letter case, those of other systems (GTK's,
// the desktop portals') exactly.
bool offers(const QString& filter, const QString& name) {
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity matching = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity matching = Qt::CaseSensitive;
#endif
    const QStringList patterns = patternsOf(filter);
    return std::any_of(patterns.begin(), patterns.end(), [&](const QString& p) {
        return QRegularExpression::fromWildcard(p, matching).match(name).hasMatch();
    });
}

TEST(OpenDialog, ListsTheKindsFilesInAnyLetterCaseFirstThenAllFiles) {
    for (const char* kind : {"MONS", "PROJ", "PRGR"}) {
        SCOPED_TRACE(kind);
        const ui::OpenDialog dialog = ui::openDialogFor({std::string("Open ") + kind + " File", "", kind});
        EXPECT_EQ(dialog.title, QString("Open %1 File").arg(kind));
        const QStringList filters = ui::nameFilters(dialog);
        ASSERT_EQ(filters.size(), 2);
        EXPECT_TRUE(filters[0].startsWith(QString("%1 files (").arg(kind))) << filters[0].toStdString();
        EXPECT_EQ(filters[1], "All Files (*)");
        const QString k = kind, lower = k.toLower(), mixed = k.left(1) + lower.mid(1);
        for (const QString& name : {"a." + k, "a." + lower, "Einheit 2." + mixed, "x.y." + lower.left(2) + k.mid(2)})
            EXPECT_TRUE(offers(filters[0], name)) << name.toStdString();
        for (const QString& name : {"a." + k + ".bak", QString("a.txt"), k, "a." + k.left(3), "a" + k})
            EXPECT_FALSE(offers(filters[0], name)) << name.toStdString();
        EXPECT_TRUE(offers(filters[1], "a.txt"));
    }
    EXPECT_EQ(ui::nameFilters(ui::openDialogFor({"Open File", "", ""})), QStringList{"All Files (*)"});
}

// What the real dialog showed: its title, filters, the names it listed as choosable, and
// whether its frame lay on the screen.
struct Shown {
    QString title;
    QStringList filters;
    QStringList listed;
    bool onScreen = false;
};

// Runs the real open dialog that `asked` describes from a small window in the screen's top left
// corner, on which Qt centres the dialog partly above and left of the screen; reads what it
// shows once the folder is listed, then cancels it.
std::optional<Shown> runRealDialog(const ui::OpenDialog& asked) {
    QWidget editor;
    editor.setGeometry(QRect(screenArea().topLeft(), QSize(80, 60)));
    editor.show();
    std::optional<Shown> shown;
    std::function<void()> look = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return QTimer::singleShot(20, look);
        auto* list = dialog->findChild<QListView*>("listView");
        const auto listed = [&] {
            QStringList names;
            const QModelIndex root = list->rootIndex();
            for (int r = 0; r < list->model()->rowCount(root); ++r) {
                const QModelIndex at = list->model()->index(r, 0, root);
                if (at.flags() & Qt::ItemIsEnabled) names << at.data().toString();
            }
            names.sort();
            return names;
        };
        if (list) (void)QTest::qWaitFor([&] { return listed().size() >= 3; }, 5000);  // else the check below tells
        shown = Shown{dialog->windowTitle(), dialog->nameFilters(), list ? listed() : QStringList(),
                      screenArea().contains(dialog->frameGeometry())};
        dialog->reject();
    };
    QTimer::singleShot(0, look);
    ui::setFileChooser({});
    const std::optional<QString> chosen = ui::chooseFile(&editor, asked);
    testing::installFailingDialogs();
    EXPECT_EQ(chosen, std::nullopt);
    return shown;
}

TEST(OpenDialog, TheRealDialogIsTitledOffersTheKindsFilesFirstAndLiesOnTheScreen) {
    testing::TempFolder folder;
    for (const char* name : {"a.MONS", "b.mons", "c.Mons", "d.PROJ", "e.txt"}) folder.file(name, {1, 2, 3});
    const ui::OpenDialog asked = ui::openDialogFor({"Open MONS File", testing::utf8Of(folder.path()), "MONS"});
    const std::optional<Shown> shown = runRealDialog(asked);
    ASSERT_TRUE(shown) << "the dialog did not show";
    EXPECT_EQ(shown->title, "Open MONS File");
    EXPECT_EQ(shown->filters, ui::nameFilters(asked));
    EXPECT_EQ(shown->listed, (QStringList{"a.MONS", "b.mons", "c.Mons"}));
    EXPECT_TRUE(shown->onScreen);
}

// A window that keepOnScreen keeps, shown where its frame would reach past the screen's free
// area, goes just inside it; one larger than the area keeps its top left corner on it; one
// that lies inside stays where it is.
TEST(KeepOnScreen, AWindowGoesJustInsideTheScreensFreeArea) {
    const QRect area = screenArea();
    enum Edge { Stays, AtStart, AtEnd };  // where the frame ends up along an axis
    struct Case {
        const char* what;
        QPoint at;  // of the client area, from the area's top left corner
        QSize size;
        Edge x, y;
    };
    const QSize small(200, 150);
    const Case cases[] = {
        {"above and left, as a view centred on an editor in the corner", {-56, -64}, small, AtStart, AtStart},
        {"past the right and the bottom", {area.width() - 50, area.height() - 20}, small, AtEnd, AtEnd},
        {"past the right only", {area.width() - 100, 30}, small, AtEnd, Stays},
        {"inside", {40, 50}, small, Stays, Stays},
        {"larger than the area", {-30, 40}, area.size() + QSize(100, 80), AtStart, AtStart},
    };
    QWidget editor;
    editor.setGeometry(QRect(area.topLeft(), QSize(80, 60)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        const QRect asked(area.topLeft() + c.at, c.size);
        window.setGeometry(asked);
        ui::keepOnScreen(&window, &editor);
        window.show();
        QApplication::processEvents();
        const QRect frame = window.frameGeometry();
        const QMargins margins(window.geometry().left() - frame.left(), window.geometry().top() - frame.top(),
                               frame.right() - window.geometry().right(), frame.bottom() - window.geometry().bottom());
        const QRect before = asked.marginsAdded(margins);
        EXPECT_EQ(window.size(), c.size);
        const auto expected = [](Edge edge, int was, int start, int end, int extent) {
            return edge == Stays ? was : edge == AtStart ? start : end + 1 - extent;
        };
        EXPECT_EQ(frame.left(), expected(c.x, before.left(), area.left(), area.right(), frame.width()));
        EXPECT_EQ(frame.top(), expected(c.y, before.top(), area.top(), area.bottom(), frame.height()));
    }
}

}  // namespace
}  // namespace tavo

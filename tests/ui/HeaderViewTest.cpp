// Edit > Header and file drops on the real windows, offscreen: the structure view is a
// window of its own that no cell of can be edited, shows the PRGR spawn entries as groups
// that open and close, follows Apply without losing what the user opened, and comes to the
// front again when Header is chosen again; a drop of one local file opens it as File > Open
// does, and any other drop changes nothing.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>

#include "editor/frmMons.h"
#include "editor/frmPrgr.h"
#include "editor/frmProj.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/EditorWindowTest.h"
#include "ui/QtText.h"
#include "ui/RecordViewWindow.h"

namespace tavo {
namespace {

using testing::Bytes;
using Column = ui::RecordViewWindow::Column;

constexpr std::size_t kSize = 576;

// Entry K starts at 96 + 32 (K - 1).
constexpr std::size_t entry(int k) { return 96 + 32 * static_cast<std::size_t>(k - 1); }

void put(Bytes& bytes, std::size_t at, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        bytes[at + i] = static_cast<std::uint8_t>(text[i]);
}

// Random bytes behind plain shown values: entry K named PRJ and the K-th letter, its first
// number K; the sound SND1; a tail behind the record.
Bytes fixture(unsigned seed = 31) {
    Bytes b = testing::randomBytes(kSize + 20, seed);
    put(b, 76, "SND1");
    for (int k = 1; k <= 15; ++k) {
        put(b, entry(k), std::string("PRJ") + static_cast<char>('A' + k - 1));
        b[entry(k) + 9] = static_cast<std::uint8_t>(k);
    }
    return b;
}

// Every item of a tree, depth first.
void forEachItem(QTreeWidgetItem* parent, const std::function<void(QTreeWidgetItem*)>& visit) {
    for (int i = 0; i < parent->childCount(); ++i) {
        visit(parent->child(i));
        forEachItem(parent->child(i), visit);
    }
}

QTreeWidgetItem* topItem(QTreeWidget* tree, const QString& name) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(Column::NameColumn) == name) return tree->topLevelItem(i);
    return nullptr;
}

class HeaderViewTest : public testing::EditorWindowTest {
protected:
    HeaderViewTest() : EditorWindowTest(prgrEditor()) {}

    void header() const { qt_->action("mnuHeader")->trigger(); }
    ui::RecordViewWindow* view() const {
        ui::RecordViewWindow* v = qt_->recordView();
        EXPECT_NE(v, nullptr);
        return v;
    }
    // The text of every text box, by name.
    std::map<std::string, std::string> boxes() const {
        std::map<std::string, std::string> out;
        for (const QLineEdit* e : qt_->widget()->findChildren<QLineEdit*>())
            out[e->objectName().toStdString()] = e->text().toStdString();
        return out;
    }
};

TEST(HeaderViewCells, NoEditorViewHasAnEditableCell) {
    for (const EditorDefinition* d : {&monsEditor(), &projEditor(), &prgrEditor()}) {
        SCOPED_TRACE(d->window->name);
        RecordEditor editor(*d, ui::makeQtWindow);
        editor.show();
        auto* qt = dynamic_cast<ui::QtWindow*>(editor.window());
        ASSERT_NE(qt, nullptr);
        qt->action("mnuHeader")->trigger();
        ui::RecordViewWindow* view = qt->recordView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->objectName(), QString::fromStdString(d->window->name + "Header"));
        EXPECT_TRUE(view->isWindow());
        EXPECT_TRUE(view->isVisible());
        EXPECT_EQ(view->windowModality(), Qt::NonModal);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

        QTreeWidget* tree = view->tree();
        EXPECT_EQ(tree->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_EQ(tree->topLevelItemCount(), static_cast<int>(d->layout->fields.size()));
        int items = 0;
        forEachItem(tree->invisibleRootItem(), [&](QTreeWidgetItem* item) {
            ++items;
            EXPECT_FALSE(item->flags() & Qt::ItemIsEditable) << item->text(Column::NameColumn).toStdString();
            EXPECT_FALSE(item->flags() & Qt::ItemIsUserCheckable)
                << item->text(Column::NameColumn).toStdString();
        });
        EXPECT_GE(items, tree->topLevelItemCount());

        // What a user would try: a double click and F2 on a value open no editor.
        QTreeWidgetItem* first = tree->topLevelItem(0);
        const QString before = first->text(Column::ValueColumn);
        tree->setCurrentItem(first, Column::ValueColumn);
        const QRect cell = tree->visualItemRect(first);
        const QPoint valueCell(tree->header()->sectionPosition(Column::ValueColumn) + 4, cell.center().y());
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, valueCell);
        QTest::keyClick(tree, Qt::Key_F2);
        EXPECT_TRUE(view->findChildren<QLineEdit*>().isEmpty()) << "an item editor opened";
        EXPECT_EQ(first->text(Column::ValueColumn), before);
    }
}

TEST_F(HeaderViewTest, SpawnEntriesAreGroupsThatOpenAndClose) {
    testing::TempFolder folder;
    const std::string path = folder.file("spawn.prgr", fixture());
    open(path);
    header();
    QTreeWidget* tree = view()->tree();
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(view()->heading()->text().contains(QString::fromStdString(path)))
        << view()->heading()->text().toStdString();
    EXPECT_TRUE(tree->rootIsDecorated());
    EXPECT_TRUE(tree->itemsExpandable());

    for (int k = 1; k <= 15; ++k) {
        SCOPED_TRACE(k);
        QTreeWidgetItem* spawn = topItem(tree, "Spawn" + QString::number(k));
        ASSERT_NE(spawn, nullptr);
        EXPECT_EQ(spawn->text(Column::OffsetColumn), QString::number(entry(k)));
        EXPECT_EQ(spawn->text(Column::WidthColumn), "32");
        EXPECT_EQ(spawn->text(Column::KindColumn), "group");
        ASSERT_EQ(spawn->childCount(), 11);
        EXPECT_FALSE(spawn->isExpanded()) << "groups start closed";
        QTreeWidgetItem* name = spawn->child(0);
        EXPECT_EQ(name->text(Column::NameColumn), "Name");
        EXPECT_EQ(name->text(Column::OffsetColumn), QString::number(entry(k)));
        EXPECT_EQ(name->text(Column::ValueColumn), QString("\"PRJ%1\"").arg(QChar('A' + k - 1)));
        QTreeWidgetItem* first = spawn->child(2);
        EXPECT_EQ(first->text(Column::NameColumn), "FirstNum");
        EXPECT_EQ(first->text(Column::OffsetColumn), QString::number(entry(k) + 9));
        EXPECT_EQ(first->text(Column::ValueColumn),
                  QString("%1 (0x%2)").arg(k).arg(QString::number(k, 16).rightJustified(2, '0').toUpper()));
    }

    // A group opens and closes; what the user opened stays open while the view follows Apply.
    QTreeWidgetItem* spawn2 = topItem(tree, "Spawn2");
    tree->expandItem(spawn2);
    EXPECT_TRUE(spawn2->isExpanded());
    tree->collapseItem(spawn2);
    EXPECT_FALSE(spawn2->isExpanded());
    tree->expandItem(spawn2);
    type("txt1stNum2", "200");
    clickApply();
    ASSERT_TRUE(messages_.isEmpty()) << messages_.front().toStdString();
    spawn2 = topItem(tree, "Spawn2");
    EXPECT_TRUE(spawn2->isExpanded());
    EXPECT_EQ(spawn2->child(2)->text(Column::ValueColumn), "200 (0xC8)");
}

// Under Wine the view first showed centred on its editor in the screen's top left corner,
// above and left of the screen (at -56, -64): it goes wholly onto the editor's screen, each
// time it shows again too.
TEST_F(HeaderViewTest, TheViewShowsWhollyOnTheEditorsScreen) {
    const QRect area = qt_->widget()->screen()->availableGeometry();
    qt_->widget()->move(area.topLeft());
    header();
    QApplication::processEvents();
    EXPECT_TRUE(area.contains(view()->frameGeometry())) << view()->x() << ", " << view()->y();
    view()->hide();
    view()->move(area.topLeft() - QPoint(56, 64));
    header();
    QApplication::processEvents();
    EXPECT_TRUE(area.contains(view()->frameGeometry())) << view()->x() << ", " << view()->y();
}

TEST_F(HeaderViewTest, HeaderAgainRaisesTheOneView) {
    header();
    ui::RecordViewWindow* first = view();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(first));
    EXPECT_TRUE(first->heading()->text().startsWith("No file is open"));

    qt_->widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(qt_->widget()));
    header();
    EXPECT_EQ(qt_->recordView(), first);
    EXPECT_TRUE(QTest::qWaitForWindowActive(first)) << "Header again brings the view to the front";

    first->close();  // the view's own close control
    EXPECT_FALSE(first->isVisible());
    header();
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(qt_->widget()->findChildren<QWidget*>("frmPrgrHeader").size(), 1);
    EXPECT_EQ(qt_->widget()->findChildren<ui::RecordViewWindow*>().size(), 1);

    qt_->action("mnuClose")->trigger();
    EXPECT_FALSE(first->isVisible()) << "the view goes with its editor";
}

TEST_F(HeaderViewTest, DroppedFileOpensAsFileOpenDoes) {
    testing::TempFolder folder;
    const Bytes original = fixture();
    const std::string path = folder.file("spawn.prgr", original);
    header();

    // Onto the window, and onto a text box that would otherwise paste the name.
    for (QWidget* target :
         {static_cast<QWidget*>(qt_->widget()), static_cast<QWidget*>(widget<QLineEdit>("txtName3"))}) {
        SCOPED_TRACE(target->objectName().toStdString());
        type("txtSound", "XX");
        ASSERT_TRUE(dragAndDrop(target, *files({QString::fromStdString(path)})));
        EXPECT_TRUE(messages_.isEmpty());
        EXPECT_EQ(editor_.path(), path);
        EXPECT_TRUE(
            std::equal(editor_.image().bytes().begin(), editor_.image().bytes().end(), original.begin()));
        EXPECT_EQ(widget<QLineEdit>("txtSound")->text(), "SND1");
        EXPECT_EQ(widget<QLineEdit>("txtName3")->text(), "PRJC");
        EXPECT_TRUE(view()->heading()->text().contains(QString::fromStdString(path)));
        const auto dropped = boxes();

        type("txtSound", "XX");
        open(path);
        EXPECT_EQ(boxes(), dropped) << "File > Open of the same file shows the same";
    }
}

TEST_F(HeaderViewTest, AnyOtherDropChangesNothing) {
    testing::TempFolder folder;
    const std::string first = folder.file("first.prgr", fixture(1));
    const std::string second = folder.file("second.prgr", fixture(2));
    const std::string opened = folder.file("opened.prgr", fixture(3));
    open(opened);
    const RecordImage image = editor_.image();
    type("txtSound", "KEEP");
    const auto before = boxes();

    struct Row {
        const char* what;
        QStringList urls;
    };
    const Row rows[] = {
        {"two files", {QString::fromStdString(first), QString::fromStdString(second)}},
        {"a web address", {"https://example.com/first.prgr"}},
        {"no URL at all", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (QWidget* target :
             {static_cast<QWidget*>(qt_->widget()), static_cast<QWidget*>(widget<QLineEdit>("txtName3"))}) {
            std::unique_ptr<QMimeData> mime = files(row.urls);
            if (row.urls.isEmpty()) mime = std::make_unique<QMimeData>();  // e.g. an image dragged in
            EXPECT_FALSE(dragAndDrop(target, *mime)) << target->objectName().toStdString();
            // A drop that arrives all the same is refused too.
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &drop);
            QApplication::processEvents();
            EXPECT_FALSE(drop.isAccepted()) << target->objectName().toStdString();
        }
        EXPECT_TRUE(messages_.isEmpty());
        EXPECT_EQ(editor_.path(), opened);
        EXPECT_EQ(editor_.image(), image);
        EXPECT_EQ(boxes(), before);
    }
}

}  // namespace
}  // namespace tavo

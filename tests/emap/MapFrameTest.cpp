// The map frames in the main window (offscreen): the "Map" command and its
// limit, the picture's place and scroll ranges, items drawn, dropped, dragged
// and removed, the keyboard, the thumbnail, and loading and saving groups.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>

#include "MapWindowTestSupport.h"
#include "display/CVeyraPane.h"
#include "emap/CMapListPane.h"
#include "emap/CMapThumbnailWnd.h"
#include "emap/CMapView.h"
#include "emap/MapItemLook.h"
#include "shell/ServerTree.h"
#include "model/DockIds.h"
#include "support/TempDir.h"
#include "ui/Style.h"

namespace {

using namespace std::chrono_literals;

// The window fixture is no test class itself, so it is mixed in beside the gtest base; emap_shot
// uses it without gtest. No test here connects its server entries, so none needs a recorder:
// camera names stay empty and icons are the off-line ones.
class MapFrameTest : public ::testing::Test, public MapWindowFixture {
  protected:
    void SetUp() override { open(serverSection("Lobby", 1) + serverSection("Yard", 2)); }

    // Drops a server tree item ("ENTRY KIND INDEX") on the map at a window point.
    void drop(CMapFrame* frame, int entry, int kind, int index, QPoint at) {
        // The events carry a bare pointer to the MIME data, so it has to outlive both sends and is
        // freed here at the end.
        auto* mime = new QMimeData;
        mime->setData(QString::fromLatin1(model::ServerItemDrag::kMime),
                      QStringLiteral("%1 %2 %3").arg(entry).arg(kind).arg(index).toLatin1());
        QWidget* target = frame->view().viewport();
        // A drop is preceded by its drag enter, as Qt delivers them, so the view gets to judge the
        // data first. Both go straight to the viewport, whose coordinates the point is in.
        QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent event(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        delete mime;
    }
    QImage grabView(CMapFrame* frame) { return frame->view().viewport()->grab().toImage(); }
};

TEST_F(MapFrameTest, TheMapCommandOpensEmptyFramesUpToNinety) {
    maps().mapAction()->trigger();
    ASSERT_EQ(maps().frames().size(), 1u);
    CMapFrame* first = maps().frames()[0];
    auto* sub = qobject_cast<QMdiSubWindow*>(first->parentWidget());
    ASSERT_NE(sub, nullptr) << "a window of the main window";
    EXPECT_EQ(sub->windowTitle(), QStringLiteral("Empty-Map"));
    EXPECT_TRUE(main().dock(DockIds::kMap)->isVisible()) << "the Map pane is shown";
    auto* list = qobject_cast<CMapListPane*>(main().dockContent(DockIds::kMap));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->owner(), first);
    EXPECT_EQ(main().viewTable().activeMap, first->slot());
    EXPECT_EQ(main().viewTable().mapFrame(first->slot()), first);

    // Starts at 1 because the command has already opened a frame: 1 + 89 gives the 90 slots.
    for (int i = 1; i < ViewTable::kMapSlots; ++i)
        ASSERT_NE(maps().newMapFrame(), nullptr) << i;
    EXPECT_EQ(maps().newMapFrame(), nullptr);
    EXPECT_EQ(prompt.count(QStringLiteral("Any more can not create the map frame.")), 1);
    EXPECT_EQ(maps().frames().size(), 90u);

    // Closing one frees its slot.
    const int slot = first->slot();
    // The frame is gone once the event loop has run, hence the wait. The slot number was read
    // before the close because first must not be used after it.
    sub->close();
    ASSERT_TRUE(veyra_qt_test::waitUntil([&] { return maps().frames().size() == 89u; }));
    EXPECT_EQ(main().viewTable().mapFrame(slot), nullptr);
    CMapFrame* again = maps().newMapFrame();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->slot(), slot);
}

TEST_F(MapFrameTest, ASmallPictureIsCentredAndItemsAndDropsUsePicturePixels) {
    CMapFrame* frame = newFrame(600, 500);
    ASSERT_NE(frame->newMap(QStringLiteral("Hall"), picture("hall.png", 400, 300)), nullptr);
    CMapView& view = frame->view();
    ASSERT_EQ(view.viewport()->size(), QSize(600, 500));
    // Half the space left over on each axis: (600 - 400) / 2 and (500 - 300) / 2.
    EXPECT_EQ(view.layout().originX, 100);
    EXPECT_EQ(view.layout().originY, 100);
    EXPECT_FALSE(view.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(view.verticalScrollBar()->isVisible());
    EXPECT_FALSE(view.thumbnail()->isVisible());

    CMapBaseItem* camera =
        frame->addServerItem(idOf("Lobby"), MapItemType::kCamera, 0, QPoint(10, 20));
    ASSERT_NE(camera, nullptr);
    // Picture point (10, 20) plus the origin (100, 100); the stored point is the icon's top left
    // corner, and the icon is 32 pixels square.
    EXPECT_EQ(view.itemRect(*camera), QRect(110, 120, 32, 32));

    drop(frame, idOf("Yard"), ServerTree::kCamera, 2, QPoint(150, 150));
    CMapBaseItem* dropped = frame->currentMap()->find(MapItemType::kCamera, idOf("Yard"), 2);
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(QPoint(dropped->x, dropped->y), QPoint(50, 50));
    // A second drop of the same camera moves it; a group adds nothing.
    drop(frame, idOf("Yard"), ServerTree::kCamera, 2, QPoint(300, 200));
    EXPECT_EQ(frame->currentMap()->cameras.size(), 2u);
    // The item is moved in place, so the pointer found after the first drop still holds: (300,
    // 200) less the origin is (200, 100).
    EXPECT_EQ(QPoint(dropped->x, dropped->y), QPoint(200, 100));
    drop(frame, idOf("Yard"), ServerTree::kCameraGroup, -1, QPoint(300, 200));
    drop(frame, idOf("Yard"), ServerTree::kAlarmInGroup, -1, QPoint(300, 200));
    EXPECT_EQ(frame->currentMap()->cameras.size(), 2u);
    EXPECT_TRUE(frame->currentMap()->alarmInputs.empty());
    drop(frame, idOf("Yard"), ServerTree::kAlarmOut, 1, QPoint(20, 20));
    ASSERT_EQ(frame->currentMap()->alarmOutputs.size(), 1u);
    // 20 - 100 would be -80, so x is held at the picture's edge.
    EXPECT_EQ(frame->currentMap()->alarmOutputs[0]->x, 0)
        << "dropped beside the picture: moved onto it";

    const QImage shot = grabView(frame);
    // The picture covers 100 to 499 across and 100 to 399 down. (99, 99) is one pixel short of it,
    // (101, 460) is below it, and (105, 390) is inside and clear of the items.
    EXPECT_EQ(shot.pixelColor(99, 99), QColor(44, 70, 112)) << "the frame's back colour";
    EXPECT_EQ(shot.pixelColor(101, 460), QColor(44, 70, 112));
    EXPECT_EQ(shot.pixelColor(105, 390), QColor(230, 226, 210)) << "the picture";
}

TEST_F(MapFrameTest, ACameraOfAServerThatIsNotLoggedInDrawsItsOffLineImage) {
    CMapFrame* frame = newFrame(600, 500);
    frame->newMap(QStringLiteral("Hall"), picture("hall.png", 400, 300));
    CMapBaseItem* camera =
        frame->addServerItem(idOf("Lobby"), MapItemType::kCamera, 3, QPoint(110, 110));
    frame->setDirection(camera, 6);
    // The view is what the frame works out for drawing, apart from the stored item; without a
    // login it has the server's name from the entry but no camera name.
    const CMapFrame::ItemView* v = frame->itemView(camera);
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->active);
    EXPECT_EQ(v->server, QStringLiteral("Lobby"));
    EXPECT_TRUE(v->name.isEmpty()) << "no name while the server is not logged in";

    // The icon drawn is image 6 (South West, off line) over the picture (the
    // server's name above may touch its top row).
    const QImage shot = grabView(frame).copy(frame->view().itemRect(*camera));
    auto expected = [](int image) {
        return iconOver(MapItemLook::iconName(MapItemType::kCamera, image), QColor(230, 226, 210));
    };
    // The icon has 32 x 32 = 1024 pixels, of which fewer than 8 may differ. The lower limits of 40
    // on the next two make sure the match tells state and direction apart, rather than any icon
    // passing.
    EXPECT_LT(differentPixels(shot, expected(6)), 8);
    EXPECT_GT(differentPixels(shot, expected(7)), 40) << "the on-line image looks otherwise";
    EXPECT_GT(differentPixels(shot, expected(4)), 40) << "so does another direction";

    // Chosen, the direction bar marks "South West".
    frame->view().setSelectedItem(camera);
    auto* bar = frame->findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    QStringList checked;
    for (QAction* a : bar->actions())
        if (a->isChecked()) checked << a->text();
    EXPECT_EQ(checked, QStringList{QStringLiteral("South West")});
}

TEST_F(MapFrameTest, AWidePictureScrollsByTheDivisorRuleAndTheThumbnailMovesTheView) {
    CMapFrame* frame = newFrame(600, 500);
    frame->newMap(QStringLiteral("Site"), picture("site.png", 1000, 400));
    veyra_qt_test::spin(50ms);  // the scroll bar is laid out
    CMapView& view = frame->view();
    ASSERT_EQ(view.viewport()->width(), 600) << "no vertical bar";
    ASSERT_LT(view.viewport()->height(), 500) << "a horizontal bar";
    QScrollBar* h = view.horizontalScrollBar();
    EXPECT_TRUE(h->isVisible());
    EXPECT_EQ(h->maximum(), 400);
    EXPECT_EQ(h->pageStep(), 40);
    CMapThumbnailWnd* thumb = view.thumbnail();
    ASSERT_TRUE(thumb->isVisible());
    // 150 pixels wide for 1000 gives 400 * 150 / 1000 = 60 high. With x at 449 the thumbnail
    // leaves one pixel free at the right edge.
    EXPECT_EQ(thumb->geometry(), QRect(600 - 151, 1, 150, 60));
    // 600 * 150 / 1000 = 90 wide; the height is the whole 60 since nothing is hidden vertically.
    EXPECT_EQ(thumb->viewRect(), (MapGeometry::Rect{0, 0, 90, 60})) << "600 of 1000 pixels";
    const QImage t = thumb->grab().toImage();
    EXPECT_EQ(t.pixelColor(0, 10), QColor(255, 0, 0));
    EXPECT_EQ(t.pixelColor(89, 10), QColor(255, 0, 0));
    EXPECT_NE(t.pixelColor(95, 10), QColor(255, 0, 0));

    // A click centres the view there: (100, 30) is picture x 666.
    QTest::mouseClick(thumb, Qt::LeftButton, Qt::NoModifier, QPoint(100, 30));
    // 100 * 1000 / 150 is 666 in whole numbers; half the 600 pixel view is taken off to centre it,
    // giving 366.
    EXPECT_EQ(view.scrollPosition().x(), 666 - 300);
    // Dragging the red frame moves the view step by step.
    const MapGeometry::Rect r = thumb->viewRect();
    // The press falls 10 pixels inside the red frame, where it takes hold of the frame without
    // centring the view on the point. The rectangle is read anew because the click moved it.
    const QPoint grab(r.x + 10, 30);
    QTest::mousePress(thumb, Qt::LeftButton, Qt::NoModifier, grab);
    QTest::mouseMove(thumb, grab - QPoint(6, 0));
    QTest::mouseMove(thumb, grab - QPoint(12, 0));
    // Each move counts from the one before: 6 * 1000 / 150 = 40, so two moves lead from 366 to
    // 286.
    EXPECT_EQ(view.scrollPosition().x(), 366 - 40 - 40)
        << "6 thumbnail pixels are 40 picture pixels, twice";
    QTest::mouseRelease(thumb, Qt::LeftButton, Qt::NoModifier, grab - QPoint(12, 0));
    EXPECT_EQ(view.scrollPosition().x(), 286);

    // Items scroll with the picture.
    CMapBaseItem* item =
        frame->addServerItem(idOf("Lobby"), MapItemType::kAlarmIn, 0, QPoint(500, 100));
    // Across, the scroll position is taken off: 500 - 286 = 214. Down, the picture is shorter than
    // the view, so the centring origin applies instead.
    EXPECT_EQ(view.itemRect(*item).topLeft(), QPoint(500 - 286, 100 + view.layout().originY));
}

TEST_F(MapFrameTest, DraggingAnItemMovesItAndDraggingItOutRemovesIt) {
    CMapFrame* frame = newFrame(600, 500);
    frame->newMap(QStringLiteral("Hall"), picture("hall.png", 400, 300));
    CMapBaseItem* camera =
        frame->addServerItem(idOf("Lobby"), MapItemType::kCamera, 0, QPoint(10, 20));
    QWidget* vp = frame->view().viewport();
    // Grabbed 5 pixels into the icon and let go at (300, 200): the corner is
    // the picture point (195, 95).
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(115, 125));
    QTest::mouseMove(vp, QPoint(200, 160));
    QTest::mouseMove(vp, QPoint(300, 200));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    EXPECT_EQ(QPoint(camera->x, camera->y), QPoint(195, 95));

    // The icon's corner is now at window point (295, 195), so this takes hold of it 5 pixels in
    // again. The release at x 700 lies beyond the 600 pixel viewport.
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    QTest::mouseMove(vp, QPoint(500, 300));
    QTest::mouseMove(vp, QPoint(700, 300));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(700, 300));
    EXPECT_TRUE(frame->currentMap()->cameras.empty()) << "dropped outside the map";
    EXPECT_TRUE(frame->itemViews().empty());
}

TEST_F(MapFrameTest, ItemsAreChosenMovedAndRemovedByKeyboard) {
    CMapFrame* frame = newFrame(600, 500);
    frame->newMap(QStringLiteral("Hall"), picture("hall.png", 400, 300));
    CMapBaseItem* a = frame->addServerItem(idOf("Lobby"), MapItemType::kCamera, 0, QPoint(10, 20));
    CMapBaseItem* b =
        frame->addServerItem(idOf("Lobby"), MapItemType::kAlarmOut, 1, QPoint(100, 20));
    CMapView& view = frame->view();
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_EQ(view.selectedItem(), a);
    EXPECT_TRUE(view.accessibleDescription().startsWith(QStringLiteral("Camera 1 of Lobby")))
        << view.accessibleDescription().toStdString();
    // An arrow key moves by 1 pixel and by 10 with Shift: x 10 becomes 11 and y 20 becomes 30.
    QTest::keyClick(&view, Qt::Key_Right);
    QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(QPoint(a->x, a->y), QPoint(11, 30));
    QTest::keyClick(&view, Qt::Key_PageDown);
    EXPECT_EQ(view.selectedItem(), b);
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_TRUE(frame->currentMap()->alarmOutputs.empty());
    // The choice is cleared with the item, so the view keeps no pointer to it; b must not be
    // dereferenced from here on.
    EXPECT_EQ(view.selectedItem(), nullptr);
    EXPECT_EQ(frame->currentMap()->cameras.size(), 1u);
}

TEST_F(MapFrameTest, SavingReloadsTheGroupInEveryOtherFrameThatShowsIt) {
    const QString hall = picture("hall.png", 400, 300);
    const QString yard = picture("yard.png", 300, 200);
    const QString file = QString::fromStdString(folders.dataFile("site.ini"));
    CMapFrame* a = newFrame();
    a->newMap(QStringLiteral("Hall"), hall);
    a->newMap(QStringLiteral("Yard"), yard);
    ASSERT_TRUE(a->saveGroup(file));
    EXPECT_EQ(a->title(), QStringLiteral("site - Yard"));

    CMapFrame* b = newFrame();
    ASSERT_TRUE(b->loadGroup(file));
    EXPECT_EQ(b->title(), QStringLiteral("site - Hall"));
    // Loading shows the first map. Moving to the second makes the later check tell a kept place
    // from a plain reload.
    b->setCurrentMap(b->group().at(1));
    CMapFrame* other = newFrame();
    other->newMap(QStringLiteral("Elsewhere"), hall);

    a->addServerItem(idOf("Yard"), MapItemType::kCamera, 1, QPoint(30, 40));
    // Saving to the same file makes b load it again, so the test reads b's maps through
    // currentMap() afterwards and holds no pointer from before.
    ASSERT_TRUE(a->saveGroup(file));
    ASSERT_NE(b->currentMap(), nullptr);
    EXPECT_EQ(b->currentMap()->name, "Yard") << "the map at the same place";
    EXPECT_EQ(b->currentMap()->cameras.size(), 1u) << "b reloaded the file";
    EXPECT_EQ(b->itemViews().size(), 1u);
    EXPECT_EQ(other->group().count(), 1) << "a frame of another file is left alone";
}

TEST_F(MapFrameTest, AFileThatIsNoMapGroupLeavesTheFrameAsItWas) {
    CMapFrame* frame = newFrame();
    frame->newMap(QStringLiteral("Hall"), picture("hall.png", 400, 300));
    veyra_test::writeFile(folders.dataFile("pane.ini"),
                          "[Pane]\nlayout = 4\npaneCount = 0\nx = 1\n");
    // The file is a readable INI with a [Pane] section, so it is the content that is refused, and
    // the group shown stays in place.
    EXPECT_FALSE(frame->loadGroup(QString::fromStdString(folders.dataFile("pane.ini"))));
    EXPECT_TRUE(prompt.has(QStringLiteral("This file is not the map file.")));
    ASSERT_EQ(frame->group().count(), 1);
    EXPECT_EQ(frame->currentMap()->name, "Hall");
    EXPECT_EQ(frame->title(), QStringLiteral("Empty - Hall"));

    // A save that cannot be written is reported and changes nothing.
    const QString bad = QString::fromStdString(folders.dataFile("no/such/folder/g.ini"));
    EXPECT_FALSE(frame->saveGroup(bad));
    EXPECT_TRUE(prompt.has(QStringLiteral("Failed to save '%1': No such file or directory").arg(bad)));
    // The path becomes the group's file after a successful write, not before, so a failed save
    // leaves the group without one.
    EXPECT_FALSE(frame->group().hasFile());
}

TEST_F(MapFrameTest, AnUnreadablePictureIsReportedAndShowsNoImage) {
    CMapFrame* frame = newFrame();
    veyra_test::writeFile(folders.dataFile("broken.png"), "not a picture");
    const QString path = QString::fromStdString(folders.dataFile("broken.png"));
    ASSERT_NE(frame->newMap(QStringLiteral("Broken"), path), nullptr);
    EXPECT_TRUE(prompt.has(QStringLiteral("Failed to load %1\n").arg(path)));
    EXPECT_TRUE(frame->picture().isNull());
    EXPECT_NE(frame->addServerItem(idOf("Lobby"), MapItemType::kCamera, 0, QPoint(5, 5)), nullptr)
        << "the map still takes items";
}

TEST_F(MapFrameTest, NewModifyAndDeleteMapsWithTheirChecks) {
    CMapFrame* frame = newFrame();
    const QString hall = picture("hall.png", 400, 300);
    frame->newMap(QStringLiteral("Hall"), hall);
    EXPECT_EQ(frame->newMap(QStringLiteral("Hall"), hall), nullptr);
    EXPECT_TRUE(prompt.has(QStringLiteral("Already exist name!")));
    EXPECT_EQ(frame->newMap(QString(), hall), nullptr);
    EXPECT_TRUE(prompt.has(QStringLiteral("Can not create the map!")));
    CMapInfo* yard = frame->newMap(QStringLiteral("Yard"), hall);
    // The new name is checked against the group's other maps; this message ends in two exclamation
    // marks, the one for a new map in one, so the two texts are not interchangeable.
    EXPECT_FALSE(frame->modifyMap(yard, QStringLiteral("Hall"), hall));
    EXPECT_TRUE(prompt.has(QStringLiteral("Already exist name!!")));
    EXPECT_TRUE(frame->modifyMap(yard, QStringLiteral("Garden"), hall));
    EXPECT_EQ(frame->title(), QStringLiteral("Empty - Garden"));

    // One scripted No is used up by the first call. The second finds no scripted answer left and
    // gets the prompt's default, which goes through with the deletion.
    prompt.answers = {Prompt::Answer::kNo};
    EXPECT_FALSE(frame->deleteMap(nullptr, true));
    EXPECT_TRUE(prompt.has(QStringLiteral("Do you want to delete map?")));
    EXPECT_EQ(frame->group().count(), 2);
    EXPECT_TRUE(frame->deleteMap(nullptr, true));
    EXPECT_EQ(frame->group().count(), 1);
    // Deleting the current map chooses no other, so the title falls back to Empty in both parts
    // even though Hall is left.
    EXPECT_EQ(frame->currentMap(), nullptr);
    EXPECT_EQ(frame->title(), QStringLiteral("Empty - Empty"));
}

TEST_F(MapFrameTest, ADeletedServerLeavesEveryMapAndARenamedOneIsShownByItsNewName) {
    CMapFrame* a = newFrame();
    a->newMap(QStringLiteral("Hall"), picture("hall.png", 400, 300));
    a->addServerItem(idOf("Lobby"), MapItemType::kCamera, 0, QPoint(1, 1));
    a->addServerItem(idOf("Yard"), MapItemType::kCamera, 0, QPoint(50, 1));
    const int yard = idOf("Yard");
    model::ServerRecord record = main().controller().entry(yard)->record();
    record.name = "Back Yard";
    QString error;
    // The name was changed in a copy of the record and takes effect through this call. The id
    // stays the same, so the map's items still find their server.
    ASSERT_TRUE(main().controller().modifyEntry(yard, record, &error));
    EXPECT_EQ(a->itemView(a->currentMap()->cameras[1].get())->server, QStringLiteral("Back Yard"));

    ASSERT_TRUE(main().controller().deleteEntry(idOf("Lobby"), &error));
    // Lobby's camera was first in the list, so Yard's moves from index 1 to 0; the id tells which
    // one is left.
    ASSERT_EQ(a->currentMap()->cameras.size(), 1u);
    EXPECT_EQ(a->currentMap()->cameras[0]->entryId, yard);
}

}  // namespace

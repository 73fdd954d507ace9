// The map list pane: pictures and their cache, "No Image", reordering by
// dragging and by keys, its menu's commands, and the map dialog's checks.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDockWidget>
#include <QListWidget>
#include <QTest>

#include "MapWindowTestSupport.h"
#include "emap/CMapAttributeDlg.h"
#include "emap/CMapListPane.h"
#include "model/DockIds.h"

namespace {

// The tests drive one map frame and the docked list that shows that frame's group. Changes are
// made through either of them and then checked in both.
class MapListTest : public ::testing::Test, public MapWindowFixture {
  protected:
    // The main window must be open before a frame can be made or the dock content looked up. A
    // failed assertion here makes the test framework skip the test body, so list_ is never null in
    // a test.
    void SetUp() override {
        open(serverSection("Lobby", 1));
        frame_ = newFrame();
        list_ = qobject_cast<CMapListPane*>(main().dockContent(DockIds::kMap));
        ASSERT_NE(list_, nullptr);
    }
    // This reads the group and not the list widget, so a reorder that only changed what is
    // displayed would be noticed.
    std::vector<std::string> order() {
        std::vector<std::string> out;
        for (int i = 0; i < frame_->group().count(); ++i)
            out.push_back(frame_->group().at(i)->name);
        return out;
    }
    CMapFrame* frame_ = nullptr;
    CMapListPane* list_ = nullptr;
};

// A and B name the same file and share one picture. The missing file of C adds nothing to the
// count, but C still gets its entry in the list.
TEST_F(MapListTest, PicturesAreMadeOncePerFileAndAMissingOneShowsNoImage) {
    const QString shared = picture("hall.png", 800, 400, QColor(200, 40, 40));
    frame_->newMap(QStringLiteral("A"), shared);
    frame_->newMap(QStringLiteral("B"), shared);
    frame_->newMap(QStringLiteral("C"), QString::fromStdString(folders.dataFile("gone.png")));
    ASSERT_EQ(list_->list()->count(), 3);
    EXPECT_EQ(list_->list()->item(2)->text(), QStringLiteral("C"));
    EXPECT_EQ(list_->picturesMade(), 1) << "one picture for the shared file";

    // 800 x 400 fits 80 x 40, centred.
    const QImage a = list_->list()->item(0)->icon().pixmap(80, 80).toImage();
    // A tenth of 800 x 400 leaves 20 empty rows above and below in the 80 x 80 icon. Row 40 is
    // therefore inside the picture and row 10 shows the background.
    EXPECT_EQ(a.pixelColor(40, 40), QColor(200, 40, 40));
    EXPECT_EQ(a.pixelColor(40, 10), QColor(44, 70, 112));
    // The missing one: the placeholder with white "No Image" across its middle.
    const QImage c = list_->list()->item(2)->icon().pixmap(80, 80).toImage();
    // The text crosses the middle row, so near-white pixels are counted there. The low limit of 3
    // leaves room for differences in fonts and smoothing.
    int white = 0;
    for (int x = 0; x < 80; ++x)
        if (c.pixelColor(x, 40).lightness() > 240) ++white;
    EXPECT_GT(white, 3);
    prompt.texts.clear();
}

TEST_F(MapListTest, DraggingTheThirdMapBeforeTheFirstMakesItFirst) {
    const QString p = picture("p.png", 100, 100);
    for (const char* n : {"A", "B", "C", "D"})
        frame_->newMap(QString::fromLatin1(n), p);
    // The four maps in one row: the Map dock is made wide (it stands in a
    // narrow column by default).
    QDockWidget* dock = main().dock(DockIds::kMap);
    dock->setFloating(true);
    dock->resize(900, 240);
    QCoreApplication::processEvents();
    QListWidget* list = list_->list();
    auto centre = [&](int i) { return list->visualItemRect(list->item(i)).center(); };
    auto dragTo = [&](int from, QPoint to) {
        QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre(from));
        QTest::mouseMove(list->viewport(), centre(from) + QPoint(10, 0));
        QTest::mouseMove(list->viewport(), to);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, to);
    };
    // Onto itself and just after itself: nothing changes.
    dragTo(2, centre(2));
    EXPECT_EQ(order(), (std::vector<std::string>{"A", "B", "C", "D"}));
    dragTo(2, list->visualItemRect(list->item(3)).topLeft() + QPoint(20, 10));
    EXPECT_EQ(order(), (std::vector<std::string>{"A", "B", "C", "D"}));
    // Before the first.
    dragTo(2, list->visualItemRect(list->item(0)).topLeft() + QPoint(5, 10));
    EXPECT_EQ(order(), (std::vector<std::string>{"C", "A", "B", "D"}));
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("C"));
    // Forward: before D, not after it.
    dragTo(0, list->visualItemRect(list->item(3)).topLeft() + QPoint(5, 10));
    EXPECT_EQ(order(), (std::vector<std::string>{"A", "B", "C", "D"}));
    // By keys.
    list->setCurrentRow(3);
    QTest::keyClick(list, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(order(), (std::vector<std::string>{"A", "B", "D", "C"}));
    EXPECT_EQ(list->currentRow(), 2);
}

TEST_F(MapListTest, OpeningAMapShowsItInTheFrameAndDeleteFromTheListDoesNotAsk) {
    const QString p = picture("p.png", 100, 100);
    frame_->newMap(QStringLiteral("A"), p);
    frame_->newMap(QStringLiteral("B"), p);
    // With A opened, the deletion below hits a map that is not on view, and the frame must keep
    // showing A. The false passed to deleteMap is what leaves out the question.
    list_->openMap(0);
    EXPECT_EQ(frame_->currentMap()->name, "A");
    ASSERT_TRUE(frame_->deleteMap(frame_->group().at(1), false));
    EXPECT_FALSE(prompt.has(QStringLiteral("Do you want to delete map?")));
    EXPECT_EQ(list_->list()->count(), 1);
    EXPECT_EQ(frame_->currentMap()->name, "A") << "another map than the current one went";

    // Another frame becomes active: the list shows its group.
    CMapFrame* other = newFrame();
    EXPECT_EQ(list_->owner(), other);
    EXPECT_EQ(list_->list()->count(), 0);
    maps().activate(frame_);
    EXPECT_EQ(list_->list()->count(), 1);
    // The closed frame was the active one, so the list must let go of it. Afterwards frame_ is
    // only compared and no longer used; who the new owner is remains open here.
    maps().closeFrame(frame_);
    EXPECT_NE(list_->owner(), frame_) << "never a closed frame's group";
}

TEST_F(MapListTest, TheMapDialogStaysOpenWithItsMessage) {
    const QString p = picture("p.png", 100, 100);
    frame_->newMap(QStringLiteral("Hall"), p);
    // A null map makes the dialog create a new map; passing a map makes it change that one.
    CMapAttributeDlg dialog(frame_->group(), nullptr, frame_);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("New"));
    dialog.setValues(QStringLiteral("Hall"), p);
    EXPECT_TRUE(dialog.hasPreview());
    dialog.show();
    dialog.accept();
    EXPECT_TRUE(prompt.has(QStringLiteral("Already exist name!")));
    EXPECT_TRUE(dialog.isVisible());
    // 0 is also the value of QDialog::Rejected, so the result alone does not show that the dialog
    // stayed open. The visibility check before it does.
    EXPECT_EQ(dialog.result(), 0);
    dialog.setValues(QStringLiteral("Yard"), p);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    CMapAttributeDlg modify(frame_->group(), frame_->group().at(0), frame_);
    EXPECT_EQ(modify.windowTitle(), QStringLiteral("Modify"));
    EXPECT_EQ(modify.name(), QStringLiteral("Hall"));
    // The name Hall is the map's own and therefore no clash. What is refused here is the empty
    // picture path.
    modify.setValues(QStringLiteral("Hall"), QString());
    modify.accept();
    EXPECT_TRUE(prompt.has(QStringLiteral("Can not modify the map!")));
}

}  // namespace

/*
 * Checks how a CPaneMgr picks a renderer for its panes, lays them out in pages and passes
 * selection and settings down to them. Each test builds its own manager, so no pane state carries
 * over from one test to the next. Layout tests size the manager, call setLayout and read back pane
 * geometry, visibility and signals. Picture tests go on to feed decoded frames to the panes and
 * count colours in a grab of the whole manager. Mouse events are sent straight to a pane, and a
 * replacement renderer factory forces the fallback to GDI.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>

#include "PaneTestMedia.h"
#include "display/CPane.h"
#include "display/CPaneLayoutMgr.h"
#include "display/CPaneMgr.h"

namespace {

using display_test::countNear;
using display_test::showFrame;
using display_test::stream;

// sendEvent returns after the pane has handled the event, so a test can check the selection on the
// line after a click. The release names the left button as its cause but holds Qt::NoButton, since
// the button is up by then.
void click(CPane* pane) {
    const QPoint at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, pane->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, pane->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(pane, &press);
    QApplication::sendEvent(pane, &release);
}

// The program's factory, except that the fast renderer fails from the
// `failFrom`-th request on.
PaneRendererFactory failingFactory(int failFrom, int* requests) {
    return [failFrom, requests](RendererKind kind, std::string* whyNot) {
        // Only DirectDraw requests are counted, because the kind is tested first. With failFrom 0
        // the first request fails; with 11, requests 0 to 10 succeed and the twelfth fails. The
        // counter is held by pointer and must outlive the factory.
        if (kind == RendererKind::DirectDraw && (*requests)++ >= failFrom) {
            *whyNot = "no GL context";
            // A null renderer together with the text in whyNot is how a factory reports failure.
            return std::unique_ptr<PaneRenderer>();
        }
        return makePaneRenderer(kind, whyNot);
    };
}

TEST(PaneMgr, FastRendererWhenItStarts) {
    CPaneMgr mgr(true);
    EXPECT_TRUE(mgr.usesDirectDraw());
    for (int i = 0; i < CPaneMgr::kPaneCount; ++i) {
        ASSERT_TRUE(mgr.pane(i)->isDirectDraw()) << i;
        EXPECT_EQ(mgr.pane(i)->paneIndex(), i);
    }
    // Valid indexes run from 0 to 97, and both neighbours of that range give null. The 32 bits per
    // pixel tell the fast renderer's picture memory from the 24 bits used with GDI.
    EXPECT_EQ(mgr.pane(97)->framePath().picture().bitsPerPixel(), 32);
    EXPECT_EQ(mgr.pane(98), nullptr);
    EXPECT_EQ(mgr.pane(-1), nullptr);
    CPaneMgr gdi(false);
    EXPECT_FALSE(gdi.usesDirectDraw());
    EXPECT_TRUE(gdi.pane(0)->isGdi());
}

TEST(PaneMgr, FallsBackToGdiForEveryPaneWithTheReason) {
    // The second case counts one trial request and ten panes as successes, 1 + 10 = 11. The
    // failure then comes when fast panes exist already, and the check that every pane is GDI
    // covers those as well.
    struct Case {
        const char* name;
        int failFrom;  // fast renderer requests that still succeed
    } cases[] = {{"the trial fails", 0}, {"a pane after ten fails", 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int requests = 0;
        // The capture has to start before the constructor runs, because the renderer is chosen,
        // and its failure printed, in there.
        testing::internal::CaptureStdout();
        CPaneMgr mgr(true, nullptr, failingFactory(c.failFrom, &requests));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(mgr.usesDirectDraw());
        EXPECT_NE(out.find("CPaneMgr::"), std::string::npos) << out;
        EXPECT_NE(out.find("no GL context"), std::string::npos) << out;
        for (int i = 0; i < CPaneMgr::kPaneCount; ++i)
            ASSERT_TRUE(mgr.pane(i)->isGdi()) << i;
        // The picture memory has to follow the renderer that ended up in use, not the one asked
        // for.
        EXPECT_EQ(mgr.pane(5)->framePath().picture().bitsPerPixel(), 24);
        // The GDI panes show pictures.
        mgr.resize(400, 300);
        // Layout 1 gives pane 0 the whole 400 x 300 window, so the grab below is that pane alone.
        // A pane without a picture would be black all over and fail the limit of half the 120000
        // pixels.
        mgr.setLayout(1, 0);
        ASSERT_EQ(showFrame(*mgr.pane(0), "testsrc", 0), media::FrameOutcome::kPresented);
        const QImage shot = mgr.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_LT(countNear(shot, QRect(0, 0, 400, 300), Qt::black, 10), 400 * 300 / 2);
    }
}

TEST(PaneMgr, LaysOutThePageWithSparePixelsAndBorders) {
    CPaneMgr mgr(false);
    QSignalSpy changes(&mgr, &CPaneMgr::layoutChanged);
    // An odd size leaves one spare pixel each way: 641 = 320 + 321 and 481 = 240 + 241. The last
    // column and the last row take it, as `expected` shows.
    mgr.resize(641, 481);
    ASSERT_TRUE(mgr.setLayout(2, 0));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].toInt(), 2);
    EXPECT_EQ(changes[0][1].toInt(), 0);
    // Nothing was set before, so the previous layout is the default 4 x 4 grid.
    EXPECT_EQ(mgr.previousLayout(), 4);
    EXPECT_EQ(mgr.pageSize(), 4);
    const QRect expected[] = {
        {0, 0, 320, 240}, {320, 0, 321, 240}, {0, 240, 320, 241}, {320, 240, 321, 241}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mgr.pane(i)->geometry(), expected[i]);
        EXPECT_FALSE(mgr.pane(i)->isHidden());
        // In a 2 x 2 page the left column is i % 2 == 0 and the top row is i < 2. Those panes
        // leave out the border line on the side where they meet the window edge.
        EXPECT_EQ(mgr.pane(i)->noLeftBorder(), i % 2 == 0);
        EXPECT_EQ(mgr.pane(i)->noTopBorder(), i < 2);
    }
    for (int i = 4; i < CPaneMgr::kPaneCount; ++i)
        ASSERT_TRUE(mgr.pane(i)->isHidden()) << i;

    // The same command again pages on; an invalid one changes nothing.
    ASSERT_TRUE(mgr.setLayout(2, -1));
    // A first pane of -1 asks for the next page: 0 + 4 = 4. Pane 4 takes over the cell that pane 0
    // had.
    EXPECT_EQ(mgr.firstPane(), 4);
    EXPECT_EQ(mgr.pane(4)->geometry(), expected[0]);
    EXPECT_TRUE(mgr.pane(0)->isHidden());
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes[1][1].toInt(), 4);
    // Layout 9 would be the first custom layout, but no list is set, and -5 is a negative first
    // pane other than -1. Both calls must return false before any state changes or a signal goes
    // out.
    EXPECT_FALSE(mgr.setLayout(9, 0));
    EXPECT_FALSE(mgr.setLayout(2, -5));
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(mgr.layout(), 2);
    EXPECT_EQ(mgr.firstPane(), 4);

    // A new size lays the page out again (a hidden window hears of it when shown).
    mgr.resize(800, 600);
    mgr.show();
    // Pane 7 is the fourth of the page that starts at pane 4, so it sits in the bottom right cell.
    EXPECT_EQ(mgr.pane(7)->geometry(), QRect(400, 300, 400, 300));
    mgr.nextPage();
    EXPECT_EQ(mgr.firstPane(), 8);
    mgr.previousPage();
    mgr.previousPage();
    EXPECT_EQ(mgr.firstPane(), 0);
    // This call comes on the first page and sends no signal. The five signals are two from
    // setLayout, one from nextPage and two from the earlier previousPage calls; resizing sends
    // none.
    mgr.previousPage();
    EXPECT_EQ(changes.count(), 5);
}

TEST(PaneMgr, CustomLayoutFromTheOwnersList) {
    CPaneLayoutMgr layouts;
    // A repeated number makes one pane span cells. Number 1 fills the 2 x 2 block at the top left,
    // 200 x 200 pixels here, and twelve single cells bring the count to 13. The text numbers panes
    // from 1, the manager from 0.
    layouts.parse("[big]\nlayout = 4x4\ndata = 1 1 2 3 1 1 4 5 6 7 8 9 10 11 12 13\ncount = 13\n");
    CPaneMgr mgr(false);
    mgr.resize(400, 400);
    EXPECT_FALSE(mgr.setLayout(9, 0));
    mgr.setCustomLayouts(&layouts);
    ASSERT_TRUE(mgr.setLayout(9, 0));
    EXPECT_EQ(mgr.pageSize(), 13);
    EXPECT_EQ(mgr.pane(0)->geometry(), QRect(0, 0, 200, 200));
    EXPECT_EQ(mgr.pane(12)->geometry(), QRect(300, 300, 100, 100));
    EXPECT_TRUE(mgr.pane(13)->isHidden());

    // The list loses the layout shown: back to the default grid.
    CPaneLayoutMgr none;
    mgr.setCustomLayouts(&none);
    EXPECT_EQ(mgr.layout(), 4);
    // Pane 15 is the last cell of the 4 x 4 grid and had no place in the 13-pane layout, so seeing
    // it proves that the page was laid out again.
    EXPECT_FALSE(mgr.pane(15)->isHidden());
}

TEST(PaneMgr, ClickingASelectablePaneSelectsOnlyIt) {
    CPaneMgr mgr(false);
    mgr.resize(400, 400);
    QSignalSpy clicks(&mgr, &CPaneMgr::paneClicked);
    mgr.pane(1)->setSelected(true);  // not selectable yet: a click changes nothing
    click(mgr.pane(2));
    EXPECT_TRUE(mgr.pane(1)->isSelected());
    EXPECT_FALSE(mgr.pane(2)->isSelected());

    mgr.setSelectable(true);
    click(mgr.pane(2));
    EXPECT_TRUE(mgr.pane(2)->isSelected());
    // Pane 1 was selected by setSelected and not by a click, yet the click on pane 2 has to clear
    // it too.
    EXPECT_FALSE(mgr.pane(1)->isSelected());
    EXPECT_EQ(mgr.selectedPane(), mgr.pane(2));
    click(mgr.pane(5));
    EXPECT_EQ(mgr.selectedPane(), mgr.pane(5));
    EXPECT_FALSE(mgr.pane(2)->isSelected());
    // A click on the pane already selected takes the selection away and leaves none.
    click(mgr.pane(5));
    EXPECT_EQ(mgr.selectedPane(), nullptr);
    // Every click is reported, even the first one, made while the panes were not selectable. So
    // entry 1 is the second click, on pane 2, and entry 3 the last, on pane 5.
    ASSERT_EQ(clicks.count(), 4);
    EXPECT_EQ(clicks[1][0].toInt(), 2);
    EXPECT_EQ(clicks[3][0].toInt(), 5);
}

TEST(PaneMgr, AllPaneSettersReachEveryPane) {
    CPaneMgr mgr(false);
    mgr.setScreenMode(1);
    mgr.setSelectable(true);
    mgr.setCameraNameColor(Qt::cyan);
    for (int i : {0, 50, 97}) {
        EXPECT_EQ(mgr.pane(i)->screenMode(), 1);
        EXPECT_TRUE(mgr.pane(i)->isSelectable());
        EXPECT_EQ(mgr.pane(i)->cameraNameColor(), QColor(Qt::cyan));
    }
}

// A 4 x 4 wall with pictures and captions, saved as display-4x4.png in the
// build folder for a person to look at.
TEST(PaneMgr, WallOfSixteenPanesWithCaptions) {
    const char* sources[] = {"testsrc", "smptebars", "rgbtestsrc", "mandelbrot"};
    const char* names[] = {"Main Gate", "Lobby", "Car Park A&B", "Loading Dock"};
    const uint16_t events[] = {0x0000, 0x0001, 0x0002, 0x0003, 0x0004, 0x0008, 0x1000, 0x0005};
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "DirectDraw" : "GDI");
        CPaneMgr mgr(fast);
        mgr.resize(1280, 720);
        ASSERT_TRUE(mgr.setLayout(4, 0));
        for (int i = 0; i < 16; ++i) {
            CPane* p = mgr.pane(i);
            // i % 4 gives each column its own source, i % 6 picks one of the frames 0 to 5, and
            // the eight event words each appear on two panes.
            ASSERT_EQ(showFrame(*p, sources[i % 4], size_t(i % 6), events[i % 8], uint8_t(i)),
                      media::FrameOutcome::kPresented);
            p->setCameraName(QString("%1 %2").arg(names[i % 4]).arg(i + 1));
        }
        mgr.pane(5)->setCameraDisabled(true);
        mgr.pane(6)->setCameraHidden(true);
        mgr.pane(9)->setAudioMark(true);
        mgr.pane(10)->setStatusLine("Connecting", true);
        mgr.pane(10)->setStatusLine("192.0.2.7", true);
        mgr.pane(13)->setSelected(true);
        const QImage shot = mgr.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shot.size(), QSize(1280, 720));
        // Both passes would write the same file name, so only the GDI pass saves.
        if (!fast) shot.save(QString(VEYRA_BINARY_DIR) + "/display-4x4.png");
        // Every pane but the hidden one shows its picture.
        for (int i = 0; i < 16; ++i) {
            // The trim cuts off the borders and the outer caption lines. A cell of 320 x 180
            // leaves 304 x 120 = 36480 pixels to judge.
            const QRect cell = mgr.pane(i)->geometry().adjusted(8, 30, -8, -30);
            const int black = countNear(shot, cell, Qt::black, 8);
            // The hidden pane still carries white text in its middle, so nine tenths black is
            // asked for and not all of it.
            if (i == 6)
                EXPECT_GT(black, cell.width() * cell.height() * 9 / 10) << i;
            else
                EXPECT_LT(black, cell.width() * cell.height() / 2) << i;
        }
        // The selected pane has its red frame.
        const QRect sel = mgr.pane(13)->geometry();
        // The strip is 3 x 100 = 300 pixels just inside the left edge and starts below the top
        // captions. Two of its three columns in red are enough to pass.
        EXPECT_GE(countNear(shot, QRect(sel.left() + 2, sel.top() + 40, 3, 100), Qt::red, 10), 200);
    }
}

}  // namespace

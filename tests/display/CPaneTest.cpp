/*
 * Feeds generated frames into CPane widgets, grabs what they paint and judges the image by
 * counting pixels near a colour in known boxes or by its PSNR against the decoded picture.
 * quietPane makes panes without captions or grid lines, and a test then switches on what it wants
 * to see, so the remaining pixels stay predictable. Frames go in through showFrame and putFrame,
 * whose outcome tells whether the pane took them. The last test moves repaint requests and
 * decoding to worker threads while the Qt event loop stays on the test's own thread.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWheelEvent>
#include <atomic>
#include <cstring>
#include <thread>

#include "PaneTestMedia.h"
#include "display/CPane.h"
#include "foundation/ScopedLock.h"
#include "media/CDataHdr.h"
#include "support/TempDir.h"

namespace {

using display_test::countNear;
using display_test::putFrame;
using display_test::showFrame;
using display_test::stream;
using media::FrameOutcome;

// A flat dark picture on which caption colours and white text stand out. kDarkGrey is the same
// grey as the grabs should show it.
const char* const kDark = "color=c=0x303030";
const QColor kDarkGrey(0x30, 0x30, 0x30);

// A pane with no captions and no grid lines, so that a grab shows the picture
// alone.
std::unique_ptr<CPane> quietPane(RendererKind kind, int w, int h, int index = 0) {
    // The pane is not shown, since a grab can paint a hidden widget; its size therefore has to be
    // set here. The index comes back in the pane's signals and, plus one, in its accessible name.
    auto pane = std::make_unique<CPane>(index, kind);
    pane->resize(w, h);
    pane->setShowEvent(false);
    pane->setShowDateTime(false);
    pane->setNoLeftBorder(true);
    pane->setNoTopBorder(true);
    return pane;
}

// grab paints the widget at once, without waiting for the event loop. One common pixel format lets
// grabs be compared with each other and with qRgb values.
QImage grabOf(CPane& pane) {
    return pane.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Rows of `image` holding a pixel near `color`, grouped into runs.
std::vector<std::pair<int, int>> rowRuns(const QImage& image, QColor color) {
    // Each run is a first and a last row, both included: rows 10, 11, 12 and 20 give {10, 12} and
    // {20, 20}. Lines of text with a clear row between them count as separate runs.
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < image.height(); ++y) {
        if (countNear(image, QRect(0, y, image.width(), 1), color, 30) == 0) continue;
        if (!runs.empty() && runs.back().second == y - 1)
            runs.back().second = y;
        else
            runs.push_back({y, y});
    }
    return runs;
}

// Columns of `box` holding a pixel near `color`.
int columnsWith(const QImage& image, const QRect& box, QColor color) {
    // The comparison adds 0 or 1, so a column counts once however many of its pixels match. The
    // sum measures how wide a text is, not how bold.
    int n = 0;
    for (int x = box.left(); x <= box.right(); ++x)
        n += countNear(image, QRect(x, box.top(), 1, box.height()), color, 30) > 0;
    return n;
}

class PaneTest : public ::testing::Test {
  protected:
    // A fatal failure here skips the test body, so missing streams are reported as such and not as
    // wrong pixels. Later tests index into the "testsrc" frames without checking its size.
    void SetUp() override {
        ASSERT_FALSE(stream(kDark).empty());
        ASSERT_GE(stream("testsrc").size(), 6u);
    }
};

TEST_F(PaneTest, EventCaptionColourFollowsTheBitRules) {
    // 0x1008 and 0x1003 are the magenta and green cases with 0x1000 added, and that bit suppresses
    // the text whatever the lower bits say.
    struct Case {
        uint16_t event;
        QColor color;  // invalid: no text
    } cases[] = {
        {0x0000, QColor(255, 0, 0)},
        {0x0001, QColor(0, 0, 255)},
        {0x0002, QColor(255, 255, 0)},
        {0x0003, QColor(0, 255, 0)},
        {0x0005, QColor(0, 255, 255)},
        {0x0008, QColor(255, 0, 255)},
        {0x1008, QColor()},
        {0x1003, QColor()},
    };
    // Each case is searched for all six colours, so text in the wrong colour fails twice: the
    // expected one is missing and a stray one is found.
    const QColor all[] = {QColor(255, 0, 0), QColor(0, 0, 255),   QColor(255, 255, 0),
                          QColor(0, 255, 0), QColor(0, 255, 255), QColor(255, 0, 255)};
    auto pane = quietPane(RendererKind::Gdi, 352, 240);
    pane->setShowEvent(true);
    const QRect box(176, 4, 172, 20);  // right half, top line
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        ASSERT_EQ(showFrame(*pane, kDark, 0, c.event), FrameOutcome::kPresented);
        const QImage shot = grabOf(*pane);
        for (const QColor& other : all) {
            const int n = countNear(shot, box, other);
            if (c.color.isValid() && other == c.color)
                EXPECT_GE(n, 20) << "caption colour " << other.name().toStdString();
            else
                EXPECT_EQ(n, 0) << "stray colour " << other.name().toStdString();
        }
        if (!c.color.isValid()) {
            // All 172 * 20 = 3440 pixels must be the picture's grey, which also rules out text in
            // a colour that is not in the list.
            EXPECT_EQ(countNear(shot, box, kDarkGrey, 12), box.width() * 20);
        }
    }
}

TEST_F(PaneTest, CaptionSwitchesShowTextInTheirBoxes) {
    auto pane = quietPane(RendererKind::Gdi, 352, 240);
    ASSERT_EQ(showFrame(*pane, kDark, 0), FrameOutcome::kPresented);
    // Text lines are 20 pixels high: the name on the top line, the audio mark on the second in the
    // right half, date-time and status both on the bottom line. statusBox lies inside timeBox, so
    // those two are tested one at a time.
    const QRect timeBox(4, 220, 344, 20), audioBox(176, 20, 172, 20), nameBox(4, 4, 344, 20),
        statusBox(222, 220, 120, 20);
    // With the captions off the boxes hold no white, so white found later comes from the captions.
    QImage shot = grabOf(*pane);
    EXPECT_EQ(countNear(shot, timeBox, Qt::white), 0);
    EXPECT_EQ(countNear(shot, audioBox, Qt::white), 0);

    pane->setShowDateTime(true);
    pane->setAudioMark(true);
    pane->setCameraName("Lobby");
    pane->setCameraNameColor(QColor(255, 255, 0));
    shot = grabOf(*pane);
    // "2009-05-01 17:39:47" in local time: a long white line at the bottom.
    EXPECT_GE(columnsWith(shot, timeBox, Qt::white), 100);
    EXPECT_GE(countNear(shot, audioBox, Qt::white), 10);
    EXPECT_GE(countNear(shot, nameBox, QColor(255, 255, 0)), 20);

    // The status caption sits at the bottom right, over the date-time box.
    pane->setShowDateTime(false);
    pane->setStatusCaption("PLAY");
    shot = grabOf(*pane);
    EXPECT_GE(countNear(shot, statusBox, Qt::white), 20);
    // The left part of the bottom line is free again, which shows that the date-time went and that
    // the status keeps to the right.
    EXPECT_EQ(countNear(shot, QRect(4, 220, 200, 20), Qt::white), 0);

    // Without a picture only the camera name is drawn.
    pane->reset();
    // reset empties the captions, so they are set again here. What keeps status and audio mark
    // away is then the missing picture, not the reset.
    pane->setCameraName("Lobby");
    pane->setStatusCaption("PLAY");
    pane->setAudioMark(true);
    shot = grabOf(*pane);
    EXPECT_GE(countNear(shot, nameBox, QColor(255, 255, 0)), 20);  // the colour stays
    EXPECT_EQ(countNear(shot, statusBox, Qt::white), 0);
    EXPECT_EQ(countNear(shot, audioBox, Qt::white), 0);
}

TEST_F(PaneTest, CameraNameShowsItsAmpersand) {
    auto pane = quietPane(RendererKind::Gdi, 352, 240);
    const QRect nameBox(4, 4, 344, 20);
    pane->setCameraName("AB");
    // The width of "AB" is the measure. If the ampersand were taken as a mnemonic mark, "A&B"
    // would light about the same columns.
    const int plain = columnsWith(grabOf(*pane), nameBox, Qt::white);
    pane->setCameraName("A&B");
    const int withAmpersand = columnsWith(grabOf(*pane), nameBox, Qt::white);
    EXPECT_GT(plain, 10);
    EXPECT_GE(withAmpersand, plain + 8);  // one more glyph, not a mnemonic underline
}

TEST_F(PaneTest, DisabledPaneKeepsNoNewFramesAndSaysSo) {
    auto pane = quietPane(RendererKind::Gdi, 352, 240);
    pane->setCameraName("Gate");
    const auto& frames = stream("testsrc");
    // The first frame carries event 1 and the later ones event 2, so frameInfo tells whose header
    // the pane kept.
    ASSERT_EQ(putFrame(*pane, frames[0], 0x0001), FrameOutcome::kPresented);
    const QImage before = display_test::pictureOf(*pane);
    const QImage shown = grabOf(*pane);

    pane->setCameraDisabled(true);
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_EQ(putFrame(*pane, frames[i], 0x0002), FrameOutcome::kNotShown);
    // Neither the picture memory nor the frame's data may change while the pane is disabled; a
    // refusal that still decoded into the memory would fail here.
    EXPECT_EQ(display_test::pictureOf(*pane), before);
    EXPECT_EQ(pane->frameInfo().event, 0x0001);

    // "DISABLE" in white across the middle; the name is not drawn.
    const QImage shot = grabOf(*pane);
    const QRect band(0, 110, 352, 20);
    // Counts pixels that are white now and differ from the grab taken before, so white belonging
    // to the test picture itself is left out.
    int whiteAdded = 0;
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = 0; x < 352; ++x)
            whiteAdded += shot.pixel(x, y) != shown.pixel(x, y) &&
                          countNear(shot, QRect(x, y, 1, 1), Qt::white, 30);
    EXPECT_GE(whiteAdded, 40);
    EXPECT_NE(shot.copy(0, 0, 352, 30), shown.copy(0, 0, 352, 30));  // the name went

    pane->setCameraDisabled(false);
    EXPECT_EQ(putFrame(*pane, frames[1], 0x0002), FrameOutcome::kPresented);
    EXPECT_EQ(pane->frameInfo().event, 0x0002);
}

TEST_F(PaneTest, HiddenPaneShowsTheBackgroundWithHiddenNeverTheVideo) {
    auto pane = quietPane(RendererKind::Gdi, 352, 240);
    pane->setShowEvent(true);
    pane->setShowDateTime(true);
    pane->setCameraName("Vault");
    ASSERT_EQ(showFrame(*pane, "testsrc", 0), FrameOutcome::kPresented);
    pane->setCameraHidden(true);
    EXPECT_EQ(showFrame(*pane, "testsrc", 1), FrameOutcome::kNotShown);

    const QImage shot = grabOf(*pane);
    const QRect band(0, 105, 352, 30);  // "HIDDEN", centred
    EXPECT_GE(countNear(shot, band, Qt::white, 30), 40);
    // Everything else is background: no picture, no name, no event, no time.
    int notBlack = 0;
    // Exact black is demanded outside the band, with no tolerance, so that even a faint remainder
    // of the video would be found.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 352; ++x)
            if (!band.contains(x, y)) notBlack += shot.pixel(x, y) != qRgb(0, 0, 0);
    EXPECT_EQ(notBlack, 0);

    veyra_test::TempDir dir;
    // The picture must not get out through a snapshot either, although a frame was presented
    // before the camera was hidden.
    EXPECT_FALSE(pane->savePicture(dir.file("hidden.bmp")));

    pane->setCameraHidden(false);
    ASSERT_EQ(showFrame(*pane, "testsrc", 2), FrameOutcome::kPresented);
    // The rows compared are 40 to 199, clear of the captions at the top and bottom. The memory
    // holds 704 x 480, twice the pane's size each way, so the reference is scaled down first.
    EXPECT_GT(display_test::psnr(
                  grabOf(*pane).copy(0, 40, 352, 160),
                  display_test::smoothScaled(display_test::pictureOf(*pane), QSize(352, 240))
                      .copy(0, 40, 352, 160)),
              20);
}

// A camera whose recorder is away: its last picture dimmed, the notice over
// it, the accessible name saying the same; once back, the notice waits for a
// newer picture than the old one.
TEST_F(PaneTest, ConnectionNoticeDimsTheLastPictureUntilANewOneComes) {
    auto pane = quietPane(RendererKind::Gdi, 352, 240);
    pane->setCameraName("Gate");
    // This takes the name out of the painting only; the accessible name still has to carry it.
    pane->setShowCameraName(false);
    ASSERT_EQ(showFrame(*pane, "testsrc", 0), FrameOutcome::kPresented);
    const QImage live = grabOf(*pane);

    pane->setConnectionNotice({"Connection lost 12:03:44", "Reconnecting in 4 s"});
    EXPECT_EQ(pane->accessibleName(),
              QStringLiteral("Pane 1 Gate, Connection lost 12:03:44, Reconnecting in 4 s"));
    const QImage down = grabOf(*pane);
    // Away from the text the picture is the same picture, darker.
    const QRect corner(10, 10, 60, 40);
    int darker = 0, total = 0;
    for (int y = corner.top(); y <= corner.bottom(); ++y)
        for (int x = corner.left(); x <= corner.right(); ++x) {
            ++total;
            // A pixel counts as darker below 60 % of its live grey plus 2: a live 200 must fall
            // below 122. The 2 lets a black pixel, which cannot get darker, count as well.
            darker += qGray(down.pixel(x, y)) < qGray(live.pixel(x, y)) * 0.6 + 2;
        }
    EXPECT_GT(darker, total * 9 / 10);
    // Two white lines in the middle.
    EXPECT_EQ(rowRuns(down.copy(0, 90, 352, 70), Qt::white).size(), 2u);

    // Back: the notice stays over the old picture, and goes with a new one.
    pane->holdConnectionNoticeUntilNewPicture();
    // This paint brings no new frame, and the notice must outlast it: a repaint of the old picture
    // is not a new picture.
    grabOf(*pane);
    EXPECT_TRUE(pane->connectionNotice().active());
    ASSERT_EQ(showFrame(*pane, "testsrc", 1), FrameOutcome::kPresented);
    grabOf(*pane);
    EXPECT_FALSE(pane->connectionNotice().active());
    EXPECT_EQ(pane->accessibleName(), QStringLiteral("Pane 1 Gate"));

    // A camera taken out of the pane takes its notice along.
    pane->setConnectionNotice({"Not connected", "Connecting..."});
    pane->reset();
    EXPECT_FALSE(pane->connectionNotice().active());

    // In a pane of an 8 x 8 wall the words stay whole: nothing white at
    // its left and right edges, all of it drawn.
    auto small = quietPane(RendererKind::Gdi, 130, 70);
    small->setConnectionNotice({"Connection lost 12:03:44", "Reconnecting in 4 s"});
    const QImage narrow = grabOf(*small);
    EXPECT_EQ(countNear(narrow, QRect(0, 0, 3, 70), Qt::white, 40), 0);
    EXPECT_EQ(countNear(narrow, QRect(127, 0, 3, 70), Qt::white, 40), 0);
    // Finds the first and last column with white in the middle rows. Together with the empty edges
    // this shows that the text was neither cut off nor shrunk to a fraction of the 130 pixels.
    int first = -1, last = -1;
    for (int x = 0; x < 130; ++x)
        if (countNear(narrow, QRect(x, 20, 1, 40), Qt::white, 40) > 0) {
            if (first < 0) first = x;
            last = x;
        }
    EXPECT_GE(last - first, 100) << "the widest line spans the pane";
}

TEST_F(PaneTest, StatusLinesAreCentredOneBelowTheOther) {
    auto pane = quietPane(RendererKind::Gdi, 352, 240);
    const QColor yellow(255, 255, 0);
    pane->setCameraNameColor(yellow);
    // A narrow and a wide text, so that the width of the line left over later tells which of the
    // two was removed. Status lines take the camera name's colour and need no picture.
    pane->setStatusLine("x", true);
    pane->setStatusLine("WWWWW", true);
    auto runs = rowRuns(grabOf(*pane), yellow);
    ASSERT_EQ(runs.size(), 2u);
    // The first line is centred vertically; the second follows it.
    EXPECT_NEAR((runs[0].first + runs[0].second) / 2.0, 120, 8);
    EXPECT_GT(runs[1].first, runs[0].second);
    // Starting less than 30 rows apart, the lines follow each other directly.
    EXPECT_LT(runs[1].first - runs[0].first, 30);

    // A line is removed by its text, not by its position.
    pane->setStatusLine("x", false);
    const QImage shot = grabOf(*pane);
    runs = rowRuns(shot, yellow);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NEAR((runs[0].first + runs[0].second) / 2.0, 120, 8);
    // The narrow "x" could not cover 50 columns, so the line in the middle must be the wide one.
    EXPECT_GE(columnsWith(shot, QRect(0, 100, 352, 40), yellow), 50);  // the wide line moved up
    EXPECT_EQ(pane->statusLines(), QStringList{"WWWWW"});
}

TEST_F(PaneTest, SnapshotIsTheDecodedPictureBehindA58ByteHeader) {
    // The picture memory has 24 bits a pixel under Gdi and 32 under DirectDraw, and the snapshot
    // keeps that depth, so both layouts are checked.
    for (RendererKind kind : {RendererKind::Gdi, RendererKind::DirectDraw}) {
        SCOPED_TRACE(kind == RendererKind::Gdi ? "GDI" : "DirectDraw");
        CPane pane(2, kind);
        veyra_test::TempDir dir;
        EXPECT_FALSE(pane.savePicture(dir.file("none.bmp")));  // no picture memory yet
        ASSERT_EQ(showFrame(pane, "testsrc", 3), FrameOutcome::kPresented);
        // An empty path is refused even though there is a picture now.
        EXPECT_FALSE(pane.savePicture(""));

        const int bpp = kind == RendererKind::Gdi ? 24 : 32;
        const std::string path = dir.file("snap.bmp");
        ASSERT_TRUE(pane.savePicture(path));
        const std::string file = veyra_test::readFile(path);
        // The size is that of the decoded picture, not of the widget, which is not resized here. A
        // row of 704 * 3 = 2112 bytes is a multiple of four already, so the file needs no row
        // padding: 1013760 bytes of pixels at 24 bits.
        const size_t pixels = size_t(704) * 480 * size_t(bpp / 8);
        ASSERT_EQ(file.size(), pixels + 58);
        EXPECT_EQ(file.substr(0, 2), "BM");
        // Byte 10 of a bitmap file starts the offset of the pixel data and byte 28 the bits per
        // pixel. The offset has to match the longer header, or other programs would show the
        // picture shifted.
        EXPECT_EQ(uint8_t(file[10]), 58);
        EXPECT_EQ(uint8_t(file[28]), bpp);

        // Rows bottom-up, each exactly the picture memory's row.
        Zu::ScopedLock<std::mutex> guard(pane.framePath().lock());
        // The picture memory is compared while the frame path's lock is held.
        const media::PanePicture& pic = pane.framePath().picture();
        ASSERT_EQ(pic.bitsPerPixel(), bpp);
        const size_t row = size_t(pic.pitch());
        // At 24 bits, picture row 479 stands at byte 58 and row 0 at 58 + 479 * 2112 = 1011706.
        for (int y = 0; y < 480; ++y)
            ASSERT_EQ(std::memcmp(file.data() + 58 + size_t(479 - y) * row,
                                  pic.data() + size_t(y) * row, row),
                      0)
                << "row " << y;
    }
}

TEST_F(PaneTest, ResetClearsThePictureAndStateButKeepsTheBinding) {
    auto pane = quietPane(RendererKind::DirectDraw, 352, 240);
    ASSERT_EQ(showFrame(*pane, "testsrc", 0, 0x0003, 5), FrameOutcome::kPresented);
    pane->setCameraName("Yard");
    pane->setStatusCaption("PLAY");
    pane->setStatusLine("Connecting", true);
    pane->setAudioMark(true);
    pane->setCameraDisabled(true);
    // Assignment and binding say which camera belongs here, and reset leaves them alone. What was
    // set above them describes what is being shown, and it goes.
    pane->setCameraAssigned(true);
    pane->setBinding(PaneBinding{7, 3});

    pane->reset();
    EXPECT_FALSE(pane->hasPicture());
    EXPECT_TRUE(pane->cameraName().isEmpty());
    EXPECT_TRUE(pane->statusLines().isEmpty());
    EXPECT_FALSE(pane->audioMark());
    // If the disabled state stayed, the pane would refuse the frame at the end of this test.
    EXPECT_FALSE(pane->cameraDisabled());
    const media::FrameInfo info = pane->frameInfo();
    EXPECT_EQ(info.channel, -1);
    EXPECT_EQ(info.event, 0);
    EXPECT_EQ(info.width, 704);  // the size stays
    EXPECT_EQ(pane->framePath().coding(), 0);
    EXPECT_TRUE(pane->cameraAssigned());
    EXPECT_EQ(pane->binding(), (PaneBinding{7, 3}));
    // All 84480 pixels must be plain black: the old picture is gone from the screen, not just from
    // the state.
    EXPECT_EQ(countNear(grabOf(*pane), QRect(0, 0, 352, 240), Qt::black, 0), 352 * 240);
    // Frames are taken again after a reset.
    EXPECT_EQ(showFrame(*pane, "testsrc", 0), FrameOutcome::kPresented);
}

TEST_F(PaneTest, BothRenderersDrawThePictureWhereTheScreenModePutsIt) {
    for (RendererKind kind : {RendererKind::Gdi, RendererKind::DirectDraw}) {
        SCOPED_TRACE(kind == RendererKind::Gdi ? "GDI" : "DirectDraw");
        auto pane = quietPane(kind, 704, 480);
        ASSERT_EQ(showFrame(*pane, "testsrc", 1), FrameOutcome::kPresented);
        // The reference is read from the pane's own picture memory, so decoding losses do not
        // count against the drawing.
        const QImage picture = display_test::pictureOf(*pane);
        ASSERT_EQ(picture.size(), QSize(704, 480));

        // Same size: the picture as it is.
        EXPECT_GE(display_test::psnr(grabOf(*pane), picture), 45);
        // Shrunk and grown: close to a smooth scale of the picture.
        for (QSize size : {QSize(352, 240), QSize(900, 640)}) {
            // No new frame is given after the resize; the pane must draw the stored picture again
            // at the new size.
            pane->resize(size);
            EXPECT_GE(display_test::psnr(grabOf(*pane), display_test::smoothScaled(picture, size)),
                      22)
                << size.width();
        }
        // Original size in a larger pane: centred on the background.
        pane->resize(800, 600);
        // At original size 704 x 480 leaves (800 - 704) / 2 = 48 columns on each side and (600 -
        // 480) / 2 = 60 rows above and below, the offsets used in the checks that follow.
        pane->setScreenMode(3);
        const QImage shot = grabOf(*pane);
        EXPECT_GE(display_test::psnr(shot.copy(48, 60, 704, 480), picture), 45);
        EXPECT_EQ(countNear(shot, QRect(0, 0, 800, 60), Qt::black, 0), 800 * 60);
        EXPECT_EQ(countNear(shot, QRect(0, 60, 48, 480), Qt::black, 0), 48 * 480);
        pane->setScreenMode(9);  // ignored
        // A mode out of range leaves the last one in force rather than falling back to a default.
        EXPECT_EQ(pane->screenMode(), 3);
    }
}

TEST_F(PaneTest, WheelZoomsAboutThePointerAndDragPans) {
    for (RendererKind kind : {RendererKind::Gdi, RendererKind::DirectDraw}) {
        SCOPED_TRACE(kind == RendererKind::Gdi ? "GDI" : "DirectDraw");
        auto pane = quietPane(kind, 704, 480);
        pane->setSelectable(true);
        QSignalSpy clicks(pane.get(), &CPane::clicked);
        QSignalSpy doubles(pane.get(), &CPane::doubleClicked);
        ASSERT_EQ(showFrame(*pane, "testsrc", 1), FrameOutcome::kPresented);
        const QImage picture = display_test::pictureOf(*pane);

        // Four notches in about the top left quarter's centre.
        QWheelEvent wheel(QPointF(176, 120), QPointF(176, 120), QPoint(), QPoint(0, 480),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(pane.get(), &wheel);
        const double f = pane->zoom().factor();
        // Qt reports 120 for a wheel notch, so 480 is four notches. Each multiplies the zoom by
        // 1.25, about 2.44 in all.
        EXPECT_NEAR(f, 1.25 * 1.25 * 1.25 * 1.25, 1e-9);
        // source gives the part of the picture that fills the pane. Here it is about 288 x 197
        // pixels, starting near x = 176 - 176 / 2.44 = 104 and y = 120 - 120 / 2.44 = 71.
        const auto src = pane->zoom().source(704, 480);
        const QImage expected = display_test::smoothScaled(
            picture.copy(src.x, src.y, src.width, src.height), QSize(704, 480));
        EXPECT_GE(display_test::psnr(grabOf(*pane), expected), 22);
        // The point under the pointer stayed: (176, 120) of the picture.
        EXPECT_NEAR(src.x + 176.0 / f, 176, 1);
        // One pixel of tolerance leaves room for the source rectangle lying on whole pixels.
        EXPECT_NEAR(src.y + 120.0 / f, 120, 1);

        // A drag pans and is not a click.
        auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held,
                         Qt::KeyboardModifiers mods = Qt::NoModifier) {
            // The event is delivered at once and needs no event loop. The left button is its cause
            // each time, while held lists the buttons that are down, none on a release.
            QMouseEvent e(type, at, pane->mapToGlobal(at), Qt::LeftButton, held, mods);
            QApplication::sendEvent(pane.get(), &e);
        };
        mouse(QEvent::MouseButtonPress, {300, 300}, Qt::LeftButton);
        mouse(QEvent::MouseMove, {340, 300}, Qt::LeftButton);
        mouse(QEvent::MouseMove, {400, 300}, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, {400, 300}, Qt::NoButton);
        // Pulling the picture to the right uncovers what lies further left, so the source's x gets
        // smaller.
        EXPECT_LT(pane->zoom().source(704, 480).x, src.x);
        // The release after a drag must neither report a click nor select the pane.
        EXPECT_EQ(clicks.count(), 0);
        EXPECT_FALSE(pane->isSelected());

        // A click selects; a plain double-click is reported; Ctrl+double-click
        // resets the zoom instead.
        mouse(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, {10, 10}, Qt::NoButton);
        EXPECT_TRUE(pane->isSelected());
        ASSERT_EQ(clicks.count(), 1);
        // The signal carries the pane's index, 0 here.
        EXPECT_EQ(clicks[0][0].toInt(), 0);
        mouse(QEvent::MouseButtonDblClick, {10, 10}, Qt::LeftButton);
        EXPECT_EQ(doubles.count(), 1);
        // A plain double-click leaves the zoom as it was.
        EXPECT_TRUE(pane->zoom().zoomed());
        mouse(QEvent::MouseButtonDblClick, {10, 10}, Qt::LeftButton, Qt::ControlModifier);
        // The count stays at 1: the double-click with Ctrl is used up by the zoom and not reported
        // as well.
        EXPECT_EQ(doubles.count(), 1);
        EXPECT_FALSE(pane->zoom().zoomed());
    }
}

TEST_F(PaneTest, AccessibleNameFocusAndContextMenu) {
    CPane pane(2, RendererKind::Gdi);
    // Users see panes counted from 1, while the code and the signals count from 0.
    EXPECT_EQ(pane.accessibleName(), "Pane 3");
    pane.setCameraName("Lobby");
    EXPECT_EQ(pane.accessibleName(), "Pane 3 Lobby");
    pane.reset();
    EXPECT_EQ(pane.accessibleName(), "Pane 3");
    EXPECT_TRUE(pane.focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(pane.focusPolicy() & Qt::ClickFocus);

    QSignalSpy menus(&pane, &CPane::contextMenuRequested);
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 6), QPoint(105, 206));
    QApplication::sendEvent(&pane, &e);
    ASSERT_EQ(menus.count(), 1);
    EXPECT_EQ(menus[0][0].toInt(), 2);
    // The signal passes on the global position, ready for placing a menu, and not the (5, 6)
    // within the pane.
    EXPECT_EQ(menus[0][1].toPoint(), QPoint(105, 206));
}

// Counts the queued calls that reach an object.
class MetaCallCounter : public QObject {
  public:
    // A plain int is enough, since an event filter runs in the thread of the object it watches and
    // that is the thread reading the count.
    int calls = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MetaCall) ++calls;
        // Returning false lets the event go on to the pane, so counting does not swallow the
        // repaint.
        return false;
    }
};

TEST_F(PaneTest, RepaintRequestsFromWorkersAreCoalescedAndPaintedOnTheUiThread) {
    auto pane = quietPane(RendererKind::Gdi, 160, 120);
    pane->show();
    // The first paint has to be over before counting begins, or the one caused by show would mix
    // with those asked for below.
    ASSERT_TRUE(display_test::waitUntil([&] { return pane->paintStats().paints > 0; }));
    MetaCallCounter counter;
    pane->installEventFilter(&counter);
    const uint64_t before = pane->paintStats().paints;

    // The user-interface thread runs no events while a worker asks 10000 times.
    std::thread worker([&] {
        media::FrameInfo info;
        for (int i = 0; i < 10000; ++i)
            pane->pictureReady(0, info);
    });
    // Joining blocks this thread, so no queued call is handled until all 10000 requests are made.
    // They have to collapse into the single call and single paint expected below.
    worker.join();
    ASSERT_TRUE(display_test::waitUntil([&] { return pane->paintStats().paints > before; }));
    // The condition is never met, so this just runs the event loop for 100 ms and gives a surplus
    // repaint time to show itself.
    display_test::waitUntil([] { return false; }, 100);
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(pane->paintStats().paints, before + 1);

    // Once that repaint ran, the next request schedules another.
    pane->requestRepaint();
    ASSERT_TRUE(display_test::waitUntil([&] { return pane->paintStats().paints > before + 1; }));
    // Had the pending mark not been cleared by the first repaint, this request would be dropped
    // and the picture would stand still.
    EXPECT_EQ(counter.calls, 2);

    // Real frames decoded on a worker while the user-interface thread runs:
    // the last one is painted, and nothing is painted off that thread.
    std::atomic<bool> done{false};
    // Written on the decoder's thread and read on this one, hence atomic.
    std::atomic<int> presented{0};
    std::thread decoder([&] {
        for (int round = 0; round < 3; ++round)
            for (const auto& au : stream("testsrc"))
                presented += putFrame(*pane, au) == FrameOutcome::kPresented;
        done = true;
    });
    // Waiting comes before joining so that the event loop runs and paints can fall between the
    // frames; joining at once would hold them all back until the end.
    ASSERT_TRUE(display_test::waitUntil([&] { return done.load(); }, 60000));
    decoder.join();
    display_test::waitUntil([] { return false; }, 200);
    // Three rounds of the stream's six frames, none refused.
    EXPECT_EQ(presented.load(), 18);
    EXPECT_GT(pane->paintStats().paints, before + 2);
    // Two paints came before the frames, and each frame may add one at most. Fewer is fine,
    // because requests made while one is pending are merged.
    EXPECT_LE(pane->paintStats().paints, before + 2 + 18);
    EXPECT_EQ(pane->paintStats().paintsOffUiThread, 0u);
    // counter is declared after the pane and so is destroyed first; the pane must not keep it as a
    // filter.
    pane->removeEventFilter(&counter);
}

}  // namespace

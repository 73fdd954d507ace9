// Search and playback in the main window against the recorder simulator: the
// Search command and its refusals, the search pane's calendar and time bar
// filled from the archive, the played pictures checked by the time stamp each
// carries, recording a played pane, closing the view and disconnecting.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <vector>

#include "SimulatorProcess.h"
#include "StampReader.h"
#include "display/CPane.h"
#include "display/CPaneMgr.h"
#include "display/CVeyraPane.h"
#include "foundation/PasswordCipher.h"
#include "playback/CDvrCalendar.h"
#include "playback/CDvrClock.h"
#include "playback/CDvrMap.h"
#include "playback/CHoverButton.h"
#include "playback/CSearchPane.h"
#include "playback/ThumbnailPopup.h"
#include "shell/AppSettings.h"
#include "shell/CMainFrame.h"
#include "shell/CServerListPane.h"
#include "model/DockIds.h"
#include "shell/ServerCommands.h"
#include "support/RiffWalker.h"
#include "support/qt/QtTestSupport.h"
#include "support/ArchiveScenario.h"

namespace {

using namespace std::chrono_literals;
using veyra_qt_test::waitUntil;

// Cameras 1 and 2 recorded on 2025-03-10 (see testsupport::twoCameraDay).
const std::string kScenario = testsupport::twoCameraDay();

std::string serverSection(const std::string& name, int port, const std::string& user = "Admin",
                          const std::string& password = "00000000") {
    std::string hex;
    Zu::PasswordCipher::encode(password, &hex);
    // The section ends with a line break, so tests can join several into one list. Automatic
    // connection is off, which leaves each test to decide when its servers connect.
    return "[" + name + "]\nip = 127.0.0.1\nport = " + std::to_string(port) +
           "\nusername = " + user + "\npassword = " + hex + "\nauto_connect = No\n";
}

uint32_t at(int hour, int minute, int second) {
    // The date is fixed to the recorded day of the scenario, so tests name only the time. The
    // result has the width of the seconds in frame headers and can be compared with them directly.
    Zu::DateTime t;
    t.setCalendar(2025, 3, 10, hour, minute, second, 0, false);
    return uint32_t(t.seconds());
}

// What a pane was given, and what its decoded picture shows.
struct Shown {
    // pane, seconds, frame and key come from the frame's header. The stamp fields come from the
    // decoded pixels, so comparing the two shows whether the right picture reached the pane.
    int pane = 0;
    uint32_t seconds = 0;
    int frame = 0;
    bool key = false;
    bool presented = false;
    bool stamped = false;
    uint32_t stampSeconds = 0;
    // No header index is negative, so a stamp that was not read cannot pass for frame 0.
    int stampFrame = -1;
};

std::vector<Shown> ofPane(const std::vector<Shown>& shown, int pane) {
    std::vector<Shown> out;
    for (const Shown& s : shown)
        if (s.pane == pane) out.push_back(s);
    return out;
}

// Every played frame of the pane decoded to the picture its header names.
void expectStampsMatch(const std::vector<Shown>& shown, int pane) {
    // An empty list passes without a check, so callers first wait until the pane has been given
    // frames. A failed ASSERT leaves only this helper; the calling test goes on.
    for (const Shown& s : ofPane(shown, pane)) {
        ASSERT_TRUE(s.presented) << "second " << s.seconds << " frame " << s.frame;
        ASSERT_TRUE(s.stamped);
        EXPECT_EQ(s.stampSeconds, s.seconds) << "frame " << s.frame;
        EXPECT_EQ(s.stampFrame, s.frame) << "second " << s.seconds;
    }
}

// Journal entries of the command connection from the client, of one type.
std::vector<e2e::JournalEntry> requests(const e2e::SimulatorProcess& sim, int type) {
    // The journal is read from the simulator afresh on each call, so tests can poll this function
    // until a request has arrived.
    std::vector<e2e::JournalEntry> out;
    for (const e2e::JournalEntry& e : sim.journal("command", "in"))
        if (e.type == type) out.push_back(e);
    return out;
}

class SearchWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The observer belongs to the class, not to one view, so it is set before any window
        // exists and sees the frames of every view. observe() picks out the watched one.
        CVeyraPane::setFrameObserver(
            [this](int slot, int pane, const CDataHdr& header, media::FrameOutcome outcome) {
                observe(slot, pane, header, outcome);
            });
    }
    void TearDown() override {
        // The window goes first, while the observer and the fixture's members still exist. Left to
        // the destructor, it would outlive shown_ and its lock, which are declared after it. The
        // observer is cleared next because it holds this fixture's address.
        frame_.reset();
        CVeyraPane::setFrameObserver({});
    }

    void open(const std::string& serverList) {
        veyra_test::writeFile(folders_.dataFile("serverList.ini"), serverList);
        frame_ = std::make_unique<CMainFrame>(settings_, folders_.data());
        frame_->resize(1400, 900);
        frame_->show();
        list_ = static_cast<CServerListPane*>(frame_->dockContent(DockIds::kServer));
        ASSERT_NE(list_, nullptr);
    }
    ConnectionController& controller() { return frame_->controller(); }
    int idOf(const std::string& name) { return controller().entryByName(name)->id(); }
    bool connectEntry(const std::string& name) {
        const int id = idOf(name);
        controller().connectEntry(id);
        return waitUntil(
            [&] {
                model::ServerEntry* e = controller().entry(id);
                QTreeWidgetItem* root = list_->rootOf(id);
                return root && e->isLoggedIn() && root->childCount() == 3 &&
                       root->child(0)->childCount() > 0;
            },
            20s);
    }
    // The Search command on the entry; its search view, or null.
    CVeyraPane* search(const std::string& name) {
        const int id = idOf(name);
        list_->selectEntry(id);
        QAction* action = frame_->serverCommands().searchAction();
        EXPECT_TRUE(action->isEnabled());
        action->trigger();
        return searchViewOf(id);
    }
    CVeyraPane* searchViewOf(int id) {
        for (CVeyraPane* v : frame_->viewTable().views())
            if (v->isSearchView() && v->searchEntryId() == id) return v;
        return nullptr;
    }
    CSearchPane* pane() { return static_cast<CSearchPane*>(frame_->dockContent(DockIds::kSearch)); }
    QString dockTitle() { return frame_->dock(DockIds::kSearch)->windowTitle(); }

    // The pane goes to 2025-03 (year, then month), day 10 is clicked and its
    // minute maps arrive.
    void showArchiveDay() {
        CSearchPane* p = pane();
        p->yearBox()->setValue(2025);
        // Qt does not emit activated when code changes the index, only when the user picks an
        // item, so the signal is sent by hand below. Index 2 is March.
        p->monthBox()->setCurrentIndex(2);
        emit p->monthBox()->activated(2);
        // The mark appears only when the month reply has arrived. Clicking earlier would do
        // nothing, since a day without a mark is not accepted.
        ASSERT_TRUE(waitUntil([&] { return p->calendar()->model().marked(10); }));
        int row = 0, column = 0;
        ASSERT_TRUE(p->calendar()->model().cellOf(10, &row, &column));
        CDvrCalendar* c = p->calendar();
        // The calendar has seven columns and seven rows, with weekday names on top; adding 1 to
        // the row skips them. A fourteenth of the size is half a cell, which puts the click in its
        // centre. In March 2025 day 10 is at row 2, column 1.
        const QPoint cell(column * (c->width() / 7) + c->width() / 14,
                          (row + 1) * (c->height() / 7) + c->height() / 14);
        QTest::mouseClick(c, Qt::LeftButton, {}, cell);
        // Row 1 is camera 2, whose recording starts at 10:01 with type 2. Once this holds, its map
        // has been drawn and not merely asked for.
        ASSERT_TRUE(waitUntil([&] { return p->timeBar()->model().cell(1, 10, 1) == 2; }));
    }
    // Chooses hour:minute in the time bar: a double click opens the hour's
    // minutes, a click picks the minute.
    void chooseTime(int hour, int minute) {
        CDvrMap* bar = pane()->timeBar();
        // The division drops the remainder just as the column layout does. A bar 265 pixels wide
        // gives 10 pixels an hour, so hour 10 is clicked at 25 + 100 + 5 = 130.
        const int hourWidth = (bar->width() - 25) / 24;
        // The bar has five bands of equal height, the scale and four camera rows. Three tenths of
        // the height is the middle of the second band, camera 1's row.
        const int y = bar->height() * 3 / 10;
        QTest::mouseDClick(bar, Qt::LeftButton, {},
                           QPoint(25 + hour * hourWidth + hourWidth / 2, y));
        // The hour must contain a recording, or the double click is refused and the next click
        // would pick an hour instead of a minute.
        ASSERT_TRUE(bar->model().minuteView());
        // The same width is now shared by 60 columns instead of 24, so the column width has to be
        // worked out again.
        const int minuteWidth = (bar->width() - 25) / 60;
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          QPoint(25 + minute * minuteWidth + minuteWidth / 2, y));
    }
    void press(CSearchPane::Button b) { pane()->button(b)->click(); }

    void watch(CVeyraPane* view) {
        // The slot is stored before the pointer, and observe() reads them in the opposite order.
        // An observer that sees the new view therefore also sees its slot. Tests pass null before
        // a view goes away, because observe() follows the pointer.
        watchedSlot_ = view ? view->slot() : -1;
        watched_ = view;
    }
    void observe(int slot, int paneIndex, const CDataHdr& header, media::FrameOutcome outcome) {
        CVeyraPane* view = watched_.load();
        if (!view || slot != watchedSlot_.load()) return;
        Shown s;
        s.pane = paneIndex;
        s.seconds = header.timeSeconds();
        s.frame = header.frameIdx();
        s.key = header.isKeyFrame();
        // Only a presented frame has its picture read. For other outcomes the picture may still be
        // that of an earlier frame, so the stamp fields keep their defaults.
        s.presented = outcome == media::FrameOutcome::kPresented;
        if (s.presented) {
            media::PaneFramePath& path = view->pane(paneIndex)->framePath();
            // The lock keeps the pixels from changing while the stamp is read. It is released at
            // the end of this block, before shownLock_ is taken, so the two locks are not held
            // together here.
            std::lock_guard<std::mutex> g(path.lock());
            const media::PanePicture& p = path.picture();
            s.stamped = pbtest::readStamp(p.data(), p.width(), p.height(), p.pitch(),
                                          p.bitsPerPixel(), &s.stampSeconds, &s.stampFrame);
        }
        std::lock_guard<std::mutex> g(shownLock_);
        shown_.push_back(s);
    }
    std::vector<Shown> take() {
        std::lock_guard<std::mutex> g(shownLock_);
        // Handing over the list and emptying it happen under one lock, so no frame is lost or
        // returned twice between two calls. Tests also call this just to drop what they have seen
        // so far.
        return std::exchange(shown_, {});
    }
    size_t shownOf(int paneIndex) {
        std::lock_guard<std::mutex> g(shownLock_);
        // Every frame handed to the pane counts here, including those that were not presented;
        // expectStampsMatch() is what rejects the latter.
        size_t n = 0;
        for (const Shown& s : shown_)
            n += s.pane == paneIndex;
        return n;
    }
    bool waitShown(int paneIndex, size_t count) {
        // The count starts at the last take(), not at the start of the test. A test that wants
        // frames from after a change must call take() first.
        return waitUntil([&] { return shownOf(paneIndex) >= count; }, 90s);
    }

    veyra_qt_test::Folders folders_;
    veyra_qt_test::ScriptedPrompt prompt_;
    AppSettings settings_;
    // Declared after the folders and settings it is built on, so they outlive it.
    std::unique_ptr<CMainFrame> frame_;
    CServerListPane* list_ = nullptr;

    // The test sets these while frames may be arriving on another thread, so both are atomic.
    std::atomic<CVeyraPane*> watched_{nullptr};
    std::atomic<int> watchedSlot_{-1};
    std::mutex shownLock_;
    std::vector<Shown> shown_;  // guarded by shownLock_
};

TEST_F(SearchWindowTest, SearchOpensTheViewAndThePaneShowsTheArchivesDaysAndMinutes) {
    e2e::SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--model", "1", "--name", "Lobby"}, kScenario));
    open(serverSection("Lobby", sim.port()));
    ASSERT_TRUE(connectEntry("Lobby")) << sim.output();
    CVeyraPane* view = search("Lobby");
    ASSERT_NE(view, nullptr);

    // A 4-camera recorder's view: 2 x 2 panes, nothing larger on offer; each
    // pane a channel named after its camera.
    EXPECT_EQ(view->parentWidget()->windowTitle(), QStringLiteral("Lobby - Search"));
    EXPECT_EQ(view->paneMgr().layout(), 2);
    EXPECT_EQ(view->paneMgr().maximumGrid(), 2);
    EXPECT_EQ(view->pane(0)->cameraName(), QStringLiteral("CAM01"));
    EXPECT_EQ(view->pane(3)->cameraName(), QStringLiteral("CAM04"));
    EXPECT_EQ(frame_->viewTable().activeView, view->slot());
    // The pane drives it and the current month was asked for.
    ASSERT_NE(pane(), nullptr);
    EXPECT_TRUE(frame_->dock(DockIds::kSearch)->isVisible());
    EXPECT_EQ(dockTitle(), QStringLiteral("Search - Lobby"));
    EXPECT_FALSE(pane()->attached().empty());
    // The request travels to another process, so the journal may still be empty when the view is
    // already open.
    ASSERT_TRUE(waitUntil([&] { return !requests(sim, 41).empty(); }));
    const QDate today = QDate::currentDate();
    const std::vector<uint8_t> head = requests(sim, 41).front().head;
    // Bytes up to index 6 are read below, so a shorter head has to end the test here.
    ASSERT_GE(head.size(), 7u);
    // Year and month are two bytes each, high byte first: 2025 is 7 and 233, since 7 * 256 + 233 =
    // 2025.
    EXPECT_EQ(head[3] << 8 | head[4], today.year());
    EXPECT_EQ(head[5] << 8 | head[6], today.month());
    EXPECT_EQ(pane()->calendar()->model().month(), today.month());

    // The archive's month: day 10 alone is marked; its minutes fill the bar.
    showArchiveDay();
    const playback::CalendarModel& calendar = pane()->calendar()->model();
    for (int d = 1; d <= 31; ++d)
        EXPECT_EQ(calendar.marked(d), d == 10) << "day " << d;
    const playback::TimeBarModel& bar = pane()->timeBar()->model();
    EXPECT_EQ(bar.channelCount(), 4);
    EXPECT_EQ(bar.cell(0, 9, 59), -1);
    EXPECT_EQ(bar.cell(0, 10, 0), 1);
    EXPECT_EQ(bar.cell(0, 10, 4), 1);
    // The end of a recording is exclusive: 10:00 to 10:05 fills minutes 0 to 4 and leaves minute 5
    // empty. Camera 2, from 10:01, leaves minute 0 empty in the same way.
    EXPECT_EQ(bar.cell(0, 10, 5), -1);
    EXPECT_EQ(bar.cell(1, 10, 0), -1);
    EXPECT_EQ(bar.cell(1, 10, 2), 2);
    EXPECT_EQ(bar.cell(2, 10, 1), -1);
    EXPECT_EQ(bar.selectedHour(), 10) << "the first recorded hour";
    EXPECT_TRUE(
        waitUntil([&] { return pane()->selectionText() == QStringLiteral("2025-03-10 10:00"); }));

    // The minute map's colours as drawn: camera 1's hour 10 blue, camera 3's grey.
    const QImage image = pane()->timeBar()->grab().toImage();
    // One band of the five is the scale, so camera 1 is centred at rh + rh / 2 and camera 3 two
    // bands lower. The x position is one pixel inside the left edge of hour 10.
    const int cw = (image.width() - 25) / 24, rh = image.height() / 5;
    EXPECT_EQ(image.pixelColor(25 + 10 * cw + 1, rh + rh / 2), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(25 + 10 * cw + 1, 3 * rh + rh / 2), QColor(128, 128, 128));
    // Messages are collected by the scripted prompt, so an unexpected one shows up here with its
    // text.
    EXPECT_TRUE(prompt_.texts.isEmpty()) << prompt_.texts.join(QLatin1Char('|')).toStdString();
}

TEST_F(SearchWindowTest, PlaysForwardAndBackwardAtX1AndX4ShowingTheRightPicturesInOrder) {
    e2e::SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--model", "1", "--name", "Lobby"}, kScenario));
    open(serverSection("Lobby", sim.port()));
    ASSERT_TRUE(connectEntry("Lobby")) << sim.output();
    CVeyraPane* view = search("Lobby");
    ASSERT_NE(view, nullptr);
    watch(view);
    showArchiveDay();

    // ">" from 10:00: camera 1 from 10:00:00 on, every frame in order.
    press(CSearchPane::kPlayForward);
    ASSERT_TRUE(waitShown(0, 24)) << sim.output();
    std::vector<Shown> shown = take();
    expectStampsMatch(shown, 0);
    std::vector<Shown> cam = ofPane(shown, 0);
    EXPECT_EQ(cam[0].seconds, at(10, 0, 0));
    EXPECT_EQ(cam[0].frame, 0);
    for (size_t i = 1; i < cam.size(); ++i) {
        const bool next =
            cam[i].seconds == cam[i - 1].seconds && cam[i].frame == cam[i - 1].frame + 1;
        const bool nextSecond =
            cam[i].seconds == cam[i - 1].seconds + 1 && cam[i].frame == 0 && cam[i - 1].frame == 7;
        EXPECT_TRUE(next || nextSecond)
            << i << ": " << cam[i - 1].seconds << "." << cam[i - 1].frame << " then "
            << cam[i].seconds << "." << cam[i].frame;
    }
    // The status on the panes and in the search pane; the clock shows the
    // played time.
    ASSERT_TRUE(
        waitUntil([&] { return view->pane(0)->statusCaption() == QStringLiteral("> x1"); }));
    EXPECT_EQ(view->pane(3)->statusCaption(), QStringLiteral("> x1"));
    EXPECT_EQ(pane()->statusText(), QStringLiteral("> x1"));
    frame_->dock(DockIds::kClock)->show();
    auto* clock = static_cast<CDvrClock*>(frame_->dockContent(DockIds::kClock));
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->fill(), CDvrClock::dockFill());
    EXPECT_TRUE(waitUntil(
        [&] {
            return clock->accessibleDescription().startsWith(QStringLiteral("2025-03-10 / 10:0"));
        },
        5s))
        << clock->accessibleDescription().toStdString();

    // x4 forward: the first 8 / 3 = 2 frames of each GOP, no second left out.
    press(CSearchPane::kPlayForward);
    press(CSearchPane::kPlayForward);
    ASSERT_TRUE(waitUntil([&] { return pane()->statusText() == QStringLiteral("> x4"); }));
    take();
    ASSERT_TRUE(waitShown(0, 12));
    shown = take();
    expectStampsMatch(shown, 0);
    std::map<uint32_t, std::vector<int>> frames;
    for (const Shown& s : ofPane(shown, 0))
        frames[s.seconds].push_back(s.frame);
    frames.erase(frames.begin());           // the GOP playing when the speed changed
    frames.erase(std::prev(frames.end()));  // one still playing
    ASSERT_GE(frames.size(), 3u);
    uint32_t previous = frames.begin()->first - 1;
    for (const auto& [second, list] : frames) {
        EXPECT_EQ(list, (std::vector<int>{0, 1})) << second;
        EXPECT_EQ(second, previous + 1) << "no second left out";
        previous = second;
    }

    // Stop, choose 10:02, "<": key frames of the seconds before it, latest
    // first, both cameras in one time order.
    press(CSearchPane::kStop);
    ASSERT_TRUE(waitUntil([&] { return pane()->statusText() == QStringLiteral("S"); }));
    chooseTime(10, 2);
    ASSERT_EQ(pane()->selectionText(), QStringLiteral("2025-03-10 10:02"));
    take();
    press(CSearchPane::kPlayBackward);
    ASSERT_TRUE(waitShown(0, 6));
    shown = take();
    expectStampsMatch(shown, 0);
    expectStampsMatch(shown, 1);
    cam = ofPane(shown, 0);
    EXPECT_EQ(cam[0].seconds, at(10, 2, 0));
    for (size_t i = 0; i < cam.size(); ++i) {
        EXPECT_TRUE(cam[i].key);
        EXPECT_EQ(cam[i].frame, 0);
        if (i > 0) {
            EXPECT_EQ(cam[i].seconds, cam[i - 1].seconds - 1) << i;
        }
    }
    EXPECT_FALSE(ofPane(shown, 1).empty()) << "camera 2 recorded until 10:03";
    EXPECT_EQ(pane()->statusText(), QStringLiteral("< x1"));

    // Backward at x4: still key frames, latest first, every second.
    press(CSearchPane::kPlayBackward);
    press(CSearchPane::kPlayBackward);
    ASSERT_TRUE(waitUntil([&] { return pane()->statusText() == QStringLiteral("< x4"); }));
    take();
    ASSERT_TRUE(waitShown(0, 8));
    shown = take();
    expectStampsMatch(shown, 0);
    cam = ofPane(shown, 0);
    for (size_t i = 1; i < cam.size(); ++i)
        EXPECT_EQ(cam[i].seconds, cam[i - 1].seconds - 1) << i;

    // Pause holds the picture: nothing more is shown.
    press(CSearchPane::kPause);
    ASSERT_TRUE(waitUntil([&] { return pane()->statusText() == QStringLiteral("||"); }));
    veyra_qt_test::spin(300ms);
    take();
    veyra_qt_test::spin(700ms);
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(prompt_.texts.isEmpty()) << prompt_.texts.join(QLatin1Char('|')).toStdString();
}

TEST_F(SearchWindowTest, APlayedPaneIsRecordedAtTheRateItsFramesCarry) {
    e2e::SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--model", "1", "--name", "Lobby"}, kScenario));
    open(serverSection("Lobby", sim.port()));
    ASSERT_TRUE(connectEntry("Lobby")) << sim.output();
    CVeyraPane* view = search("Lobby");
    ASSERT_NE(view, nullptr);
    watch(view);
    showArchiveDay();
    press(CSearchPane::kPlayForward);
    ASSERT_TRUE(waitShown(0, 4)) << sim.output();

    view->selectPane(0);
    view->toggleRecording();
    // A notice, not a box to close.
    ASSERT_TRUE(frame_->statusText().startsWith(QStringLiteral("AVI Start '")))
        << frame_->statusText().toStdString() << prompt_.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(view->recordingPane(), 0);
    take();
    ASSERT_TRUE(waitShown(0, 16));
    view->toggleRecording();
    ASSERT_TRUE(frame_->statusText().startsWith(QStringLiteral("AVI Stop '")));
    EXPECT_TRUE(prompt_.texts.isEmpty()) << prompt_.texts.join(QLatin1Char('|')).toStdString();

    // Named after the server and the played picture's time, at 7.5 frames
    // per second (the frames' rate code 2).
    const QStringList files = QDir(QString::fromStdString(folders_.data()))
                                  .entryList({QStringLiteral("Lobby_CH-1_2025-03-10 10.0*.avi")});
    ASSERT_EQ(files.size(), 1)
        << QDir(QString::fromStdString(folders_.data())).entryList().join(' ').toStdString();
    const veyra_test::AviFileInfo avi =
        veyra_test::walkAvi(folders_.dataFile(files.front().toStdString()));
    ASSERT_TRUE(avi.ok()) << avi.errorText();
    ASSERT_FALSE(avi.streams.empty());
    EXPECT_EQ(avi.streams[0].type, "vids");
    EXPECT_DOUBLE_EQ(double(avi.streams[0].rate) / avi.streams[0].scale, 7.5);
    EXPECT_GE(avi.totalFrames, 8u);
}

TEST_F(SearchWindowTest, SoundFollowsForwardPlayAtX1) {
    e2e::SimulatorProcess sim;
    // Model 4: every played camera has sound while playback runs forward.
    ASSERT_TRUE(sim.start({"--model", "4", "--name", "Lobby"}, kScenario));
    open(serverSection("Lobby", sim.port()));
    ASSERT_TRUE(connectEntry("Lobby")) << sim.output();
    CVeyraPane* view = search("Lobby");
    ASSERT_NE(view, nullptr);
    watch(view);
    showArchiveDay();
    view->selectPane(0);
    // The call is made too early on purpose: with nothing playing, the view must not take a sound
    // pane.
    view->audioOn();
    EXPECT_EQ(view->audioPane(), -1) << "no sound before playback runs forward";

    press(CSearchPane::kPlayForward);
    ASSERT_TRUE(waitShown(0, 4)) << sim.output();
    view->audioOn();
    EXPECT_EQ(view->audioPane(), 0);
    EXPECT_TRUE(frame_->soundOn());
    EXPECT_EQ(frame_->soundView(), view->slot());
    EXPECT_TRUE(view->pane(0)->audioMark());

    // Pausing silences it and remembers the pane; forward play at x1 sounds
    // it again; faster play is silent.
    press(CSearchPane::kPause);
    ASSERT_TRUE(waitUntil([&] { return !frame_->soundOn(); }));
    // Forward from pause resumes at x1. audioOn() is not called again, so the sound can return
    // only if the view has remembered its pane.
    press(CSearchPane::kPlayForward);
    ASSERT_TRUE(waitUntil([&] { return frame_->soundOn(); }));
    EXPECT_EQ(view->audioPane(), 0);
    EXPECT_EQ(pane()->statusText(), QStringLiteral("> x1"));
    press(CSearchPane::kPlayForward);
    ASSERT_TRUE(waitUntil([&] { return !frame_->soundOn(); }));
    EXPECT_EQ(pane()->statusText(), QStringLiteral("> x2"));
    // The view still exists here; the window is taken down afterwards with nothing left to watch.
    watch(nullptr);
}

TEST_F(SearchWindowTest, TheSearchCommandRefusesUsersWithoutTheRightAndServersBeingUpgraded) {
    e2e::SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--model", "1", "--user", "Viewer:secret1:0"}, kScenario));
    // Both entries lead to the same simulator: Gate logs in as Viewer and Yard as Admin. The
    // journal read at the end therefore covers both refusals.
    open(serverSection("Gate", sim.port(), "Viewer", "secret1") +
         serverSection("Yard", sim.port()));
    ASSERT_TRUE(connectEntry("Gate")) << sim.output();
    // search() also expects the action to be enabled, so the refusal comes when the command runs,
    // not from a greyed-out menu item.
    EXPECT_EQ(search("Gate"), nullptr);
    EXPECT_TRUE(prompt_.has(QStringLiteral("'Viewer' have not a 'Search' permission!")))
        << prompt_.texts.join(QLatin1Char('|')).toStdString();

    ASSERT_TRUE(connectEntry("Yard"));
    const int yard = idOf("Yard");
    // Upgrades are looked up by address, which both entries share. It is added only after Gate has
    // been tried, so the first refusal can come only from the missing permission.
    controller().upgrading.add("127.0.0.1");
    // The command is called directly with the entry's id, so the selection in the list plays no
    // part.
    frame_->serverCommands().onSearch(yard);
    EXPECT_TRUE(prompt_.has(QStringLiteral("This server is upgrading.")));
    EXPECT_EQ(searchViewOf(yard), nullptr);
    EXPECT_TRUE(requests(sim, 41).empty()) << "nothing was asked of the recorder";
}

// A recorder that sends slowly while it plays back: the player asks for
// more than it gets, but no more than two data requests are with the
// recorder, so an alarm output switched meanwhile reaches it at once (it
// waited behind thousands of them, for minutes, before).
TEST_F(SearchWindowTest, ASlowRecorderDuringPlaybackTakesAnAlarmOutputAtOnce) {
    e2e::SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--model", "1", "--name", "Lobby"},
                          kScenario + "[FAULTS]\ncommand.slowBytesPerSecond = 200000\n"));
    open(serverSection("Lobby", sim.port()));
    ASSERT_TRUE(connectEntry("Lobby")) << sim.output();
    const int id = idOf("Lobby");
    CVeyraPane* view = search("Lobby");
    ASSERT_NE(view, nullptr);
    watch(view);
    showArchiveDay();
    press(CSearchPane::kPlayForward);
    ASSERT_TRUE(waitShown(0, 1)) << sim.output();
    veyra_qt_test::spin(3s);  // long enough for a pile of requests to form

    SocketClient* command = controller().entry(id)->session().command();
    ASSERT_NE(command, nullptr);
    EXPECT_LE(command->searchDataOutstanding(), 2);
    EXPECT_LE(command->dataRequested() - command->dataReceived(), 2 * 4) << "four cameras a request";
    ASSERT_TRUE(requests(sim, 121).empty());
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(command->sendAlarmOutSet(0, true));
    ASSERT_TRUE(waitUntil([&] { return !requests(sim, 121).empty(); }, 30s));
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 5s)
        << "behind at most two data requests of a recorder sending 200 kB/s";
    watch(nullptr);
}

TEST_F(SearchWindowTest, ClosingTheViewEndsTheSearchAndDisconnectingClosesIt) {
    e2e::SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--model", "1", "--name", "Lobby"}, kScenario));
    open(serverSection("Lobby", sim.port()));
    ASSERT_TRUE(connectEntry("Lobby")) << sim.output();
    const int id = idOf("Lobby");
    CVeyraPane* view = search("Lobby");
    ASSERT_NE(view, nullptr);
    watch(view);
    showArchiveDay();
    press(CSearchPane::kPlayForward);
    ASSERT_TRUE(waitShown(0, 4)) << sim.output();

    // One search view per server: Search again opens none.
    frame_->serverCommands().onSearch(id);
    // Views are counted rather than looked up, because searchViewOf() returns the first match and
    // would hide a second one.
    int searchViews = 0;
    for (CVeyraPane* v : frame_->viewTable().views())
        searchViews += v->isSearchView();
    EXPECT_EQ(searchViews, 1);

    // The window's close button: the stop request, live video again, the
    // pane let go.
    watch(nullptr);
    // Earlier steps may have sent stop requests of their own, so only a growing count shows that
    // closing sent one.
    const size_t stopsBefore = requests(sim, 49).size();
    view->parentWidget()->close();
    // Closing does not finish within the call, so both the view's removal and the request to the
    // recorder are waited for.
    ASSERT_TRUE(waitUntil([&] { return searchViewOf(id) == nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return requests(sim, 49).size() > stopsBefore; }, 30s));
    const std::vector<e2e::JournalEntry> live = requests(sim, 21);
    ASSERT_FALSE(live.empty());
    // Live video was also asked for at other times, so the last such request counts. at() throws
    // if the head is shorter than three bytes.
    EXPECT_EQ(live.back().head.at(2), 0) << "live video of every channel again";
    EXPECT_EQ(dockTitle(), QStringLiteral("Search"));
    EXPECT_TRUE(pane()->attached().empty());
    EXPECT_FALSE(pane()->calendar()->model().marked(10));
    // Playback has ended: no more data requests.
    veyra_qt_test::spin(300ms);
    // Requests under way get 300 ms to arrive before they are counted. After that the number has
    // to stay the same for a whole second.
    const size_t dataRequests = requests(sim, 47).size();
    veyra_qt_test::spin(1s);
    EXPECT_EQ(requests(sim, 47).size(), dataRequests);

    // Open again: the view's Close command ends it the same way.
    view = search("Lobby");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(dockTitle(), QStringLiteral("Search - Lobby"));
    emit view->closeRequested(view->slot());
    ASSERT_TRUE(waitUntil([&] { return searchViewOf(id) == nullptr; }));

    // Open, play and disconnect: the view closes with the connection.
    view = search("Lobby");
    ASSERT_NE(view, nullptr);
    // This is a new view and observe() was switched off before the first one closed, so it has to
    // be watched anew.
    watch(view);
    showArchiveDay();
    press(CSearchPane::kPlayForward);
    ASSERT_TRUE(waitShown(0, 4));
    watch(nullptr);
    // The disconnect command, like the search command, works on the entry selected in the list.
    list_->selectEntry(id);
    frame_->serverCommands().disconnectAction()->trigger();
    // Unlike the close button above, disconnecting removes the view before trigger() returns, so
    // nothing is waited for.
    EXPECT_EQ(searchViewOf(id), nullptr);
    EXPECT_EQ(dockTitle(), QStringLiteral("Search"));
    // The entry itself stays in the list after disconnecting; only its connection is gone.
    EXPECT_FALSE(controller().entry(id)->hasCommandConnection());
    EXPECT_TRUE(prompt_.texts.isEmpty()) << prompt_.texts.join(QLatin1Char('|')).toStdString();
}

TEST_F(SearchWindowTest, ThePaneFollowsTheClickedSearchViewAndTheOtherGoesOnPlaying) {
    e2e::SimulatorProcess a, b;
    ASSERT_TRUE(a.start({"--model", "1", "--name", "Alpha"}, kScenario));
    ASSERT_TRUE(b.start({"--model", "2", "--name", "Bravo"}, kScenario));
    open(serverSection("Alpha", a.port()) + serverSection("Bravo", b.port()));
    ASSERT_TRUE(connectEntry("Alpha") && connectEntry("Bravo"));
    CVeyraPane* first = search("Alpha");
    ASSERT_NE(first, nullptr);
    // Alpha's view stays the watched one to the end of the test, so every frame counted below is
    // Alpha's, even while the pane drives Bravo.
    watch(first);
    showArchiveDay();
    press(CSearchPane::kPlayForward);
    ASSERT_TRUE(waitShown(0, 4));

    // Bravo's view: the pane drives it now; Alpha's goes on playing.
    CVeyraPane* second = search("Bravo");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->paneMgr().layout(), 3) << "eight cameras: 3 x 3";
    EXPECT_EQ(dockTitle(), QStringLiteral("Search - Bravo"));
    // Nothing has been received for Bravo yet, so Alpha's marks must disappear instead of staying
    // on screen.
    EXPECT_FALSE(pane()->calendar()->model().marked(10));
    EXPECT_EQ(pane()->timeBar()->model().channelCount(), 8);
    // Alpha's earlier frames are dropped, so the eight waited for were shown after the pane had
    // moved to Bravo.
    take();
    EXPECT_TRUE(waitShown(0, 8)) << "the first view plays on";

    // A click on a pane of Alpha's view brings back its days and minutes.
    first->selectPane(1);
    EXPECT_EQ(dockTitle(), QStringLiteral("Search - Alpha"));
    EXPECT_TRUE(pane()->calendar()->model().marked(10));
    EXPECT_EQ(pane()->timeBar()->model().channelCount(), 4);
    // The cell is checked without a wait: the rows have to come from what was stored for Alpha,
    // not from a new request.
    EXPECT_EQ(pane()->timeBar()->model().cell(1, 10, 1), 2);
    // The status belongs to the view's own playback, which kept running at x1 while the pane was
    // driving Bravo.
    EXPECT_EQ(pane()->statusText(), QStringLiteral("> x1"));
    // A click on the live view lets go.
    frame_->viewTable().view(0)->selectPane(0);
    EXPECT_EQ(dockTitle(), QStringLiteral("Search"));
    // Letting go detaches the pane only; neither search view is closed by it.
    EXPECT_TRUE(pane()->attached().empty());
    watch(nullptr);
}

// The Clock dock shows the played time, captioned, only while the search view
// is the active view in front; another window in front brings the PC's time.
TEST_F(SearchWindowTest, TheClockShowsThePlayedTimeOnlyWhileTheSearchViewIsInFront) {
    e2e::SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--model", "1", "--name", "Lobby"}, kScenario));
    open(serverSection("Lobby", sim.port()));
    ASSERT_TRUE(connectEntry("Lobby")) << sim.output();
    CVeyraPane* view = search("Lobby");
    ASSERT_NE(view, nullptr);
    frame_->raiseDock(DockIds::kClock);
    auto* clock = static_cast<CDvrClock*>(frame_->dockContent(DockIds::kClock));
    ASSERT_NE(clock, nullptr);
    EXPECT_TRUE(clock->caption().isEmpty()) << "nothing played yet: the PC's time";
    showArchiveDay();
    press(CSearchPane::kPlayForward);
    auto played = [&] {
        return clock->caption() == QStringLiteral("Played time") &&
               clock->accessibleDescription().startsWith(QStringLiteral("2025-03-10 / 10:0"));
    };
    ASSERT_TRUE(waitUntil(played, 20s)) << clock->accessibleDescription().toStdString();
    EXPECT_EQ(clock->accessibleName(), QStringLiteral("Clock: Played time"));

    // The live wall's window in front: the PC's time, without the caption.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    auto local = [&] {
        return clock->caption().isEmpty() && clock->accessibleDescription().startsWith(today) &&
               clock->accessibleName() == QStringLiteral("Clock");
    };
    auto* liveWindow = qobject_cast<QMdiSubWindow*>(frame_->viewTable().view(0)->parentWidget());
    ASSERT_NE(liveWindow, nullptr);
    frame_->mdiArea()->setActiveSubWindow(liveWindow);
    EXPECT_TRUE(waitUntil(local, 3s)) << clock->accessibleDescription().toStdString();

    // The search view again, then a click on a live pane.
    frame_->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(view->parentWidget()));
    view->selectPane(0);
    EXPECT_TRUE(waitUntil(played, 3s));
    frame_->viewTable().view(0)->selectPane(0);
    EXPECT_TRUE(waitUntil(local, 3s)) << clock->accessibleDescription().toStdString();
}

}  // namespace

// The time bar as a timeline in the window: the playhead follows the played
// instant, a seek from the bar plays from there (the old place's pictures
// gone), and the pointer over camera 2's row shows that minute's picture
// beside it while playback runs.
TEST_F(SearchWindowTest, TheTimelineFollowsSeeksAndShowsThumbnailsWhilePlaying) {
    e2e::SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--model", "1", "--name", "Lobby"}, kScenario));
    open(serverSection("Lobby", sim.port()));
    ASSERT_TRUE(connectEntry("Lobby")) << sim.output();
    CVeyraPane* view = search("Lobby");
    ASSERT_NE(view, nullptr);
    watch(view);
    showArchiveDay();
    press(CSearchPane::kPlayForward);
    ASSERT_TRUE(waitShown(0, 8)) << sim.output();
    CDvrMap* bar = pane()->timeBar();
    const int dayStart = int(at(0, 0, 0));
    ASSERT_TRUE(waitUntil([&] { return bar->timeline().playhead() >= 10 * 3600; }, 10s));
    EXPECT_LT(bar->timeline().playhead(), 10 * 3600 + 60) << "at the played second of 10:00";

    // A seek to 10:02:30 (from the bar's signal, as a click there sends it).
    take();
    emit bar->seekRequested(int(at(10, 2, 30)) - dayStart);
    ASSERT_TRUE(waitUntil([&] {
        for (const Shown& s : take())
            if (s.pane == 0 && s.seconds >= at(10, 2, 30)) return true;
        return false;
    }, 30s));
    ASSERT_TRUE(waitUntil([&] { return bar->timeline().playhead() >= int(at(10, 2, 30)) - dayStart; },
                          10s));
    EXPECT_LT(bar->timeline().playhead(), int(at(10, 3, 0)) - dayStart);

    // Camera 2 at 10:02 while camera 1 plays: its key frame of that minute.
    emit bar->hovered(1, int(at(10, 2, 10)) - dayStart, QPoint(100, 100));
    ThumbnailPopup* popup = frame_->findChild<ThumbnailPopup*>();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(waitUntil([&] { return popup->isVisible() && !popup->picture().isNull(); }, 30s))
        << popup->caption().toStdString();
    EXPECT_TRUE(popup->caption().startsWith(QStringLiteral("CH 2  2025-03-10 10:02")))
        << popup->caption().toStdString();
    EXPECT_EQ(popup->picture().width(), 176);
    emit bar->hoverLeft();
    EXPECT_FALSE(popup->isVisible());
    // Camera 3 recorded nothing: said so.
    emit bar->hovered(2, int(at(10, 2, 10)) - dayStart, QPoint(100, 100));
    ASSERT_TRUE(waitUntil([&] { return popup->caption().contains(QStringLiteral("No recording")); },
                          30s));
}

// Search and playback against the recorder simulator, through the session's
// connections, the playback control and each pane's real frame path: the day
// marks and minute maps of the archive, and the pictures played forward and
// backward at x1 and x4, checked by the time stamp each decoded picture
// carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "SimulatorProcess.h"
#include "StampReader.h"
#include "media/PaneFramePath.h"
#include "playback/CSearchCtrl.h"
#include "playback/SearchPaneModel.h"
#include "playback/SessionSearchRequests.h"
#include "protocol/ServerSession.h"
#include "support/ArchiveScenario.h"

namespace {

using playback::CSearchCtrl;

// Cameras 1 and 2 recorded on 2025-03-10 (see testsupport::twoCameraDay).
const std::string kScenario = testsupport::twoCameraDay();

struct Shown {
    int pane = 0;
    uint32_t seconds = 0;  // of the header
    int frame = 0;         // the header's frame index
    bool key = false;
    bool presented = false;
    bool stamped = false;
    uint32_t stampSeconds = 0;
    int stampFrame = -1;
};

// The view's side: one frame path per pane, and a record of what each played
// frame was and what its decoded picture shows.
class PaneOutput : public playback::PlaybackOutput {
  public:
    PaneOutput() {
        for (int i = 0; i < 16; ++i)
            panes_.push_back(std::make_unique<media::PaneFramePath>(i));
    }
    void putFrame(int pane, uint16_t coding, const CDataHdr& hdr, uint8_t* payload,
                  size_t length) override {
        if (pane < 0 || pane >= 16) return;
        media::PaneFramePath& path = *panes_[size_t(pane)];
        Shown s;
        s.pane = pane;
        s.seconds = hdr.timeSeconds();
        s.frame = hdr.frameIdx();
        s.key = hdr.isKeyFrame();
        s.presented =
            path.putFrame(coding, hdr, payload, length) == media::FrameOutcome::kPresented;
        if (s.presented) {
            std::lock_guard<std::mutex> g(path.lock());
            const media::PanePicture& p = path.picture();
            s.stamped = pbtest::readStamp(p.data(), p.width(), p.height(), p.pitch(),
                                          p.bitsPerPixel(), &s.stampSeconds, &s.stampFrame);
        }
        std::lock_guard<std::mutex> g(lock_);
        shown_.push_back(s);
        changed_.notify_all();
    }
    void report(const std::string& text) override {
        std::lock_guard<std::mutex> g(lock_);
        reports_.push_back(text);
    }
    std::vector<Shown> take() {
        std::lock_guard<std::mutex> g(lock_);
        return std::exchange(shown_, {});
    }
    // Waits until `count` frames of `pane` were played since the last take.
    bool waitFor(int pane, size_t count, int seconds = 90) {
        std::unique_lock<std::mutex> g(lock_);
        return changed_.wait_for(g, std::chrono::seconds(seconds), [&] {
            size_t n = 0;
            for (const Shown& s : shown_)
                n += s.pane == pane;
            return n >= count;
        });
    }
    std::vector<std::string> reports() {
        std::lock_guard<std::mutex> g(lock_);
        return reports_;
    }

  private:
    std::vector<std::unique_ptr<media::PaneFramePath>> panes_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Shown> shown_;
    std::vector<std::string> reports_;
};

// The session's hooks: search replies to the control, calendar and map
// replies to the pane.
class SearchListener : public ServerSession::Listener {
  public:
    CSearchCtrl* control = nullptr;

    void onConfiguration() override {
        signal([&] { configured_ = true; });
    }
    void onSearchStartResult(const protocol::SearchStartResult& r) override {
        if (control) control->onSearchStartResult(r.status, r.noData);
    }
    void onSearchData(uint8_t status, uint8_t channel, const uint8_t* block, size_t size) override {
        if (control) control->onSearchData(status, channel, block, size);
    }
    void onMonthData(const protocol::MonthData& m) override {
        signal([&] {
            pane.onMonthData("sim", m.year, m.month, m.days.data(), cache);
            ++months_;
        });
    }
    void onRecordMap(const protocol::RecordMap& m) override {
        signal([&] {
            pane.onRecordMap("sim", m.year, m.month, m.day, m.channel, m.map, 17280, 4, cache);
            ++maps_;
        });
    }

    bool waitConfigured() {
        return wait([&] { return configured_; });
    }
    bool waitMonths(int n) {
        return wait([&] { return months_ >= n; });
    }
    bool waitMaps(int n) {
        return wait([&] { return maps_ >= n; });
    }
    // The pane's logic, guarded by lock_ (the replies come on the connection
    // thread; a window would queue them to its own thread instead).
    std::mutex lock_;
    playback::SearchPaneModel pane;
    playback::SearchCache cache;

  private:
    template <class F>
    void signal(F f) {
        std::lock_guard<std::mutex> g(lock_);
        f();
        changed_.notify_all();
    }
    template <class P>
    bool wait(P p) {
        std::unique_lock<std::mutex> g(lock_);
        return changed_.wait_for(g, std::chrono::seconds(30), p);
    }
    std::condition_variable changed_;
    bool configured_ = false;
    int months_ = 0;
    int maps_ = 0;
};

class PlaybackE2e : public ::testing::Test {
  protected:
    bool connect(const std::string& model) {
        if (!sim_.start({"--model", model}, kScenario)) return false;
        ServerSession::Settings s;
        s.host = "127.0.0.1";
        s.port = sim_.port();
        s.userName = "Admin";
        s.password = "00000000";
        return session_.connectServer(s) && listener_.waitConfigured();
    }
    void makeControl(int model) {
        control_ = std::make_unique<CSearchCtrl>(requests_, output_);
        control_->setRecorderModel(model);
        control_->setChannelCount(4);
        control_->setServerName("DVR-SIM");
        listener_.control = control_.get();
    }
    void startAt(int hour, int minute, bool backward) {
        Zu::DateTime begin, end, position;
        ASSERT_TRUE(begin.setCalendar(2025, 3, 10, 0, 0, 0, 0, false));
        ASSERT_TRUE(end.setCalendar(2025, 3, 10, 23, 59, 59, 0, false));
        ASSERT_TRUE(position.setCalendar(2025, 3, 10, hour, minute, 0, 0, false));
        control_->startSearchAt(begin, end, int64_t(position.seconds()) * 1000, backward);
    }
    static uint32_t at(int hour, int minute, int second) {
        Zu::DateTime t;
        t.setCalendar(2025, 3, 10, hour, minute, second, 0, false);
        return uint32_t(t.seconds());
    }
    void TearDown() override {
        if (control_) control_->stopPlayback();
        listener_.control = nullptr;
        session_.disconnectAll();
    }

    e2e::SimulatorProcess sim_;
    SearchListener listener_;
    ServerSession session_{listener_};
    playback::SessionSearchRequests requests_{session_};
    PaneOutput output_;
    std::unique_ptr<CSearchCtrl> control_;
};

// Every played frame of `pane` decoded to the picture its header names.
void expectStampsMatch(const std::vector<Shown>& shown, int pane) {
    for (const Shown& s : shown) {
        if (s.pane != pane) continue;
        ASSERT_TRUE(s.presented) << "second " << s.seconds << " frame " << s.frame;
        ASSERT_TRUE(s.stamped);
        EXPECT_EQ(s.stampSeconds, s.seconds) << "frame " << s.frame;
        EXPECT_EQ(s.stampFrame, s.frame) << "second " << s.seconds;
    }
}

std::vector<Shown> ofPane(const std::vector<Shown>& shown, int pane) {
    std::vector<Shown> out;
    for (const Shown& s : shown)
        if (s.pane == pane) out.push_back(s);
    return out;
}

TEST_F(PlaybackE2e, TheCalendarMarksTheRecordedDayAndTheMinuteMapsFillTheTimeBar) {
    ASSERT_TRUE(connect("1")) << sim_.output();
    {
        std::lock_guard<std::mutex> g(listener_.lock_);
        ASSERT_TRUE(listener_.pane.calendar().setMonth(2025, 3));
        listener_.pane.attach("sim", listener_.cache, 4);
    }
    ASSERT_TRUE(session_.command()->sendCalendarRequest(2025, 3));
    ASSERT_TRUE(listener_.waitMonths(1));
    std::optional<playback::SearchPaneModel::DayRequest> day;
    {
        std::lock_guard<std::mutex> g(listener_.lock_);
        for (int d = 1; d <= 31; ++d)
            EXPECT_EQ(listener_.pane.calendar().marked(d), d == 10) << "day " << d;
        day = listener_.pane.dayClicked(10);
    }
    ASSERT_TRUE(day.has_value());
    ASSERT_TRUE(session_.command()->sendRecordMapRequest(uint16_t(day->year), uint16_t(day->month),
                                                         uint16_t(day->day)));
    ASSERT_TRUE(listener_.waitMaps(4)) << "one map per camera";
    std::lock_guard<std::mutex> g(listener_.lock_);
    const playback::TimeBarModel& bar = listener_.pane.timeBar();
    EXPECT_EQ(bar.cell(0, 9, 59), -1);
    EXPECT_EQ(bar.cell(0, 10, 0), 1);
    EXPECT_EQ(bar.cell(0, 10, 4), 1);
    EXPECT_EQ(bar.cell(0, 10, 5), -1);
    EXPECT_EQ(bar.cell(1, 10, 0), -1);
    EXPECT_EQ(bar.cell(1, 10, 1), 2);
    EXPECT_EQ(bar.cell(1, 10, 2), 2);
    EXPECT_EQ(bar.cell(2, 10, 1), -1);
    EXPECT_EQ(bar.selectedHour(), 10) << "the first recorded hour";
}

TEST_F(PlaybackE2e, PlaysForwardAndBackwardAtX1AndX4ShowingTheRightPicturesInOrder) {
    ASSERT_TRUE(connect("1")) << sim_.output();
    makeControl(1);
    startAt(10, 0, false);

    // x1 forward: camera 1 from 10:00:00 on, every frame of each second in
    // order, each picture the one its header names.
    ASSERT_TRUE(output_.waitFor(0, 24)) << sim_.output();
    std::vector<Shown> shown = output_.take();
    expectStampsMatch(shown, 0);
    std::vector<Shown> cam = ofPane(shown, 0);
    ASSERT_GE(cam.size(), 24u);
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

    // x4 forward: the first 8 / 3 = 2 frames of each GOP.
    control_->playForward();
    control_->playForward();
    ASSERT_EQ(control_->statusText(), "> x4");
    output_.take();
    ASSERT_TRUE(output_.waitFor(0, 12));
    shown = output_.take();
    expectStampsMatch(shown, 0);
    cam = ofPane(shown, 0);
    std::map<uint32_t, std::vector<int>> frames;
    for (const Shown& s : cam)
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

    // Backward at x1: a new search from the clock's second; the key frames
    // of the seconds before it, latest first.
    const uint32_t clockSecond = uint32_t(control_->clockMs() / 1000);
    control_->playBackward();
    ASSERT_EQ(control_->statusText(), "< x4") << "the speed is kept";
    control_->stopPlayback();
    startAt(10, 2, true);
    output_.take();
    ASSERT_TRUE(output_.waitFor(0, 6));
    shown = output_.take();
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
    (void)clockSecond;

    // Backward at x4: still key frames, latest first, every second.
    control_->playBackward();
    control_->playBackward();
    ASSERT_EQ(control_->statusText(), "< x4");
    output_.take();
    ASSERT_TRUE(output_.waitFor(0, 8));
    shown = output_.take();
    expectStampsMatch(shown, 0);
    cam = ofPane(shown, 0);
    for (size_t i = 1; i < cam.size(); ++i)
        EXPECT_EQ(cam[i].seconds, cam[i - 1].seconds - 1) << i;
    // Both cameras play in one time order: camera 2's frames of a second
    // come with camera 1's.
    const std::vector<Shown> cam2 = ofPane(shown, 1);
    EXPECT_FALSE(cam2.empty());
    EXPECT_TRUE(output_.reports().empty());
}

TEST_F(PlaybackE2e, PaddedBlocksOfModelFourPlayAsCodingFive) {
    ASSERT_TRUE(connect("4")) << sim_.output();
    makeControl(4);
    startAt(10, 1, false);
    ASSERT_TRUE(output_.waitFor(1, 10)) << sim_.output();
    const std::vector<Shown> shown = output_.take();
    expectStampsMatch(shown, 0);
    expectStampsMatch(shown, 1);
    const std::vector<Shown> cam = ofPane(shown, 1);
    EXPECT_EQ(cam[0].seconds, at(10, 1, 0));
    for (size_t i = 1; i < cam.size(); ++i)
        EXPECT_GT(cam[i].seconds * 8 + uint32_t(cam[i].frame),
                  cam[i - 1].seconds * 8 + uint32_t(cam[i - 1].frame));
}

TEST_F(PlaybackE2e, TheEndOfTheArchiveIsPlayedOutThenReported) {
    ASSERT_TRUE(connect("1")) << sim_.output();
    makeControl(1);
    // Camera 1 ends at 10:04:59 and is the last camera recording; start
    // forward 25 s before: the recorder's "No Data" comes while 20 GOPs are
    // still buffered, and they are all shown before playback pauses.
    Zu::DateTime begin, end, position;
    ASSERT_TRUE(begin.setCalendar(2025, 3, 10, 0, 0, 0, 0, false));
    ASSERT_TRUE(end.setCalendar(2025, 3, 10, 23, 59, 59, 0, false));
    ASSERT_TRUE(position.setCalendar(2025, 3, 10, 10, 4, 35, 0, false));
    control_->startSearchAt(begin, end, int64_t(position.seconds()) * 1000, false);
    control_->playForward();
    control_->playForward();  // x4
    for (int i = 0; i < 900 && control_->state() != playback::PlaybackState::Paused; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(control_->state(), playback::PlaybackState::Paused);
    EXPECT_EQ(output_.reports(), (std::vector<std::string>{"[DVR-SIM] No Data"}));
    const std::vector<Shown> cam = ofPane(output_.take(), 0);
    ASSERT_FALSE(cam.empty());
    EXPECT_EQ(cam.front().seconds, at(10, 4, 35));
    EXPECT_EQ(cam.back().seconds, at(10, 4, 59)) << "the archive's last second was shown";
}

}  // namespace

// Every pane shows the same moment, by the pictures' own stamps, forward and
// backward, while camera 2 has a gap in its recording (10:01 to 10:02) and
// camera 1 records all along (cameras 3 and 4 nothing): camera 1 plays on
// through the gap at the clock's pace, and camera 2 keeps its last picture
// from before the gap, never one of another time. The clock used to jump to
// camera 2's next recording whenever camera 1 went from one GOP to the next,
// and camera 1 then raced through the gap.
TEST(PlaybackInstant, ThePanesShowOneMomentAcrossACamerasGap) {
    e2e::SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--model", "1"},
                          testsupport::archiveScenario("2025-03-10", {{1, "10:00", "10:05", 1},
                                                                      {2, "10:00", "10:01", 1},
                                                                      {2, "10:02", "10:05", 1}})));
    SearchListener listener;
    ServerSession session(listener);
    playback::SessionSearchRequests requests(session);
    PaneOutput output;
    CSearchCtrl control(requests, output);
    control.setRecorderModel(1);
    control.setChannelCount(4);
    listener.control = &control;
    ServerSession::Settings settings{"", "127.0.0.1", sim.port(), "Admin", "00000000"};
    ASSERT_TRUE(session.connectServer(settings) && listener.waitConfigured());
    auto local = [](int minute, int second) {
        Zu::DateTime t;
        t.setCalendar(2025, 3, 10, 10, minute, second, 0, false);
        return t;
    };
    const double gapStart = local(1, 0).seconds(), gapEnd = local(2, 0).seconds();
    const double frameTime = 1 / 7.5;
    for (bool backward : {false, true}) {
        SCOPED_TRACE(backward ? "backward" : "forward");
        const Zu::DateTime from = backward ? local(2, 5) : local(0, 55);
        Zu::DateTime begin, end;
        begin.setCalendar(2025, 3, 10, 0, 0, 0, 0, false);
        end.setCalendar(2025, 3, 10, 23, 59, 59, 0, false);
        control.startSearchAt(begin, end, int64_t(from.seconds()) * 1000, backward);
        std::array<double, 4> shown{};  // each pane's picture: its stamped second and frame
        double first = 0, last = 0;
        for (int sample = 0; sample < 100; ++sample) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            for (const Shown& x : output.take()) {
                ASSERT_LE(x.pane, 1) << "cameras 3 and 4 recorded nothing";
                ASSERT_TRUE(x.stamped);
                ASSERT_EQ(x.stampSeconds, x.seconds) << "pane " << x.pane;
                shown[size_t(x.pane)] = x.stampSeconds + x.stampFrame * frameTime;
            }
            if (shown[0] == 0) continue;
            // Camera 2 shows a picture of the same moment (within one picture:
            // a tick hands the pictures over one pane after another, and
            // backward a picture is a second's key frame), or inside its gap
            // its last one from the gap's edge.
            if (shown[1] != 0) {
                const bool inGap = shown[0] >= gapStart && shown[0] < gapEnd;
                if (inGap)
                    EXPECT_TRUE(backward ? shown[1] >= gapEnd : shown[1] < gapStart) << shown[1];
                else
                    EXPECT_LE(std::abs(shown[1] - shown[0]), (backward ? 1.0 : frameTime) + 1e-6)
                        << shown[1] - gapStart << " beside " << shown[0] - gapStart;
            }
            if (first == 0) first = shown[0];
            last = shown[0];
        }
        control.stopPlayback();
        // The clock's pace: 10 seconds of wall time played about 9 s (the
        // first samples wait for the buffer), neither stalled at the gap nor
        // racing through it.
        const double played = backward ? first - last : last - first;
        EXPECT_GE(played, 7.0);
        EXPECT_LE(played, 10.5);
        output.take();
    }
    listener.control = nullptr;
    session.disconnectAll();
}

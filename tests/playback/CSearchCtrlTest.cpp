// The playback control driven tick by tick: its transitions and the
// requests they send, buffering, frames per GOP by speed, made-up times,
// re-synchronisation, steps, the end of the range, the status it reports and
// the blocks it refuses.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "PlaybackFakes.h"
#include "playback/CSearchCtrl.h"

namespace {

using namespace pbtest;
using playback::CSearchCtrl;
using playback::PlaybackState;

// As UTC this is 80000 s into its day, 22 h + 13 min + 20 s, which is why the start requests
// logged below read 22:13:20.
constexpr uint32_t kT0 = 1700000000;  // a recorded second

// Drives one control with no real time passing: the fakes record what it sends and shows, tick()
// stands in for the timer, and accept() and feed() play the recorder's part. A test presses a
// command, accepts the search, feeds at least 20 GOPs and only then ticks, because blocks before
// the acceptance are refused and fewer GOPs show nothing.
class ControlTest : public ::testing::Test {
  protected:
    // Tests with a table of cases also call this at the top of each round, so it has to clear the
    // two fakes, which outlive the control it replaces.
    void SetUp() override {
        requests_.clear();
        output_.clear();
        auto timer = std::make_unique<ManualTimer>();
        timer_ = timer.get();
        ctrl_ = std::make_unique<CSearchCtrl>(requests_, output_, std::move(timer));
        ctrl_->setRecorderModel(1);
        ctrl_->setChannelCount(4);
        ctrl_->setServerName("DVR1");
        // An hour either side of kT0 keeps the range's end out of reach of the few seconds the
        // tests play; the end-of-day test narrows it itself.
        ctrl_->setSearchRangeBegin(Zu::DateTime(int32_t(kT0 - 3600), 0));
        ctrl_->setSearchRangeEnd(Zu::DateTime(int32_t(kT0 + 3600), 0));
        // The position is in milliseconds while kT0 is in seconds; widening before the
        // multiplication keeps the product from wrapping in 32 bits.
        ctrl_->setSearchPosition(int64_t(kT0) * 1000);
    }
    // The recorder accepts the search just started.
    void accept() { ctrl_->onSearchStartResult(0, 0); }
    // Queues one block, which counts as one GOP, on a channel counted from 0. A failed assertion
    // here leaves only this helper, so the calling test carries on.
    void feed(uint8_t ch, const std::vector<FrameSpec>& frames) {
        const Bytes b = compactBlock(ch, frames);
        ASSERT_EQ(ctrl_->addSearchBlock(b.data(), b.size(), 0), 0);
    }
    // One GOP of `count` frames per second, seconds from `first` on (step
    // +1 or -1), `n` of them, on channel `ch`.
    void feedSeconds(uint8_t ch, uint32_t first, int n, int step = 1, int count = 30) {
        // The sum is made in signed 64 bits so that a negative step works: with step -1 the fourth
        // GOP (i = 3) is stamped first - 3.
        for (int i = 0; i < n; ++i)
            feed(ch, secondOfFrames(uint32_t(int64_t(first) + i * step), count));
    }
    // Runs the ticks on the test's own thread. At forward x1 a tick that plays moves the clock by
    // 25 ms, so tick(60) covers 1.5 s.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i)
            ctrl_->onPlaybackTick();
    }
    // Counts the searches started after an earlier moment; `from` is the log's size at that
    // moment, so older requests are left out.
    int startsSince(size_t from) const {
        int n = 0;
        const auto log = requests_.log();
        // rfind with position 0 can match only at the very beginning, which makes this a prefix
        // test.
        for (size_t i = from; i < log.size(); ++i)
            n += log[i].rfind("start", 0) == 0;
        return n;
    }

    FakeRequests requests_;
    FakeOutput output_;
    ManualTimer* timer_ = nullptr;
    // Declared last so that it is destroyed first, while the requests and output it refers to
    // still exist.
    std::unique_ptr<CSearchCtrl> ctrl_;
};

// The first press finds the control stopped and starts the search; the five after it walk the
// speed index through 1, 2, 3, 4 and back to 0.
TEST_F(ControlTest, PressingPlayFiveTimesStepsThroughTheSpeedsAndWrapsWithANewSearch) {
    ctrl_->playForward();
    // A start is preceded by a stop even when nothing was playing, and followed at once by the
    // first request for data.
    EXPECT_EQ(requests_.log(), (std::vector<std::string>{"stop", "start 0 F 22:13:20", "data F"}));
    requests_.clear();
    for (int i = 0; i < 5; ++i)
        ctrl_->playForward();
    // x2 and x4 are made by the client; x8 and x16 ask the recorder for its
    // fast searches 4 and 5; the fifth press wraps to x1 with a new search
    // of kind 0 from where the clock stands.
    EXPECT_EQ(requests_.log(), (std::vector<std::string>{"speed 4", "speed 5", "stop",
                                                         "start 0 F 22:13:20", "data F"}));
    std::vector<std::string> texts;
    for (const auto& s : output_.statuses())
        texts.push_back(s.text);
    // Six texts for five presses in the loop, because the statuses, unlike the requests, were not
    // cleared after the first press.
    EXPECT_EQ(texts, (std::vector<std::string>{"> x1", "> x2", "> x4", "> x8", "> x16", "> x1"}));
    EXPECT_EQ(ctrl_->speedIndex(), 0);
}

// Each case brings a fresh control into some state, gives one more command and counts the searches
// which that command alone started.
TEST_F(ControlTest, ANewSearchStartsWhenTheTimerIsStoppedOrTheDirectionChanges) {
    using Cmd = void (CSearchCtrl::*)();
    struct Case {
        const char* name;
        std::vector<Cmd> before;
        Cmd command;
        // Either 0 or 1; with 0 the direction below stays empty and is not looked at.
        int newSearches;
        const char* direction;
    };
    const Cmd fwd = &CSearchCtrl::playForward, bwd = &CSearchCtrl::playBackward,
              stepF = &CSearchCtrl::stepForward, stepB = &CSearchCtrl::stepBackward,
              pause = &CSearchCtrl::pausePlayback, stop = &CSearchCtrl::stopPlayback;
    // A pause keeps the search and its buffer, so resuming the same way costs no request. A pause
    // from stopped has no search to keep, so play after it has to start one.
    const Case cases[] = {
        {"play from stopped", {}, fwd, 1, "F"},
        {"reverse while playing", {fwd}, bwd, 1, "B"},
        {"resume after pause", {fwd, pause}, fwd, 0, ""},
        {"resume backward after pause", {bwd, pause}, bwd, 0, ""},
        {"step in the playing direction", {fwd}, stepF, 0, ""},
        {"step back while playing back", {bwd}, stepB, 0, ""},
        // The buffer holds forward GOPs: playing them backward would show
        // them in the wrong order, so "<" after a step forward searches anew.
        {"back after a paused step forward", {stepF, pause}, bwd, 1, "B"},
        {"back after a step forward", {stepF}, bwd, 1, "B"},
        {"play after pause from stopped", {pause}, fwd, 1, "F"},
        {"play after stop", {fwd, stop}, fwd, 1, "F"},
    };
    for (const Case& c : cases) {
        SetUp();
        for (Cmd m : c.before)
            (ctrl_.get()->*m)();
        // Taken after the preparing commands, whose own searches must not be counted.
        const size_t mark = requests_.log().size();
        (ctrl_.get()->*c.command)();
        EXPECT_EQ(startsSince(mark), c.newSearches) << c.name;
        if (c.newSearches) {
            // The new search logs its stop at `mark` and its start right after, at mark + 1. The
            // spaces around the letter tie the match to the direction field, as in "start 0 F
            // 22:13:20".
            EXPECT_NE(requests_.log()[mark + 1].find(std::string(" ") + c.direction + " "),
                      std::string::npos)
                << c.name << ": " << requests_.log()[mark + 1];
        }
    }
}

// Pins the threshold of 20 buffered GOPs from both sides: 19 keep the picture and the clock still,
// one more sets both going.
TEST_F(ControlTest, NineteenBufferedGopsShowNothingAndAskEveryTickTwentyPlay) {
    // With asking ahead on, a request would wait for an answer before the next one; off, a request
    // goes out on every tick below the threshold, and none at 20.
    ctrl_->setKeepAhead(false);
    ctrl_->playForward();
    accept();
    feedSeconds(0, kT0, 19);
    requests_.clear();
    tick(3);
    EXPECT_TRUE(output_.frames().empty()) << "nothing is shown below 20 GOPs";
    EXPECT_EQ(requests_.log(), (std::vector<std::string>{"data F", "data F", "data F"}));
    EXPECT_EQ(ctrl_->clockMs(), int64_t(kT0) * 1000) << "the clock waits while buffering";
    feedSeconds(0, kT0 + 19, 1);
    requests_.clear();
    // The single tick at 20 GOPs shows a frame, asks for nothing and moves the clock by its 25 ms.
    tick();
    EXPECT_FALSE(output_.frames().empty());
    EXPECT_TRUE(requests_.log().empty());
    EXPECT_EQ(ctrl_->clockMs(), int64_t(kT0) * 1000 + 25);
}

TEST_F(ControlTest, AskingAheadKeepsEachCameraItsShareButNineteenStillShowNothing) {
    ctrl_->playForward();
    accept();
    feedSeconds(0, kT0, 19);
    tick();
    EXPECT_TRUE(output_.frames().empty());
    feedSeconds(0, kT0 + 19, 2);  // 21: camera 1 has its share of (20 + 4) / 4
    requests_.clear();
    tick(3);
    EXPECT_FALSE(output_.frames().empty());
    // The cameras without GOPs are asked alone, two requests in flight each.
    EXPECT_EQ(requests_.log(), (std::vector<std::string>{"data F 2", "data F 3", "data F 4",
                                                         "data F 2", "data F 3", "data F 4"}));
    EXPECT_EQ(ctrl_->clockMs(), int64_t(kT0) * 1000 + 75);
    // Cameras 2 to 4 have nothing more: camera 1 alone keeps 24 GOPs.
    for (uint8_t camera = 2; camera <= 4; ++camera)
        for (int i = 0; i < 2; ++i)
            ctrl_->onSearchData(1, camera, nullptr, 0);
    requests_.clear();
    tick(3);  // one more request a tick, two in flight at most
    EXPECT_EQ(requests_.log(), (std::vector<std::string>{"data F 1", "data F 1"}));
}

// Camera 2 recorded nothing for a minute: camera 1 plays on, and camera 2
// keeps no more than its share while it waits.
TEST_F(ControlTest, ACameraWaitingAcrossAGapNeitherStarvesTheOthersNorPilesUp) {
    ctrl_->playForward();
    accept();
    uint32_t next[2] = {kT0, kT0 + 60};
    auto answer = [&] {
        // The recorder: every request gets the next second of its cameras.
        for (const std::string& r : requests_.log()) {
            if (r.rfind("data F", 0) != 0) continue;
            const int only = r.size() > 7 ? std::stoi(r.substr(7)) : 0;
            for (int ch = 0; ch < 2; ++ch)
                if (only == 0 || only == ch + 1) feed(uint8_t(ch), secondOfFrames(next[ch]++, 30));
            for (int ch = 2; ch < 4; ++ch)
                if (only == 0 || only == ch + 1) ctrl_->onSearchData(1, uint8_t(ch + 1), nullptr, 0);
            if (only == 1 || only == 2) ctrl_->onSearchData(0, uint8_t(only), nullptr, 0);
        }
        requests_.clear();
    };
    for (int i = 0; i < 400; ++i) {  // ten seconds
        answer();
        tick();
    }
    std::map<int, std::vector<uint32_t>> seconds;
    for (const auto& f : output_.frames())
        seconds[f.pane].push_back(f.hdr.timeSeconds());
    ASSERT_FALSE(seconds[0].empty());
    EXPECT_GE(seconds[0].back(), kT0 + 9) << "camera 1 went on through camera 2's gap: "
                                           << seconds[0].size() << " frames, clock "
                                           << ctrl_->clockMs() - int64_t(kT0) * 1000;
    EXPECT_TRUE(seconds[1].empty()) << "camera 2 has nothing before " << kT0 + 60 << ", shown "
                                    << (seconds[1].empty() ? 0 : seconds[1][0] - kT0) << " after "
                                    << seconds[0].size() << " of camera 1";
    EXPECT_LE(next[1] - (kT0 + 60), 24u) << "camera 2 was not asked beyond its share";
}

// Counts the frames shown of one GOP in the middle of the run, for each speed forward and for x1
// backward.
TEST_F(ControlTest, FramesShownOfEachGopBySpeedAndDirection) {
    struct Case {
        int presses;  // of the play button in its direction
        bool backward;
        int shown;  // of a GOP of 30 frames
    };
    // From x4 on a GOP is cut to its first part: 30 / 3 = 10 at x4, 30 / 4 = 7 at x8 with the rest
    // dropped, 30 / 5 = 6 at x16. Backward leaves only the key frame.
    const Case cases[] = {{1, false, 30}, {2, false, 30}, {3, false, 10},
                          {4, false, 7},  {5, false, 6},  {1, true, 1}};
    for (const Case& c : cases) {
        SetUp();
        for (int i = 0; i < c.presses; ++i)
            c.backward ? ctrl_->playBackward() : ctrl_->playForward();
        accept();
        // Forty GOPs let about twenty play before the buffer falls below the threshold, so the
        // probed second is shown in full at every speed without feeding again.
        feedSeconds(0, kT0, 40, c.backward ? -1 : 1);
        // At x1 this is 400 x 25 ms = 10 s of clock, well past the probed fifth second.
        tick(400);
        std::map<uint32_t, int> perSecond;
        for (const auto& f : output_.frames())
            ++perSecond[f.hdr.timeSeconds()];
        // Five seconds in is clear of both the GOP the run begins with and the one it ends in.
        const uint32_t probe = c.backward ? kT0 - 5 : kT0 + 5;
        EXPECT_EQ(perSecond[probe], c.shown) << "presses " << c.presses;
        if (c.backward) {
            for (const auto& f : output_.frames())
                EXPECT_TRUE(f.hdr.isKeyFrame());
        }
    }
}

TEST_F(ControlTest, FramesOfOneSecondGetMadeUpTimes) {
    ctrl_->playForward();
    accept();
    // Three frames stamped alike: 33 ms apart (40 ms for PAL sizes), and a
    // frame after one at 980 ms moves on into the next second.
    feed(0, secondOfFrames(kT0, 3, 0));
    // Only the third argument differs from the channel above, and with it the spacing: 40 ms
    // instead of 33.
    feed(1, secondOfFrames(kT0, 3, 10));
    // Both frames carry .980; the second is placed at 980 + 33 = 1013 ms, so its header's second
    // has to change as well as its milliseconds.
    feed(2, {{kT0, 980000, 0x01, 0, 16}, {kT0, 980000, 0x02, 0, 16}});
    // The three GOPs above are far below the 20 needed to play, so a fourth channel fills the
    // buffer.
    feedSeconds(3, kT0, 30);
    // 60 x 25 ms = 1500 ms, enough to pass the latest time expected below, 1013 ms.
    tick(60);
    std::map<int, std::vector<int64_t>> times;
    for (const auto& f : output_.frames())
        times[f.pane].push_back(f.hdr.timeMs());
    const int64_t t0 = int64_t(kT0) * 1000;
    // The first frame keeps its recorded time; each one after it is set from the one before.
    EXPECT_EQ(times[0], (std::vector<int64_t>{t0, t0 + 33, t0 + 66}));
    EXPECT_EQ(times[1], (std::vector<int64_t>{t0, t0 + 40, t0 + 80}));
    EXPECT_EQ(times[2], (std::vector<int64_t>{t0 + 980, t0 + 1013}));
    // Frames leave in time order across the channels.
    const auto frames = output_.frames();
    // Equal times are allowed, since several channels have a frame at exactly t0.
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_LE(frames[i - 1].hdr.timeMs(), frames[i].hdr.timeMs()) << i;
}

// The time a frame stands for, which spaces the made-up times and sizes a
// step: the rate code where it is one of the size's standard.
TEST(FrameTime, ByRateCodeAndVideoStandard) {
    struct Case {
        uint8_t res, ips;
        int32_t us;
    };
    const Case cases[] = {{0, 0, 33333},  {2, 1, 66666},  {2, 2, 133333}, {1, 4, 533333},
                          {0, 20, 33000}, {0, 9, 33000},  {10, 20, 40000}, {12, 21, 80000},
                          {11, 24, 640000}, {10, 0, 40000}, {10, 3, 40000}};
    for (const Case& c : cases) {
        CDataHdr h;
        h.setRes(c.res);
        h.setIps(c.ips);
        EXPECT_EQ(playback::frameTimeUs(h), c.us) << int(c.res) << " " << int(c.ips);
    }
}

// Feeds a buffer that begins 4 or 5 s after the clock. From 5 s on the clock jumps to the first
// frame; at 4 s it runs on normally and the frame waits its turn.
TEST_F(ControlTest, AFrameFiveSecondsAwayMovesTheClockFourDoNot) {
    for (int away : {4, 5}) {
        SetUp();
        ctrl_->playForward();
        accept();
        feedSeconds(0, kT0 + uint32_t(away), 20);
        tick();
        if (away == 5) {
            // One tick shows just the frame jumped to, then adds its own 25 ms, which is too
            // little to reach the next frame.
            ASSERT_EQ(output_.frames().size(), 1u);
            EXPECT_EQ(ctrl_->clockMs(), (int64_t(kT0) + away) * 1000 + 25);
        } else {
            EXPECT_TRUE(output_.frames().empty()) << "not due yet";
            EXPECT_EQ(ctrl_->clockMs(), int64_t(kT0) * 1000 + 25);
        }
    }
}

TEST_F(ControlTest, AStepShowsTheNextInstantAndSetsTheClockToIt) {
    for (bool backward : {false, true}) {
        SetUp();
        backward ? ctrl_->stepBackward() : ctrl_->stepForward();
        accept();
        // Channel 1 is later than channel 0 within each second (more than
        // half a frame time): one picture is that instant's.
        for (int i = 0; i < 12; ++i) {
            const uint32_t s = uint32_t(int64_t(kT0) + (backward ? -i : i));
            feed(0, {{s, 100000, 0x01, 0, 16}, {s, 200000, 0x02, 0, 16}});
            feed(1, {{s, 500000, 0x01, 0, 16}, {s, 600000, 0x02, 0, 16}});
        }
        tick(5);
        const auto frames = output_.frames();
        ASSERT_EQ(frames.size(), 1u) << (backward ? "backward" : "forward");
        // Forward the earliest (channel 0 at .100); backward the latest key
        // frame (channel 1 at .500).
        EXPECT_EQ(frames[0].pane, backward ? 1 : 0);
        EXPECT_EQ(ctrl_->clockMs(), frames[0].hdr.timeMs());
        backward ? ctrl_->stepBackward() : ctrl_->stepForward();
        tick(5);
        EXPECT_EQ(output_.frames().size(), 2u) << "one more frame per step";
    }
}

// A step moves the whole view by one frame time: every camera's picture of
// the next instant, 133 ms apart at 7.5 frames a second; backward a second,
// the key frames.
TEST_F(ControlTest, AStepMovesEveryPaneToTheNextInstant) {
    for (bool backward : {false, true}) {
        SetUp();
        backward ? ctrl_->stepBackward() : ctrl_->stepForward();
        accept();
        for (int i = 0; i < 12; ++i)
            for (uint8_t ch = 0; ch < 2; ++ch)
                feed(ch, secondOfFrames(uint32_t(int64_t(kT0) + (backward ? -i : i)), 8, 0, 2));
        tick(3);
        const int64_t t0 = int64_t(kT0) * 1000;
        std::vector<int64_t> clocks{ctrl_->clockMs()};
        for (int step = 0; step < 2; ++step) {
            backward ? ctrl_->stepBackward() : ctrl_->stepForward();
            tick(3);
            clocks.push_back(ctrl_->clockMs());
        }
        if (backward)
            EXPECT_EQ(clocks, (std::vector<int64_t>{t0, t0 - 1000, t0 - 2000}));
        else
            EXPECT_EQ(clocks, (std::vector<int64_t>{t0, t0 + 133, t0 + 266}));
        const auto frames = output_.frames();
        ASSERT_EQ(frames.size(), 6u) << "both cameras' pictures at each of three instants";
        for (size_t i = 0; i < frames.size(); i += 2) {
            EXPECT_NE(frames[i].pane, frames[i + 1].pane);
            EXPECT_EQ(frames[i].hdr.timeMs(), frames[i + 1].hdr.timeMs());
            EXPECT_EQ(frames[i].hdr.timeMs(), clocks[i / 2]);
        }
    }
}

TEST_F(ControlTest, TheEndOfTheDayPausesOnceTheBufferRunsLow) {
    // Only 2 s after the start, while the buffer fed below reaches 22 s; the end is therefore
    // passed with plenty still queued.
    ctrl_->setSearchRangeEnd(Zu::DateTime(int32_t(kT0 + 2), 0));
    ctrl_->playForward();
    accept();
    feedSeconds(0, kT0, 23);
    // The limit of 400 ticks, 10 s of clock, makes the test fail rather than hang if the pause
    // does not come.
    for (int i = 0; i < 400 && ctrl_->state() != PlaybackState::Paused; ++i)
        tick();
    EXPECT_EQ(ctrl_->state(), PlaybackState::Paused);
    EXPECT_TRUE(ctrl_->endReached());
    EXPECT_EQ(output_.statuses().back().text, "||");
    // Four of the 23 GOPs were played, though the range ended after 2 s: the pause comes when the
    // buffer drops below 20, not at the moment the end is passed.
    EXPECT_EQ(ctrl_->bufferedGops(), 19);
    const size_t shown = output_.frames().size();
    tick(10);
    EXPECT_EQ(output_.frames().size(), shown) << "buffered GOPs stay unshown";
}

// Scrubbing: playback goes on from the new instant in its state, direction
// and speed, with a new search from that second; nothing while stopped.
TEST_F(ControlTest, ASeekSearchesAnewFromTheInstantAndKeepsTheState) {
    EXPECT_FALSE(ctrl_->seekTo(int64_t(kT0 + 100) * 1000));
    EXPECT_TRUE(requests_.log().empty());
    ctrl_->playForward();
    ctrl_->playForward();  // x2
    accept();
    feedSeconds(0, kT0, 20);
    tick(2);
    requests_.clear();
    ASSERT_TRUE(ctrl_->seekTo(int64_t(kT0 + 100) * 1000 + 500));
    EXPECT_EQ(requests_.log(), (std::vector<std::string>{"stop", "start 0 F 22:15:00", "data F"}));
    EXPECT_EQ(ctrl_->state(), PlaybackState::PlayForward);
    EXPECT_EQ(ctrl_->speedIndex(), 1);
    EXPECT_EQ(ctrl_->bufferedGops(), 0) << "the GOPs of the old place are gone";
    EXPECT_EQ(ctrl_->clockMs(), int64_t(kT0 + 100) * 1000 + 500);
    // The new place's frames play; an old block no longer gets in.
    accept();
    output_.clear();
    feedSeconds(0, kT0 + 100, 20);
    tick();
    ASSERT_FALSE(output_.frames().empty());
    EXPECT_EQ(output_.frames()[0].hdr.timeSeconds(), kT0 + 100);
    ctrl_->pausePlayback();
    ctrl_->playBackward();
    requests_.clear();
    ASSERT_TRUE(ctrl_->seekTo(int64_t(kT0) * 1000));
    EXPECT_EQ(requests_.log(), (std::vector<std::string>{"stop", "start 0 B 22:13:20", "data B"}));
    EXPECT_EQ(ctrl_->state(), PlaybackState::PlayBackward);
}

// Sound belongs to forward x1 alone. In the other states the status carries pane -1, while the
// chosen pane is kept aside for the return to x1.
TEST_F(ControlTest, StatusTextsAndTheRememberedSoundPane) {
    ctrl_->playForward();
    EXPECT_EQ(output_.statuses().back().text, "> x1");
    EXPECT_EQ(output_.statuses().back().soundPane, -1) << "no pane remembered yet";
    ctrl_->setAudioPane(2);  // the user switched sound on for pane 2
    ctrl_->pausePlayback();
    EXPECT_EQ(output_.statuses().back().text, "||");
    EXPECT_EQ(output_.statuses().back().soundPane, -1);
    // The pause silenced the status but did not forget the pane.
    EXPECT_EQ(ctrl_->savedAudioPane(), 2);
    ctrl_->playForward();
    EXPECT_EQ(output_.statuses().back().soundPane, 2) << "forward x1 sounds it again";
    ctrl_->playForward();  // x2: silent
    EXPECT_EQ(output_.statuses().back().soundPane, -1);
    ctrl_->stepForward();
    EXPECT_EQ(output_.statuses().back().text, ">|");
    ctrl_->stepBackward();
    EXPECT_EQ(output_.statuses().back().text, "|<");
    ctrl_->stopPlayback();
    EXPECT_EQ(output_.statuses().back().text, "S");
    EXPECT_EQ(ctrl_->speedIndex(), 0) << "a stop goes back to x1";
    // The first press starts at x1 and the next two go to x2 and x4, so "< x4" also shows that the
    // stop had reset the speed.
    ctrl_->playBackward();
    ctrl_->playBackward();
    ctrl_->playBackward();
    EXPECT_EQ(output_.statuses().back().text, "< x4");
    ctrl_->stopPlayback();
    EXPECT_EQ(output_.statuses().back().text, "S");
    // No tick has run in this test, so the clock must still be where SetUp put it, whatever
    // commands came between.
    EXPECT_EQ(ctrl_->clockMs(), int64_t(kT0) * 1000) << "the clock survives a stop";
}

// Blocks name no search, so old ones can be told from new only by when they arrive: from the new
// start until its acceptance everything is refused.
TEST_F(ControlTest, TheOldSearchCannotFillTheNewOne) {
    ctrl_->playForward();
    accept();
    feedSeconds(0, kT0, 5);
    ASSERT_EQ(ctrl_->bufferedGops(), 5);
    requests_.clear();
    ctrl_->playBackward();
    // The stop goes out first; what arrives before the recorder accepts the
    // new search belongs to the old one and is not queued.
    EXPECT_EQ(requests_.log(), (std::vector<std::string>{"stop", "start 0 B 22:13:20", "data B"}));
    // The five forward GOPs are dropped with the change of direction, before any answer from the
    // recorder.
    EXPECT_EQ(ctrl_->bufferedGops(), 0);
    const Bytes late = compactBlock(0, secondOfFrames(kT0 + 5, 30));
    EXPECT_EQ(ctrl_->addSearchBlock(late.data(), late.size(), 0), -1);
    accept();
    // Built the same way as the late block; what lets it in is the acceptance just before it.
    const Bytes fresh = compactBlock(0, secondOfFrames(kT0, 30));
    EXPECT_EQ(ctrl_->addSearchBlock(fresh.data(), fresh.size(), 0), 0);
    EXPECT_EQ(ctrl_->bufferedGops(), 1);
}

// Covers two ways a search can fail: a status in place of data while playing, and a refusal of the
// start itself.
TEST_F(ControlTest, RecorderStatusesStopPlaybackAndAreReportedWithTheirTexts) {
    // The name in brackets is the one given to setServerName. The refusals of a start further down
    // are reported without it.
    const std::map<int, std::string> texts = {{10, "[DVR1] Server is Search"},
                                              {11, "[DVR1] Server is Backup"},
                                              {20, "[DVR1] Not ready SearchStartReq"},
                                              {21, "[DVR1] Search Error"},
                                              {22, "[DVR1] No Data"},
                                              {30, "[DVR1] Hidden Channel"}};
    for (const auto& [status, text] : texts) {
        SetUp();
        ctrl_->playForward();
        accept();
        ctrl_->onSearchData(1, 2, nullptr, 0);
        EXPECT_EQ(ctrl_->state(), PlaybackState::PlayForward) << "status 1: nothing there";
        // Nothing is buffered here, so even 22 stops at once; with GOPs still queued it is held
        // back, as the test of the archive's end shows.
        ctrl_->onSearchData(uint8_t(status), 0, nullptr, 0);
        EXPECT_EQ(ctrl_->state(), PlaybackState::Stopped) << status;
        EXPECT_FALSE(ctrl_->ticking());
        EXPECT_EQ(output_.reports(), (std::vector<std::string>{text}));
    }
    // Refused starts.
    const std::pair<std::pair<int, int>, const char*> refusals[] = {
        {{2, 0}, "Invalid search parameter"},
        {{1, 0}, "Too many search connection"},
        {{0, 1}, "No data"}};
    // The pair is the reply's status and its no-data flag, so {0, 1} is a search that was accepted
    // but found nothing.
    for (const auto& [reply, text] : refusals) {
        SetUp();
        ctrl_->playForward();
        ctrl_->onSearchStartResult(uint8_t(reply.first), uint8_t(reply.second));
        EXPECT_EQ(ctrl_->state(), PlaybackState::Stopped);
        EXPECT_EQ(output_.reports(), (std::vector<std::string>{text}));
    }
}

// Status 22 with GOPs still buffered is put off: the threshold of 20 no longer holds playback
// back, and the report and the pause come when the buffer is empty.
TEST_F(ControlTest, NoDataAtTheArchivesEndPlaysOutTheBufferThenPauses) {
    ctrl_->playForward();
    accept();
    feedSeconds(0, kT0, 21);
    ctrl_->onSearchData(22, 0, nullptr, 0);
    EXPECT_EQ(ctrl_->state(), PlaybackState::PlayForward);
    EXPECT_TRUE(output_.reports().empty()) << "not yet: 21 GOPs are still to be shown";
    requests_.clear();
    // The 21 s buffered need about 21000 / 25 = 840 ticks; 2000 leave room and still bound the
    // loop.
    for (int i = 0; i < 2000 && ctrl_->state() != PlaybackState::Paused; ++i)
        tick();
    EXPECT_EQ(ctrl_->state(), PlaybackState::Paused);
    // All 630 frames, including those of the last 19 GOPs, which would otherwise wait for more
    // data.
    EXPECT_EQ(output_.frames().size(), 21u * 30u) << "every buffered frame was shown";
    EXPECT_EQ(output_.frames().back().hdr.timeSeconds(), kT0 + 20);
    EXPECT_EQ(output_.reports(), (std::vector<std::string>{"[DVR1] No Data"}));
    EXPECT_EQ(requests_.count("data"), 0) << "nothing more is asked for";
    // Play again: a new search from where the clock stands.
    requests_.clear();
    ctrl_->playForward();
    // Unlike an ordinary resume after a pause, this one cannot go on with the old search, which
    // has nothing left to give.
    EXPECT_EQ(requests_.count("start"), 1);
}

TEST_F(ControlTest, AFailedStopRequestIsReportedAndNothingMoreIsSent) {
    // Set before the first press because the stop is the first request of a new search; when it
    // fails, neither the start nor the request for data may follow.
    requests_.failStop = true;
    ctrl_->playForward();
    EXPECT_EQ(requests_.log(), (std::vector<std::string>{"stop"}));
    EXPECT_EQ(output_.reports(), (std::vector<std::string>{"Failed to search stop"}));
    // The state is the one the press asked for, even though no search was started.
    EXPECT_EQ(ctrl_->state(), PlaybackState::PlayForward);
}

// Each refusal must return -1 and leave the queue as it was; a block is taken whole or not at all.
TEST_F(ControlTest, HostileBlocksAreRefused) {
    ctrl_->playForward();
    accept();
    Bytes tooShort = compactBlock(0, secondOfFrames(kT0, 3));
    tooShort.resize(tooShort.size() - 1);  // the last payload passes the end
    // Channels count from 0 and SetUp allows four, so 9 is out of range although the block is
    // otherwise well formed.
    const Bytes otherChannel = compactBlock(9, secondOfFrames(kT0, 3));
    const Bytes good = compactBlock(0, secondOfFrames(kT0, 3));
    EXPECT_EQ(ctrl_->addSearchBlock(tooShort.data(), tooShort.size(), 0), -1);
    EXPECT_EQ(ctrl_->addSearchBlock(otherChannel.data(), otherChannel.size(), 0), -1)
        << "channel 10 of a 4-camera search";
    EXPECT_EQ(ctrl_->addSearchBlock(good.data(), good.size(), 2), -1) << "no layout 2";
    EXPECT_EQ(ctrl_->addSearchBlock(good.data(), 100, 0), -1);
    EXPECT_EQ(ctrl_->bufferedGops(), 0);
    // The same bytes with their full size and layout 0 are accepted, so the refusals above came
    // from the arguments and not from the contents.
    EXPECT_EQ(ctrl_->addSearchBlock(good.data(), good.size(), 0), 0);
}

TEST_F(ControlTest, PaddedBlocksOfModelsFourToNineAreShownWithCodingFive) {
    // Set before the search starts. The blocks then go through onSearchData, which is given no
    // layout, so the control has to choose it by the model.
    ctrl_->setRecorderModel(4);
    ctrl_->playForward();
    accept();
    for (int i = 0; i < 20; ++i) {
        const Bytes b = paddedBlock(0, secondOfFrames(kT0 + uint32_t(i), 2), 0x0001);
        // Status 0 means a block is attached. The channel passed here counts from 1, while the one
        // inside the block counts from 0.
        ctrl_->onSearchData(0, 1, b.data(), b.size());
    }
    // Exactly the 20 needed, so the single tick that follows can show a frame.
    ASSERT_EQ(ctrl_->bufferedGops(), 20);
    tick();
    const auto frames = output_.frames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].coding, 5);
    EXPECT_EQ(frames[0].length, 16u);
    EXPECT_EQ(frames[0].hdr.event(), 0x0001) << "the GOP's event bits";
}

TEST_F(ControlTest, TheTickRunsOnTheMultimediaTimer) {
    // The real timer: after 20 GOPs arrive, frames flow within a few ticks,
    // and stop returns with no tick running.
    FakeRequests requests;
    FakeOutput output;
    // Built without a timer argument, so the control uses its own; the fixture's control, with the
    // manual one, takes no part in this test.
    CSearchCtrl ctrl(requests, output);
    ctrl.setRecorderModel(1);
    ctrl.setSearchRangeBegin(Zu::DateTime(int32_t(kT0 - 60), 0));
    ctrl.setSearchRangeEnd(Zu::DateTime(int32_t(kT0 + 60), 0));
    ctrl.setSearchPosition(int64_t(kT0) * 1000);
    ctrl.playForward();
    ctrl.onSearchStartResult(0, 0);
    for (int i = 0; i < 20; ++i) {
        const Bytes b = compactBlock(0, secondOfFrames(kT0 + uint32_t(i), 30));
        ASSERT_EQ(ctrl.addSearchBlock(b.data(), b.size(), 0), 0);
    }
    // Polls for at most 200 x 10 ms = 2 s and leaves as soon as five frames are out, which keeps
    // the test quick on a fast machine and patient on a slow one.
    for (int i = 0; i < 200 && output.frames().size() < 5; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(output.frames().size(), 5u);
    ctrl.stopPlayback();
    EXPECT_FALSE(ctrl.ticking());
    // Read after the stop has returned; a tick still running then could add a frame during the
    // wait and change the count.
    const size_t shown = output.frames().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(output.frames().size(), shown);
}

TEST(ControlThreads, CommandsBlocksAndTicksFromTheirOwnThreadsStayConsistent) {
    // The user-interface thread's commands, the connection thread's blocks,
    // statuses and stops, and the timer's ticks, all at once: no deadlock,
    // no frame out of its GOP, and the control ends in a state it can report.
    FakeRequests requests;
    FakeOutput output;
    CSearchCtrl ctrl(requests, output);
    ctrl.setRecorderModel(1);
    ctrl.setSearchRangeBegin(Zu::DateTime(int32_t(kT0 - 3600), 0));
    ctrl.setSearchRangeEnd(Zu::DateTime(int32_t(kT0 + 3600), 0));
    ctrl.setSearchPosition(int64_t(kT0) * 1000);
    // Written by this thread and read by the connection thread, hence atomic.
    std::atomic<bool> done{false};
    std::thread connection([&] {
        uint32_t second = kT0;
        for (int i = 0; !done; ++i) {
            // Repeated in every round because the other thread may have started a new search in
            // the meantime, whose blocks are refused until it is accepted.
            ctrl.onSearchStartResult(0, 0);
            const Bytes b = compactBlock(uint8_t(i % 4), secondOfFrames(second, 30));
            ctrl.onSearchData(0, uint8_t(i % 4 + 1), b.data(), b.size());
            // The second moves on after all four channels have had their GOP for it: i = 0 to 3
            // feed kT0, i = 4 to 7 feed kT0 + 1.
            if (i % 4 == 3) ++second;
            if (i % 500 == 499) ctrl.onSearchData(21, 0, nullptr, 0);  // stops playback
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    using Cmd = void (CSearchCtrl::*)();
    const Cmd commands[] = {&CSearchCtrl::playForward,  &CSearchCtrl::playBackward,
                            &CSearchCtrl::pausePlayback, &CSearchCtrl::stepForward,
                            &CSearchCtrl::stepBackward, &CSearchCtrl::playForward,
                            &CSearchCtrl::stopPlayback};
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    // i * 7 vanishes in the remainder, so the index is i / 3 modulo 7: rounds 0 to 2 play forward,
    // 3 to 5 backward, and 18 to 20 stop, after which the list begins again.
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        (ctrl.*commands[(i * 7 + i / 3) % 7])();
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    done = true;
    // The join comes before the last stop, so that no late acceptance or block can follow it and
    // disturb the two checks below.
    connection.join();
    ctrl.stopPlayback();
    EXPECT_EQ(ctrl.state(), PlaybackState::Stopped);
    EXPECT_EQ(ctrl.bufferedGops(), 0);
    // The first payload byte is compared with the low 8 bits of the header's frame index; a
    // mismatch would mean a header was paired with another frame's data.
    for (const auto& f : output.frames())
        EXPECT_EQ(f.firstByte, uint8_t(f.hdr.frameIdx())) << "each payload is its own frame's";
}

}  // namespace

/*
 * Feeds LatenessGate scripted frames and checks which ones it admits. Lateness is how much further
 * arrival time has advanced than stream time since a reference frame, so the two clocks need no
 * common origin. State carries over from frame to frame, so the order of the steps matters.
 * Arrival times are passed in or come from a fake clock, and no test has to sleep.
 */
#include <gtest/gtest.h>

#include <vector>

#include "media/LatenessGate.h"

namespace {

using media::LatenessGate;
using Clock = LatenessGate::Clock;
using std::chrono::milliseconds;

// One frame: its stream time and arrival (ms from the start of each clock),
// whether it is a key frame, and whether the gate is to show it.
struct Step {
    int64_t streamMs;
    int64_t arrivalMs;
    bool key;
    bool shown;
};

constexpr uint32_t kStreamStart = 1241199587;  // seconds of the first frame

std::vector<bool> run(LatenessGate& gate, const std::vector<Step>& steps) {
    std::vector<bool> shown;
    // Both origins are the same on every call, so a second run on the same gate continues the
    // timeline of the first.
    const Clock::time_point t0 = Clock::time_point(std::chrono::hours(1000));
    for (const Step& s : steps) {
        const int64_t us = s.streamMs * 1000;
        const uint32_t seconds = uint32_t(int64_t(kStreamStart) + us / 1000000);
        const uint32_t micros = uint32_t(us % 1000000);
        shown.push_back(gate.admit(seconds, micros, s.key, t0 + milliseconds(s.arrivalMs)));
    }
    return shown;
}

std::vector<bool> expected(const std::vector<Step>& steps) {
    std::vector<bool> out;
    for (const Step& s : steps)
        out.push_back(s.shown);
    return out;
}

// Lateness is arrival minus stream time, less the same difference for the reference. In the first
// case 390 - 100 = 290 ms is still shown. In the earlier-arrival case the reference falls from 200
// to 40 - 33 = 7, so the next frame is 380 - 66 - 7 = 307 ms late and dropped.
TEST(LatenessGate, DecidesFrameByFrame) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"on time with jitter below the threshold: everything shown",
         {{0, 0, true, true},
          {33, 150, false, true},
          {66, 70, false, true},
          {100, 390, false, true},
          {133, 140, true, true}}},
        {"falls behind: drop to the next key frame, which is on time again",
         {{0, 0, true, true},
          {33, 40, false, true},
          {66, 200, false, true},
          {100, 420, false, false},  // 320 ms late
          {133, 421, false, false},  // dropping, even though less late now
          {166, 422, false, false},
          {200, 423, true, true},  // key frame, 223 ms: the drop ends
          {233, 424, false, true}}},
        {"a late key frame is shown; dropping goes on to the next one",
         {{0, 0, true, true},
          {33, 500, false, false},
          {66, 900, true, true},  // 834 ms late: shown
          {100, 901, false, false},
          {133, 902, false, false},
          {166, 903, true, true},  // still late: shown, re-based here
          {200, 940, false, true},
          {233, 970, false, true}}},
        {"a late key frame outside a drop is shown",
         {{0, 0, true, true}, {33, 30, false, true}, {66, 700, true, true}}},
        {"an earlier arrival than ever becomes the reference",
         {{0, 200, true, true},
          {33, 40, false, true},  // 193 ms earlier than the first
          {66, 380, false, false},
          {100, 381, true, true}}},
        {"the recorder's clock jumps back or forward: re-based, not dropped",
         {{0, 0, true, true},
          {-3600000, 33, false, true},
          {-3599967, 66, false, true},
          {86400000, 100, false, true},
          {86400033, 133, false, true}}},
        {"a jump of less than 5 s counts as lateness",
         {{0, 0, true, true}, {-4000, 33, false, false}, {33, 66, true, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new gate per case, so no reference or unfinished drop leaks into the next one.
        LatenessGate gate;
        EXPECT_EQ(run(gate, c.steps), expected(c.steps));
    }
}

TEST(LatenessGate, KeepsLatenessAndCountsDrops) {
    LatenessGate gate(milliseconds(100));
    // 50 - 33 = 17 ms, below the threshold of 100 set here.
    run(gate, {{0, 0, true, true}, {33, 50, false, true}});
    EXPECT_EQ(gate.lateness(), milliseconds(17));
    EXPECT_FALSE(gate.dropping());
    // 234 ms late starts the drop; the next frame is 301 - 100 = 201 ms late, and that latest
    // value is what lateness() reports, although the frame was dropped.
    run(gate, {{66, 300, false, false}, {100, 301, false, false}});
    EXPECT_EQ(gate.lateness(), milliseconds(201));
    EXPECT_TRUE(gate.dropping());
    EXPECT_EQ(gate.framesDropped(), 2u);
    // This key frame is only 7 ms late, so it ends the drop against the old reference and no
    // re-basing is counted.
    run(gate, {{133, 140, true, true}});
    EXPECT_FALSE(gate.dropping());
    EXPECT_EQ(gate.rebases(), 0u);

    // After reset the next frame is the new reference, however late.
    gate.reset();
    run(gate, {{0, 5000, false, true}, {33, 5040, false, true}});
    // Measured from the frame after the reset: 5040 - 5000 - 33 = 7.
    EXPECT_EQ(gate.lateness(), milliseconds(7));
}

TEST(LatenessGate, TakesArrivalFromTheClockItWasGiven) {
    Clock::time_point now = Clock::time_point(std::chrono::hours(5));
    // The lambda captures `now` by reference, so advancing the variable moves the gate's clock for
    // calls to admit without an arrival time.
    LatenessGate gate(LatenessGate::kDefaultThreshold, [&now] { return now; });
    EXPECT_TRUE(gate.admit(kStreamStart, 0, true));
    now += milliseconds(500);
    // 500 ms passed on the clock but 33 ms in the stream: 467 ms late, and not a key frame.
    EXPECT_FALSE(gate.admit(kStreamStart, 33000, false));
    EXPECT_EQ(gate.lateness(), milliseconds(467));
    now += milliseconds(1);
    // Still 501 - 66 = 435 ms late, but admitted because it is a key frame.
    EXPECT_TRUE(gate.admit(kStreamStart, 66000, true));
}

}  // namespace

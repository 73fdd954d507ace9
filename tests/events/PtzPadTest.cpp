// The PTZ pad's logic: what each control asks the recorder for, the speed, and
// the stop that ends every move, also when its release is lost.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "events/PtzPad.h"

namespace {

using events::PtzControl;
using events::PtzPad;

// Records each request as "server/channel command value speed".
struct Recorder {
    std::optional<PtzPad::Target> target = PtzPad::Target{"dvr-1", 2};
    std::vector<std::string> sent;
    bool sendResult = true;

    PtzPad pad() {
        return PtzPad(
            [this] { return target; },
            [this](const PtzPad::Target& t, uint8_t command, uint8_t value, uint8_t speed) {
                sent.push_back(t.server + "/" + std::to_string(t.channel) + " " +
                               std::to_string(command) + " " + std::to_string(value) + " " +
                               std::to_string(speed));
                return sendResult;
            });
    }
};

TEST(PtzPadTest, EachHeldControlMovesOnPressAndStopsOnRelease) {
    struct {
        PtzControl control;
        int command;
    } cases[] = {{PtzControl::UpLeft, 6},    {PtzControl::Up, 2},       {PtzControl::UpRight, 8},
                 {PtzControl::Left, 4},      {PtzControl::Stop, 1},     {PtzControl::Right, 5},
                 {PtzControl::DownLeft, 7},  {PtzControl::Down, 3},     {PtzControl::DownRight, 9},
                 {PtzControl::ZoomIn, 10},   {PtzControl::ZoomOut, 11}, {PtzControl::FocusIn, 12},
                 {PtzControl::FocusOut, 13}, {PtzControl::IrisIn, 14},  {PtzControl::IrisOut, 15}};
    for (const auto& c : cases) {
        Recorder r;
        PtzPad pad = r.pad();
        pad.press(c.control);
        EXPECT_TRUE(pad.isHeld());
        pad.release(c.control);
        EXPECT_FALSE(pad.isHeld());
        EXPECT_EQ(r.sent, (std::vector<std::string>{
                              "dvr-1/2 " + std::to_string(c.command) + " 0 60", "dvr-1/2 1 0 60"}))
            << events::ptzControl(c.control).caption;
    }
}

TEST(PtzPadTest, SpeedWrapsBetweenTenAndOneHundredAndItsReleaseStops) {
    Recorder r;
    PtzPad pad = r.pad();
    EXPECT_EQ(pad.speedText(), "x6");
    for (int i = 0; i < 5; ++i) {
        pad.press(PtzControl::SpeedDown);
        pad.release(PtzControl::SpeedDown);
    }
    EXPECT_EQ(pad.speed(), 10);
    EXPECT_EQ(pad.speedText(), "x1");
    pad.press(PtzControl::SpeedDown);
    EXPECT_EQ(pad.speed(), 100);
    EXPECT_EQ(pad.speedText(), "x10");
    pad.release(PtzControl::SpeedDown);
    pad.press(PtzControl::SpeedUp);
    EXPECT_EQ(pad.speed(), 10);
    pad.release(PtzControl::SpeedUp);
    // Nothing is sent on a speed press; each release sends one stop.
    EXPECT_EQ(r.sent.size(), 7u);
    for (const std::string& s : r.sent)
        EXPECT_EQ(s.substr(0, 10), "dvr-1/2 1 ");
    // The next move carries the new speed.
    r.sent.clear();
    pad.press(PtzControl::Up);
    EXPECT_EQ(r.sent.front(), "dvr-1/2 2 0 10");
}

TEST(PtzPadTest, PresetAndTourClicksSendTheNumberOfTheirBox) {
    Recorder r;
    PtzPad pad = r.pad();
    pad.click(PtzControl::PresetGoto, "17");
    pad.click(PtzControl::PresetSet, "128");
    pad.click(PtzControl::PresetDelete, "1");
    pad.click(PtzControl::TourStart, "20 sec");
    pad.click(PtzControl::TourStart2, "3 sec");
    pad.click(PtzControl::TourStart, "");  // nothing chosen: nothing sent
    pad.press(PtzControl::PresetGoto);     // clicks only
    EXPECT_EQ(r.sent,
              (std::vector<std::string>{"dvr-1/2 22 17 60", "dvr-1/2 20 128 60", "dvr-1/2 21 1 60",
                                        "dvr-1/2 29 20 60", "dvr-1/2 30 3 60"}));
    EXPECT_EQ(events::ptzTourEntries().front(), "1 sec");
    EXPECT_EQ(events::ptzPresetEntries().size(), 128u);
}

TEST(PtzPadTest, WithoutATargetNothingIsSent) {
    Recorder r;
    r.target.reset();
    PtzPad pad = r.pad();
    pad.press(PtzControl::Up);
    pad.release(PtzControl::Up);
    pad.click(PtzControl::PresetGoto, "5");
    pad.releaseLost();
    EXPECT_TRUE(r.sent.empty());
}

TEST(PtzPadTest, ALostReleaseStopsTheCameraThatIsMoving) {
    Recorder r;
    PtzPad pad = r.pad();
    pad.press(PtzControl::ZoomIn);
    // The selection moves to another camera while the button is held, then
    // the release is lost (a modal box took the mouse).
    r.target = PtzPad::Target{"dvr-2", 0};
    pad.releaseLost();
    EXPECT_EQ(r.sent, (std::vector<std::string>{"dvr-1/2 10 0 60", "dvr-1/2 1 0 60"}));
    EXPECT_FALSE(pad.isHeld());
    // A second loss, or the late release, sends at most the one stop of the
    // release.
    pad.releaseLost();
    EXPECT_EQ(r.sent.size(), 2u);
}

TEST(PtzPadTest, PressingAnotherCameraStopsTheFirstBeforeMoving) {
    Recorder r;
    PtzPad pad = r.pad();
    pad.press(PtzControl::Left);
    r.target = PtzPad::Target{"dvr-2", 0};
    pad.press(PtzControl::Right);
    pad.release(PtzControl::Right);
    EXPECT_EQ(r.sent, (std::vector<std::string>{"dvr-1/2 4 0 60", "dvr-1/2 1 0 60",
                                                "dvr-2/0 5 0 60", "dvr-2/0 1 0 60"}));
}

TEST(PtzPadTest, AFailedMoveStillEndsWithAStopAttempt) {
    Recorder r;
    r.sendResult = false;
    PtzPad pad = r.pad();
    pad.press(PtzControl::Down);
    EXPECT_TRUE(pad.isHeld()) << "part of the move may have gone out";
    pad.release(PtzControl::Down);
    EXPECT_EQ(r.sent.back(), "dvr-1/2 1 0 60");
}

}  // namespace

// Reading emergency-call notice texts and the pane group they name.
#include <gtest/gtest.h>

#include "protocol/EmergencyCall.h"

namespace {

using protocol::EmergencyContext;
using protocol::parseEmergencyCall;

// Sets the server type and leaves every other field at its default, so a test that needs cameras
// or settings adds them itself.
EmergencyContext contextFor(const std::string& serverType) {
    EmergencyContext c;
    c.serverType = serverType;
    return c;
}

TEST(EmergencyCallText, IsReadAsTheServerTypeWritesIt) {
    // With 21 filler letters in front, "101)a" yields 101: the filler is skipped and the number
    // runs up to the closing bracket. An ended call has one more letter to skip.
    const std::string started21(21, 's');  // dropped from piece 1 of a started call
    const std::string ended22(22, 'e');    // and of an ended one
    // A panel text needs three pieces and a single "(" in the middle one. Up to two digits after
    // it give the channel, with or without a ")", and 0 or 17 is out of range. In the caption the
    // long unit loses its first six characters while "U7" stays whole. Building texts take numbers
    // from the first two pieces; a piece too short to hold one counts as 0 and still gives a call,
    // but a missing ")" gives none.
    const struct {
        const char* what;
        const char* serverType;
        uint16_t code;
        std::string text;
        int channel;  // 0: no call
        const char* caption;
    } cases[] = {
        {"panel, started", "PNL_4100", 119, "BLOCK-A-UNIT-0712,ZONE(03),door", 3,
         "Emergency Call\nA-UNIT-0712"},
        {"panel, short unit", "PNL_4100", 120, "U7,(16,x", 16, "Emergency Call\nU7"},
        {"panel, one digit after (", "PNL_4100", 119, "U7,(9,x", 9, "Emergency Call\nU7"},
        {"panel, nothing after (", "PNL_4100", 119, "U7,(,x", 0, nullptr},
        {"panel, channel 00", "PNL_4100", 119, "U7,(00),x", 0, nullptr},
        {"panel, channel 17", "PNL_4100", 119, "U7,(17),x", 0, nullptr},
        {"panel, no (", "PNL_4100", 119, "U7,ZONE 03,x", 0, nullptr},
        {"panel, two (", "PNL_4100", 119, "U7,Z(0(3,x", 0, nullptr},
        {"two pieces", "PNL_4100", 119, "U7,(03)", 0, nullptr},
        {"four pieces", "PNL_4100", 119, "U7,(03),x,y", 0, nullptr},
        {"building, started", "Marrowind", 119, started21 + "101)a,HO205)b,CAM(07)", 7,
         "Emergency Call\n[101]Dong, [205]Ho, Channel[7]"},
        {"building, ended", "Marrowind", 120, ended22 + "12)a,xx3)b,(16", 16,
         "Emergency Call\n[12]Dong, [3]Ho, Channel[16]"},
        {"building, short pieces", "Marrowind", 119, "ab)a,x)b,(05)", 5,
         "Emergency Call\n[0]Dong, [0]Ho, Channel[5]"},
        {"building, no ) in piece 1", "Marrowind", 119, started21 + "101,HO205)b,(07)", 0, nullptr},
        {"building, no ) in piece 2", "Marrowind", 119, started21 + "101)a,HO205,(07)", 0, nullptr},
        {"other server type", "None", 119, "U7,(03),x", 0, nullptr},
        {"other code", "PNL_4100", 200, "U7,(03),x", 0, nullptr},
    };
    for (const auto& c : cases) {
        auto call = parseEmergencyCall(c.code, c.text, contextFor(c.serverType));
        if (c.channel == 0) {
            EXPECT_FALSE(call.has_value()) << c.what;
            // Skips the checks below, which would dereference an empty optional; the null caption
            // of these rows is therefore not used.
            continue;
        }
        ASSERT_TRUE(call.has_value()) << c.what;
        EXPECT_EQ(call->channel, c.channel) << c.what;
        EXPECT_EQ(call->caption, c.caption) << c.what;
        EXPECT_EQ(call->started, c.code == 119) << c.what;
    }
}

TEST(EmergencyCallGroup, StaysWithinTheServersCameras) {
    // In these rows a layout of 1 or less gives the camera alone, and a larger one the aligned
    // block of four that holds it: for camera 14, 14 - 14 % 4 = 12, so 12 to 15. A camera index
    // beyond the count gives an empty group.
    const struct {
        int index, layout, cameras;
        std::vector<int> group;
    } cases[] = {
        {5, 0, 16, {5}},          {5, 1, 16, {5}},
        {5, 2, 16, {4, 5, 6, 7}}, {14, 3, 16, {12, 13, 14, 15}},
        {6, 4, 8, {4, 5, 6, 7}},  {2, 100000, 4, {0, 1, 2, 3}},
        {3, -5, 16, {3}},         {9, 1, 8, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(protocol::emergencyGroup(c.index, c.layout, c.cameras), c.group)
            << "camera " << c.index << " layout " << c.layout << " of " << c.cameras;
}

TEST(EmergencyCallGroup, UsesTheCallingCamerasSetting) {
    EmergencyContext context = contextFor("PNL_4100");
    context.cameraCount = 4;
    // Channels in the text count from 1 and settings from 0, so "(03)" picks entry 2. Its layout 2
    // and popup flag reach the call, and camera index 2 of 4 yields the group 0 to 3.
    context.settings[2] = {2, true};
    auto call = parseEmergencyCall(119, "U,(03),x", context);
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->layout, 2);
    EXPECT_TRUE(call->popup);
    EXPECT_EQ(call->cameras, (std::vector<int>{0, 1, 2, 3}));
}

TEST(EmergencyCallContext, ComesFromTheConfigurationDocument) {
    DVR::Config config;
    ASSERT_EQ(config.loadText("[EMERGENCY+3]\nlayout = 3\npopup = 1\n"
                              "[NETSERVER]\nemergencySvr = Marrowind\n"
                              "[ZENDFLAG]\nendFlag = 1\n"),
              DVR::Config::kLoaded);
    // The camera count is passed in and not taken from the document. Section EMERGENCY+3 lands in
    // settings[2], while camera 4 has no section and keeps layout 0 without popup.
    EmergencyContext context = protocol::emergencyContextFrom(config, 8);
    EXPECT_EQ(context.serverType, "Marrowind");
    EXPECT_EQ(context.cameraCount, 8);
    EXPECT_EQ(context.settings[2].layout, 3);
    EXPECT_TRUE(context.settings[2].popup);
    EXPECT_EQ(context.settings[3].layout, 0);
    EXPECT_FALSE(context.settings[3].popup);
}

}  // namespace

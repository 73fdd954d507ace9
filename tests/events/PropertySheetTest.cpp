// The rows of the properties pane for servers, cameras, alarms, maps and panes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/Config.h"
#include "events/PropertySheet.h"

namespace {

using events::PropertyCategory;
using events::PropertyRow;
using events::PropertySheet;

// Keeps the sheet's order, so a comparison checks both which categories exist and where they
// stand, apart from their rows.
std::vector<std::string> categoryNames(const PropertySheet& sheet) {
    std::vector<std::string> names;
    for (const auto& c : sheet)
        names.push_back(c.name);
    return names;
}

// The same for the captions of one category, for tests that check the layout separately from the
// values.
std::vector<std::string> captions(const PropertyCategory& c) {
    std::vector<std::string> out;
    for (const auto& r : c.rows)
        out.push_back(r.caption);
    return out;
}

TEST(PropertySheetTest, AServerThatNeverLoggedInShowsItsEntryOnly) {
    // The version is empty, the model is zero and the network settings are absent. The rows that
    // depend on a login are then left out altogether, not shown as "Unknown" or as port 0.
    events::ServerFacts server{"Lobby", "10.0.0.5", 5000, true, "", 0, 0, 0, std::nullopt};
    PropertySheet sheet = events::serverProperties(server);
    EXPECT_EQ(
        sheet,
        (PropertySheet{{"System", {{"Name", "Lobby"}}},
                       {"Connection",
                        {{"IP", "10.0.0.5"}, {"TCP Port", "5000"}, {"Auto Connection", "Yes"}}}}));
}

TEST(PropertySheetTest, ALoggedInServerShowsModelVideoVersionAndItsServicePorts) {
    DVR::NetServerSetting net;
    net.udpPort = 5101;
    net.webSvrPort = 8081;
    // Model 1 appears twice because the variant also decides the name: 6 and 0 give different
    // texts. Video 0 is NTSC, 1 is PAL and 2 falls back to "Unknown", as does model 10, and the
    // row stays in place in both cases.
    struct {
        uint32_t model;
        uint8_t variant;
        uint8_t video;
        const char* modelText;
        const char* videoText;
    } cases[] = {{1, 6, 0, "TL4-A", "NTSC"},
                 {1, 0, 1, "TL4-B", "PAL"},
                 {7, 5, 2, "TL4-D", "Unknown"},
                 {10, 0, 0, "Unknown", "NTSC"}};
    for (const auto& c : cases) {
        events::ServerFacts server{"Lobby", "10.0.0.5", 5000,    false, "2.1.3",
                                   c.model, c.variant,  c.video, net};
        PropertySheet sheet = events::serverProperties(server);
        ASSERT_EQ(sheet.size(), 2u);
        EXPECT_EQ(sheet[0].rows, (std::vector<PropertyRow>{{"Name", "Lobby"},
                                                           {"Model", c.modelText},
                                                           {"Video", c.videoText},
                                                           {"Version", "2.1.3"}}))
            << c.model;
        // The two ports from the network settings stand between "TCP Port" and "Auto Connection",
        // so the row order changes once they are known.
        EXPECT_EQ(sheet[1].rows, (std::vector<PropertyRow>{{"IP", "10.0.0.5"},
                                                           {"TCP Port", "5000"},
                                                           {"UDP Port", "5101"},
                                                           {"Web Port", "8081"},
                                                           {"Auto Connection", "No"}}));
    }
}

// A configuration whose channel 2 has a different value in each profile, so a
// row that reads the wrong profile shows.
DVR::Config cameraConfig() {
    DVR::Config config;
    config.system.name = "Front DVR";
    config.camera(2)->name = "Gate";
    config.camera(2)->ptz.model = "PELCO-D";
    config.camera(2)->size = 0;
    // One setting is changed per profile, so each lands in a single cell of the extended view:
    // size 10 reads "704x576" under AlarmIn, rate 3 reads "3.75" under Motion, network rate 22
    // reads "6.25" under Panic, and network quality 4 reads "Lowest" under Motion.
    config.camera(DVR::CameraKind::AlarmInCamera, 2)->size = 10;
    config.camera(DVR::CameraKind::MotionCamera, 2)->fps = 3;
    config.camera(DVR::CameraKind::NetPanicCamera, 2)->fps = 22;
    config.camera(DVR::CameraKind::NetMotionCamera, 2)->quality = 4;
    // Clears the recording times of the four profiles shown under "Pre Record" and "Post Record",
    // so defaults cannot hide a wrong read. It must run before the two assignments below, which it
    // would otherwise overwrite.
    for (DVR::CameraKind kind : {DVR::CameraKind::Camera, DVR::CameraKind::AlarmInCamera,
                                 DVR::CameraKind::MotionCamera, DVR::CameraKind::PanicCamera}) {
        config.camera(kind, 2)->preAlarm = 0;
        config.camera(kind, 2)->postAlarm = 0;
    }
    // Value 1 is shown as "5 Sec" and value 16 as "Continue".
    config.camera(DVR::CameraKind::PanicCamera, 2)->preAlarm = 1;
    config.camera(DVR::CameraKind::AlarmInCamera, 2)->postAlarm = 16;
    return config;
}

TEST(PropertySheetTest, AModelTwoCameraShowsItsProfileInGeneral) {
    // The model only selects the view. The test passes the matching flag to cameraProperties
    // itself, so this assertion ties the flag to the model number.
    ASSERT_FALSE(events::extendedCameraView(2));
    PropertySheet sheet = events::cameraProperties(2, cameraConfig(), false);
    EXPECT_EQ(categoryNames(sheet), (std::vector<std::string>{"System", "General"}));
    EXPECT_EQ(sheet[0].rows, (std::vector<PropertyRow>{{"Name", "Front DVR"}}));
    // The values come from the normal profile alone: the size is "704x480", not the alarm
    // profile's "704x576", and the rate is "15", not the motion profile's "3.75". The channel
    // argument 2 is shown unchanged.
    EXPECT_EQ(sheet[1].rows, (std::vector<PropertyRow>{{"Name", "Gate"},
                                                       {"Channel", "2"},
                                                       {"Enabled", "Yes"},
                                                       {"Audio Enabled", "No"},
                                                       {"PTZ", "PELCO-D"},
                                                       {"Size", "704x480"},
                                                       {"FPS", "15"},
                                                       {"Quality", "Best"},
                                                       {"Pre record", "None"},
                                                       {"Post record", "None"}}));
}

TEST(PropertySheetTest, AModelSevenCameraShowsEachProfileInItsCategory) {
    ASSERT_TRUE(events::extendedCameraView(7));
    PropertySheet sheet = events::cameraProperties(2, cameraConfig(), true);
    EXPECT_EQ(
        categoryNames(sheet),
        (std::vector<std::string>{"System", "General", "Size", "FPS", "FPS[Network]", "Quality",
                                  "Quality[Network]", "Pre Record", "Post Record"}));
    // The audio channel decides "Audio Enabled" in this view.
    EXPECT_EQ(captions(sheet[1]),
              (std::vector<std::string>{"Name", "Channel", "Enabled", "Audio Enabled", "PTZ"}));
    EXPECT_EQ(sheet[1].rows[3].text, "Yes");
    // From index 2 on, every category has the same four profile rows; the network categories use
    // the same captions.
    for (size_t i = 2; i < sheet.size(); ++i)
        EXPECT_EQ(captions(sheet[i]),
                  (std::vector<std::string>{"Normal", "AlarmIn", "Motion", "Panic"}));
    // Takes a category's position in the list checked above: 2 is "Size", 3 "FPS", 4
    // "FPS[Network]", 6 "Quality[Network]", 7 "Pre Record" and 8 "Post Record".
    auto texts = [&](size_t i) {
        std::vector<std::string> out;
        for (const auto& r : sheet[i].rows)
            out.push_back(r.text);
        return out;
    };
    EXPECT_EQ(texts(2), (std::vector<std::string>{"704x480", "704x576", "352x240", "352x240"}));
    EXPECT_EQ(texts(3), (std::vector<std::string>{"15", "15", "3.75", "15"}));
    // The 3.75 of the motion profile must not appear here: the network rates come from separate
    // profiles, of which only the panic one was changed.
    EXPECT_EQ(texts(4), (std::vector<std::string>{"7.5", "7.5", "7.5", "6.25"}));
    EXPECT_EQ(texts(6), (std::vector<std::string>{"Best", "Best", "Lowest", "Best"}));
    EXPECT_EQ(texts(7), (std::vector<std::string>{"None", "None", "None", "5 Sec"}));
    EXPECT_EQ(texts(8), (std::vector<std::string>{"None", "Continue", "None", "None"}));
    DVR::Config quiet = cameraConfig();
    // An audio channel of -1 means none, which turns the "Yes" above into "No".
    quiet.camera(2)->audioChannel = -1;
    EXPECT_EQ(events::cameraProperties(2, quiet, true)[1].rows[3].text, "No");
    // Channel 16 gives an empty sheet, so a caller gets no rows instead of a failure.
    EXPECT_TRUE(events::cameraProperties(16, quiet, true).empty());
}

TEST(PropertySheetTest, AlarmRowsNameLinkedCamerasAndTheDuration) {
    DVR::AlarmIn in;
    in.name = "Back door";
    in.type = 0;
    // Clears all links first, so only the three set below can appear.
    in.linkCamera = {};
    in.linkCamera[0] = 1;
    in.linkCamera[2] = 1;
    in.linkCamera[5] = 1;  // beyond a 4-camera recorder
    // Links are stored by index from 0 but shown from 1: indexes 0, 2 and 5 become "1 3 6 ". A
    // space follows each number, the last one included.
    EXPECT_EQ(events::alarmInProperties(in, 16),
              (PropertySheet{{"Back door", {{"Type", "N/O"}, {"Link Camera", "1 3 6 "}}}}));
    // The second argument limits the cameras considered. With 4, index 5 is skipped although its
    // link is set.
    EXPECT_EQ(events::linkCameraText(in, 4), "1 3 ");
    DVR::AlarmOut out;
    out.name = "Siren";
    // 16 is shown as "Continue", just as for a camera's post-record time.
    out.duration = 16;
    EXPECT_EQ(events::alarmOutProperties(out),
              (PropertySheet{{"Siren", {{"Duration", "Continue"}}}}));
}

TEST(PropertySheetTest, MapAndPaneRows) {
    DVR::AlarmIn in;
    in.type = 1;
    in.linkCamera = {};
    in.linkCamera[1] = 1;
    events::MapFacts map{"Floor 1", "/maps/floor1.png", {}};
    map.items.push_back({events::MapItemFacts::Kind::Camera, "Lobby", 3, "Gate", {}, 0});
    map.items.push_back({events::MapItemFacts::Kind::AlarmIn, "Lobby", 1, "", in, 4});
    // This alarm input carries no settings, so its category has only the server name and number,
    // without "Type" and "Link Camera".
    map.items.push_back({events::MapItemFacts::Kind::AlarmIn, "Yard", 2, "", std::nullopt, 0});
    map.items.push_back({events::MapItemFacts::Kind::AlarmOut, "Yard", 1, "", std::nullopt, 0});
    // The map's own rows come first, then one category per item in the order added. Items of the
    // same kind are not merged, hence two "AlarmIn" categories. Camera and AlarmOut items end with
    // a blank row, while AlarmIn items do not.
    EXPECT_EQ(events::mapProperties(map),
              (PropertySheet{
                  {"Map", {{"Name", "Floor 1"}, {"Path", "/maps/floor1.png"}}},
                  {"Camera", {{"Server Name", "Lobby"}, {"No", "3"}, {"Name", "Gate"}, {"", ""}}},
                  {"AlarmIn",
                   {{"Server Name", "Lobby"}, {"No", "1"}, {"Type", "N/C"}, {"Link Camera", "2 "}}},
                  {"AlarmIn", {{"Server Name", "Yard"}, {"No", "2"}}},
                  {"AlarmOut", {{"Server Name", "Yard"}, {"No", "1"}, {"", ""}}}}));
    // The two numbers are treated differently: monitor 0 is shown as ID 2, while pane 5 keeps its
    // number.
    EXPECT_EQ(events::paneProperties(0, 5),
              (PropertySheet{{"Monitor", {{"ID", "2"}}}, {"Pane", {{"ID", "5"}}}}));
}

}  // namespace

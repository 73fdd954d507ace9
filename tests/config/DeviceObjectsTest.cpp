/*
 * Pins down the defaults, section names and stored form of the camera kinds, of a camera's parts,
 * and of the alarm inputs and outputs. A test builds an object, gives it a zero-based index and
 * passes an in-memory IniFile to load or save, so no file on disk is involved. The index has to be
 * set before keys are to be found or written, because the section name is built from it as prefix,
 * plus sign and index + 1. Constructor defaults and load defaults are separate sets of values, and
 * several tests depend on the two differing.
 */
#include <gtest/gtest.h>

#include <memory>

#include "config/AlarmIn.h"
#include "config/AlarmOut.h"
#include "config/Camera.h"
#include "config/CameraKinds.h"

namespace {

// Walks one table over the camera kinds through the base class, so the section prefix and the
// differing defaults come from the concrete type. What the kinds share is checked with fixed
// values in the loop: the name stays "CAMERA" even where the prefix is another word, and the index
// is -1 until it is set.
TEST(CameraKinds, ConstructorDefaultsPerKind) {
    struct Case {
        std::unique_ptr<DVR::CameraBase> camera;
        const char* prefix;
        int fps, preAlarm, postAlarm;
    };
    Case cases[] = {
        {std::make_unique<DVR::Camera>(), "CAMERA", 0, 0, 0},
        {std::make_unique<DVR::NetCamera>(), "NETCAMERA", 2, 0, 0},
        {std::make_unique<DVR::AlarmInCamera>(), "ALARMIN_CAMERA", 0, 1, 3},
        {std::make_unique<DVR::NetAlarmInCamera>(), "NETALARMIN_CAMERA", 2, 0, 0},
        {std::make_unique<DVR::MotionCamera>(), "MOTION_CAMERA", 0, 1, 3},
        {std::make_unique<DVR::NetMotionCamera>(), "NETMOTION_CAMERA", 2, 0, 0},
        {std::make_unique<DVR::PanicCamera>(), "PANIC_CAMERA", 0, 1, 0},
        {std::make_unique<DVR::NetPanicCamera>(), "NETPANIC_CAMERA", 2, 0, 0},
    };
    // Taken by reference because a Case owns its camera through a unique_ptr and cannot be copied.
    for (Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        EXPECT_STREQ(c.camera->sectionPrefix(), c.prefix);
        EXPECT_EQ(c.camera->fps, c.fps);
        EXPECT_EQ(c.camera->preAlarm, c.preAlarm);
        EXPECT_EQ(c.camera->postAlarm, c.postAlarm);
        EXPECT_EQ(c.camera->name, "CAMERA");
        EXPECT_EQ(c.camera->index(), -1);
        EXPECT_EQ(c.camera->size, 2);
        EXPECT_TRUE(c.camera->enable);
        EXPECT_EQ(c.camera->audioChannel, -1);
        // Index 1 must give the suffix "+2"; the stored number is one higher than the index.
        c.camera->setIndex(1);
        EXPECT_EQ(c.camera->sectionName(), std::string(c.prefix) + "+2");
    }
}

// One setIndex call on the camera has to reach its parts, or a part would load and save under
// another channel's section. The schedule has an index of its own but shares the camera's section
// name.
TEST(Camera, SetIndexNamesEverySectionOfTheChannel) {
    DVR::Camera camera;
    camera.setIndex(4);
    EXPECT_EQ(camera.sectionName(), "CAMERA+5");
    EXPECT_EQ(camera.motion.sectionName(), "MOTION+5");
    EXPECT_EQ(camera.emergency.sectionName(), "EMERGENCY+5");
    EXPECT_EQ(camera.schedule.sectionName(), "CAMERA+5");
    EXPECT_EQ(camera.schedule.index(), 4);
    EXPECT_EQ(camera.motion.index(), 4);
    EXPECT_EQ(camera.image.index, 4);
    EXPECT_EQ(camera.ptz.index, 4);
    EXPECT_EQ(camera.emergency.index, 4);

    Zu::IniFile store;
    camera.save(store);
    const auto sections = store.sectionNames();
    // Comparing the whole list also proves that no further section appears: schedule, image and
    // ptz add none of their own.
    EXPECT_EQ(sections, (std::vector<std::string>{"CAMERA+5", "EMERGENCY+5", "MOTION+5"}));
}

// A code key that is absent or holds -1 leaves the field as it was. The starting values 1, 12 and
// 16 differ from the constructor's 0, 2 and 0, so a reset to defaults would show. Here fps is
// given as -1, while size and postAlarm are absent.
TEST(Camera, CodeKeysKeepTheirValueWhenMissingOrMinusOne) {
    DVR::Camera camera;
    camera.setIndex(0);
    camera.fps = 1;
    camera.size = 12;
    camera.postAlarm = 16;
    Zu::IniFile store;
    store.setString("CAMERA+1", "fps", "-1");
    store.setString("CAMERA+1", "quality", "3");
    camera.load(store);
    EXPECT_EQ(camera.fps, 1);
    EXPECT_EQ(camera.size, 12);
    EXPECT_EQ(camera.postAlarm, 16);
    // A real value in the same section is taken, which shows that the section was found and read.
    EXPECT_EQ(camera.quality, 3);
    // The other profile keys take their load defaults.
    EXPECT_EQ(camera.name, "");
    EXPECT_TRUE(camera.enable);
    // The constructor sets -1, so this 0 comes from the load.
    EXPECT_EQ(camera.audioChannel, 0);
    EXPECT_STREQ(camera.postAlarmText(), "Continue");
    EXPECT_STREQ(camera.sizeText(), "352x288");
}

TEST(Camera, ImageKeysMissingLoadTheirOwnDefaults) {
    DVR::Camera camera;
    camera.setIndex(0);
    // The constructor's 52 and the load default 56 differ on purpose in this check; after loading
    // an empty store the second must have replaced the first.
    EXPECT_EQ(camera.image.saturation, 52);
    camera.load(Zu::IniFile());
    EXPECT_EQ(camera.image.saturation, 56);
    EXPECT_EQ(camera.image.contrast, 69);
    EXPECT_EQ(camera.image.brightness, 50);
}

TEST(MotionDetect, RegionAppliesToTheCellsInUseOnly) {
    DVR::MotionDetect motion;
    // A new grid has 18 x 15 cells in use and its cells are set. Clearing before the grid grows
    // therefore touches 270 cells and leaves the others set.
    motion.setRegion(DVR::MotionDetect::kRegionNone);
    // Growing changes no cell; it only brings more of them into use. Cells are addressed as row *
    // maxCol + col, so at width 100 the 270 cleared ones are rows 0 and 1 and the first 70 columns
    // of row 2.
    motion.setGridSize(100, 100);
    int active = 0;
    for (int r = 0; r < 100; ++r)
        for (int c = 0; c < 100; ++c)
            active += motion.cell(r, c);
    EXPECT_EQ(active, 10000 - 270);  // only the first 18 x 15 cells were cleared

    // The reverse case: clear the full grid, set the cells of a small one, then grow again. Only
    // the 270 set while the grid was small may be active.
    motion.setGridSize(100, 100);
    motion.setRegion(DVR::MotionDetect::kRegionNone);
    motion.setGridSize(18, 15);
    motion.setRegion(DVR::MotionDetect::kRegionAll);
    motion.setGridSize(100, 100);
    active = 0;
    for (int r = 0; r < 100; ++r)
        for (int c = 0; c < 100; ++c)
            active += motion.cell(r, c);
    EXPECT_EQ(active, 270);
}

// Loads a MOTION+1 section with the given keys into a motion part whose grid
// starts all clear.
DVR::MotionDetect loadMotion(std::initializer_list<std::pair<const char*, std::string>> keys) {
    DVR::MotionDetect motion;
    motion.setIndex(0);
    // The size must be raised before the region is cleared, since setRegion reaches only cells in
    // use. In the other order, cells past the first 270 would stay set and spoil later checks on
    // cells outside the loaded size.
    motion.setGridSize(100, 100);
    motion.setRegion(DVR::MotionDetect::kRegionNone);
    Zu::IniFile store;
    for (const auto& [key, value] : keys)
        store.setString("MOTION+1", key, value);
    motion.load(store);
    return motion;
}

// Counts cells inside the current grid size only. A cell set beyond it goes unnoticed here unless
// the grid is grown first.
int activeCells(const DVR::MotionDetect& motion) {
    int active = 0;
    for (int r = 0; r < motion.maxRow(); ++r)
        for (int c = 0; c < motion.maxCol(); ++c)
            active += motion.cell(r, c);
    return active;
}

TEST(MotionDetect, GridSizeIsHeldToTheGrid) {
    struct Case {
        const char* rows;
        const char* cols;
        int maxRow, maxCol;
    };
    // Rows and columns are limited separately to 0..100: 150 becomes 100, -5 becomes 0, and the
    // smallest int becomes 0 too. A zero in one direction leaves the other as given but puts no
    // cell in use.
    const Case cases[] = {
        {"150", "200", 100, 100},
        {"-5", "15", 0, 15},
        {"18", "-2147483648", 18, 0},
        {"18", "15", 18, 15},
    };
    for (const Case& c : cases) {
        // A region-1 load sets every cell in use: with an unclamped negative
        // size this would write outside the grid.
        const auto motion = loadMotion({{"maxRow", c.rows}, {"maxCol", c.cols}, {"region", "1"}});
        EXPECT_EQ(motion.maxRow(), c.maxRow);
        EXPECT_EQ(motion.maxCol(), c.maxCol);
        EXPECT_EQ(activeCells(motion), c.maxRow * c.maxCol);
    }
}

TEST(MotionDetect, BlockFillsRowAfterRowUpToTheCellsInUse) {
    // 3 x 4 grid, region 2 keeps the block.
    auto motion = loadMotion({{"maxRow", "3"},
                              {"maxCol", "4"},
                              {"region", "2"},
                              {"block",
                               "1001"
                               "0110"
                               "1x11"}});
    // The three literals join into one string of 12 characters, and cell (r, c) reads character r
    // * 4 + c. So (1, 1) is character 5, a "1", and (2, 1) is character 9, the "x". The rows hold
    // 2, 2 and 3 set cells, 7 in all.
    EXPECT_TRUE(motion.cell(0, 0));
    EXPECT_FALSE(motion.cell(0, 1));
    EXPECT_TRUE(motion.cell(0, 3));
    EXPECT_TRUE(motion.cell(1, 1));
    EXPECT_FALSE(motion.cell(2, 1));  // any character but "1" clears
    EXPECT_TRUE(motion.cell(2, 3));
    EXPECT_EQ(activeCells(motion), 7);

    // A short block sets only its leading cells.
    motion = loadMotion({{"maxRow", "3"}, {"maxCol", "4"}, {"region", "2"}, {"block", "11"}});
    EXPECT_EQ(activeCells(motion), 2);

    // A long block is cut at maxRow x maxCol: the cell after the grid in use
    // stays clear once the grid grows.
    motion = loadMotion({{"maxRow", "2"}, {"maxCol", "2"}, {"region", "2"}, {"block", "11111"}});
    EXPECT_EQ(activeCells(motion), 4);
    // Widening moves the addresses: at width 2 cell (1, 1) was byte 3, at width 3 it is byte 4.
    // That is the first byte past the old grid, where a fifth character would have landed.
    motion.setGridSize(2, 3);
    EXPECT_FALSE(motion.cell(1, 1));  // byte 4

    // Region 1 sets every cell whatever the block held.
    motion = loadMotion(
        {{"maxRow", "18"}, {"maxCol", "15"}, {"region", "1"}, {"block", std::string(270, '0')}});
    EXPECT_EQ(activeCells(motion), 270);
}

TEST(MotionDetect, WholeGridIsWrittenAndReadBack) {
    DVR::MotionDetect motion;
    motion.setIndex(2);
    motion.setGridSize(100, 100);
    // The region must be the one that keeps individual cells; a region that sets every cell would
    // wipe out the pattern on loading.
    motion.setRegion(DVR::MotionDetect::kRegionGrid);
    // Each row shifts the pattern by one step, as 7 % 3 is 1, so swapped rows or a wrong width
    // would not compare equal. Cell (0, 0) is set, (1, 0) is clear and (1, 2) is set, since 9 % 3
    // is 0.
    for (int r = 0; r < 100; ++r)
        for (int c = 0; c < 100; ++c)
            motion.setCell(r, c, (r * 7 + c) % 3 == 0);
    Zu::IniFile store;
    motion.save(store);
    // One character per cell without separators: 100 x 100.
    EXPECT_EQ(store.getString("MOTION+3", "block", "").size(), 10000u);

    Zu::IniFile parsed;
    ASSERT_EQ(parsed.parse(store.toText()), 0);
    DVR::MotionDetect back;
    back.setIndex(2);
    back.load(parsed);
    EXPECT_TRUE(back == motion);
}

TEST(MotionDetect, EqualityLooksOnlyAtTheCellsInUse) {
    DVR::MotionDetect a;
    DVR::MotionDetect b;
    a.setGridSize(100, 100);
    // At width 100 this is byte 5050, far outside the 270 bytes in use once the grid shrinks back,
    // so it must not count in the comparison.
    a.setCell(50, 50, false);
    a.setGridSize(18, 15);
    EXPECT_TRUE(a == b);
    // Byte 17 * 15 + 14 = 269, the last cell in use, which must count.
    a.setCell(17, 14, false);
    EXPECT_FALSE(a == b);
}

TEST(Schedule, DigitListFillsRowsInOrder) {
    DVR::RecSchedule schedule;
    schedule.setIndex(0);
    EXPECT_EQ(schedule.cell(7, 23), 1);

    std::string pieces;
    // Piece i holds i % 10, and cell (r, c) takes piece r * 24 + c. The grid of 8 rows by 24
    // columns needs 192 pieces, so the last 8 of these 200 have no cell.
    for (int i = 0; i < 200; ++i)
        pieces += std::to_string(i % 10) + " ";
    Zu::IniFile store;
    store.setString("CAMERA+1", "schedule", pieces);
    schedule.load(store);
    EXPECT_EQ(schedule.cell(0, 0), 0);
    EXPECT_EQ(schedule.cell(1, 0), 4);   // piece 24
    EXPECT_EQ(schedule.cell(7, 23), 1);  // piece 191; pieces 192.. ignored

    DVR::AlmSchedule alarm;
    alarm.setIndex(3);
    Zu::IniFile rowZero;
    // Exactly 24 pieces, enough for row 0 alone.
    rowZero.setString("ALARMOUT+4", "schedule", "5 5 5 5 5 5 5 5 5 5 5 5 5 5 5 5 5 5 5 5 5 5 5 5");
    alarm.load(rowZero);
    EXPECT_EQ(alarm.cell(0, 23), 5);
    EXPECT_EQ(alarm.cell(1, 0), 0);  // row 1 on unchanged
    EXPECT_EQ(alarm.cell(8, 0), 0);  // outside the grid
}

TEST(Alarms, LoadDefaultsDifferFromConstructorDefaults) {
    DVR::AlarmIn in;
    DVR::AlarmOut out;
    EXPECT_EQ(in.type, 0);
    EXPECT_EQ(out.type, 1);
    EXPECT_TRUE(in.enable);
    EXPECT_STREQ(out.typeText(), "N/C");
    EXPECT_EQ(in.presetInterval[15], 3);

    // Set away from zero so that a list that is kept can be told from one that is cleared by the
    // load.
    in.linkCamera[0] = 1;
    out.alarmIn[3] = 1;
    in.load(Zu::IniFile());
    out.load(Zu::IniFile());
    EXPECT_FALSE(in.enable);
    EXPECT_FALSE(out.enable);
    EXPECT_EQ(out.type, 0);
    EXPECT_EQ(out.duration, 0);
    EXPECT_EQ(in.outDuration, 0);
    EXPECT_EQ(in.linkCamera[0], 1);  // lists keep their value when missing
    EXPECT_EQ(out.alarmIn[3], 1);
}

TEST(Alarms, PresetListsUseTwoBlanksAndReadBack) {
    DVR::AlarmIn in;
    in.setIndex(5);
    // A two-digit value in the second place shows that pieces are divided by two blanks and not
    // laid out in fixed columns: "0  42  0" is 8 characters.
    in.linkPreset[1] = 42;
    Zu::IniFile store;
    in.save(store);
    const std::string interval = store.getString("ALARMIN+6", "presetInterval", "");
    EXPECT_EQ(interval.substr(0, 6), "3  3  ");
    EXPECT_EQ(store.getString("ALARMIN+6", "linkPreset", "").substr(0, 8), "0  42  0");

    DVR::AlarmIn back;
    back.setIndex(5);
    Zu::IniFile parsed;
    parsed.parse(store.toText());
    back.load(parsed);
    EXPECT_TRUE(back == in);

    DVR::AlarmOut out;
    out.setIndex(2);
    EXPECT_EQ(out.sectionName(), "ALARMOUT+3");
    // The output's schedule lives in the output's own section, so it has to follow the same index.
    EXPECT_EQ(out.schedule.sectionName(), "ALARMOUT+3");
}

}  // namespace

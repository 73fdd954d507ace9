#include <gtest/gtest.h>
#include <sys/stat.h>

#include "model/PaneOptions.h"
#include "support/TempDir.h"

namespace {

using model::PaneOptions;

TEST(PaneOptionsTest, DefaultsAreWrittenAsTheFileKeepsThem) {
    PaneOptions o;
    EXPECT_EQ(o.toText(),
              "[Pane]\n"
              "CameraNameColor = #FFFFFF\n"
              "DefaultPaneLayoutFile-0 = \n"
              "DefaultPaneLayoutFile-1 = \n"
              "DefaultPaneLayoutFile-2 = \n"
              "DefaultPaneLayoutFile-3 = \n"
              "DefaultPaneLayoutFile-4 = \n"
              "DefaultPaneLayoutFile-5 = \n"
              "DefaultPaneLayoutFile-6 = \n"
              "DefaultPaneLayoutFile-7 = \n"
              "DefaultPaneLayoutFile-8 = \n"
              "DefaultPaneLayoutFile-9 = \n"
              "Deinterlace = No\n"
              "ScreenType = GDI\n"
              "ShowCameraName = Yes\n"
              "ShowDateTime = Yes\n"
              "ShowEvent = Yes\n");
}

TEST(PaneOptionsTest, RoundTripAndMissingFile) {
    veyra_test::TempDir dir;
    const std::string path = dir.file("options.ini");
    PaneOptions missing;
    EXPECT_EQ(missing.load(path), PaneOptions::LoadResult::kMissing);
    EXPECT_EQ(missing, PaneOptions{});

    PaneOptions o;
    o.showEvent = false;
    o.deinterlace = true;
    o.useDirectDraw = true;
    o.cameraNameColor = 0x00FF00;  // green
    o.defaultPaneLayoutFile[3] = "/walls/lobby.txt";
    ASSERT_TRUE(o.save(path));
    PaneOptions back;
    ASSERT_EQ(back.load(path), PaneOptions::LoadResult::kLoaded);
    EXPECT_EQ(back, o);
}

TEST(PaneOptionsTest, BooleansAreTrueOnlyForTheExactYes) {
    veyra_test::TempDir dir;
    const std::string path = dir.file("options.ini");
    ASSERT_TRUE(veyra_test::writeFile(
        path, "[Pane]\nShowCameraName = yes\nShowEvent = Yes\nShowDateTime = YES\n"
              "ScreenType = directdraw\n"));
    PaneOptions o;
    ASSERT_EQ(o.load(path), PaneOptions::LoadResult::kLoaded);
    EXPECT_FALSE(o.showCameraName);
    EXPECT_TRUE(o.showEvent);
    EXPECT_FALSE(o.showDateTime);
    EXPECT_FALSE(o.deinterlace) << "a missing key reads as false";
    EXPECT_FALSE(o.useDirectDraw);
}

TEST(PaneOptionsTest, CameraNameColourTable) {
    const struct {
        const char* text;
        uint32_t color;
    } cases[] = {
        {"#FF0000", 0x0000FF},  // red in the low byte
        {"#00ff00", 0x00FF00},
        {"#0000FF", 0xFF0000},
        {"#123456", 0x563412},
        {"#FFF", 0xFFFFFF},      // short
        {"FF0000", 0xFFFFFF},    // no '#'
        {"#FF00001", 0xFFFFFF},  // long
        {"#GG0000", 0xFFFFFF},   // not hexadecimal
        {"#-10000", 0xFFFFFF},
        {"", 0xFFFFFF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PaneOptions::parseColor(c.text), c.color) << c.text;
    }
    EXPECT_EQ(PaneOptions::colorText(0x0000FF), "#FF0000");
}

TEST(PaneOptionsTest, SomethingThatIsNoFileIsUnreadableNotMissing) {
    veyra_test::TempDir dir;
    const std::string path = dir.file("options.ini");
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    PaneOptions o;
    EXPECT_EQ(o.load(path), PaneOptions::LoadResult::kUnreadable)
        << "defaults must not be written over it";
}

TEST(PaneOptionsTest, AnUnreadableFileIsReportedAndKept) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
    veyra_test::TempDir dir;
    const std::string path = dir.file("options.ini");
    ASSERT_TRUE(veyra_test::writeFile(path, "[Pane]\nShowEvent = No\n"));
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    PaneOptions o;
    EXPECT_EQ(o.load(path), PaneOptions::LoadResult::kUnreadable);
    EXPECT_TRUE(o.showEvent) << "the defaults stand";
    chmod(path.c_str(), 0600);
    EXPECT_EQ(veyra_test::readFile(path), "[Pane]\nShowEvent = No\n");
}

TEST(PaneOptionsTest, AFailedSaveKeepsTheOldFile) {
    veyra_test::TempDir dir;
    const std::string path = dir.file("options.ini");
    PaneOptions o;
    ASSERT_TRUE(o.save(path));
    const std::string before = veyra_test::readFile(path);
    o.showEvent = false;
    EXPECT_FALSE(o.save(dir.file("missing-folder/options.ini")));
    EXPECT_FALSE(o.save(""));
    EXPECT_EQ(veyra_test::readFile(path), before);
}

}  // namespace

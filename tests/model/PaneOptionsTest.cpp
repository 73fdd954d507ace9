/*
 * Pins how PaneOptions turns its settings into INI text and back, and what becomes of the file on
 * disk when a load or save fails. The text and colour tests work in memory; the others put a file
 * in a temporary directory of their own, load it into a default object and check the result code,
 * the fields and the reason text. Failure tests then read the file again, because neither a failed
 * load nor a refused save may change it. No state passes between tests, so they can run in any
 * order.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "model/PaneOptions.h"
#include "support/TempDir.h"

namespace {

using model::PaneOptions;

TEST(PaneOptionsTest, DefaultsAreWrittenAsTheFileKeepsThem) {
    PaneOptions o;
    // The text is compared byte for byte: keys in alphabetical order, booleans as Yes or No, and a
    // blank after '=' even when the value is empty. A new option needs its line here in its sorted
    // place.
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
              "RecordingFormat = AVI\n"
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
    // Each value set here differs from its default, so a field that save or load dropped would
    // come back as the default and fail the comparison.
    o.showEvent = false;
    o.deinterlace = true;
    o.useDirectDraw = true;
    o.recordMp4 = true;
    // Green has the same number in either byte order; the order of red and blue is left to the
    // colour table below.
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
    // All but ShowEvent differ from the accepted spelling in letter case. ShowCameraName and
    // ShowDateTime are true by default, so reading false proves that load replaced the default
    // instead of keeping it.
    ASSERT_TRUE(veyra_test::writeFile(
        path, "[Pane]\nShowCameraName = yes\nShowEvent = Yes\nShowDateTime = YES\n"
              "ScreenType = directdraw\nRecordingFormat = mp4\n"));
    PaneOptions o;
    ASSERT_EQ(o.load(path), PaneOptions::LoadResult::kLoaded);
    EXPECT_FALSE(o.showCameraName);
    EXPECT_TRUE(o.showEvent);
    EXPECT_FALSE(o.showDateTime);
    EXPECT_FALSE(o.deinterlace) << "a missing key reads as false";
    EXPECT_FALSE(o.useDirectDraw);
    EXPECT_FALSE(o.recordMp4) << "only the exact MP4 records MP4";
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
    // The text is red, green, blue, but the number holds red lowest: "#123456" gives 0x12 + (0x34
    // << 8) + (0x56 << 16) = 0x563412. A text that does not parse gives white, the default.
    // "#-10000" has the right length, so a length check alone would let its sign through to a
    // number parser.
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

// A file its user may not read (root reads anything: the check runs in a
// child that has given that up).
TEST(PaneOptionsTest, AnUnreadableFileIsReportedAndKept) {
    veyra_test::TempDir dir;
    const std::string path = dir.file("options.ini");
    ASSERT_TRUE(veyra_test::writeFile(path, "[Pane]\nShowEvent = No\n"));
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    // Lets the child search the directory under its new user id, so that the refusal comes from
    // the file's own mode.
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group goes first: after setuid the process may no longer change it. Results travel
        // as exit codes because a failed expectation in the child would not reach the parent, and
        // _exit skips the exit handlers inherited from the test program.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        PaneOptions o;
        std::string why;
        if (o.load(path, &why) != PaneOptions::LoadResult::kUnreadable) _exit(4);
        // The file says No, so showEvent still being true means the failed load left the default
        // alone.
        if (why != "Permission denied" || !o.showEvent) _exit(5);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The modes are put back before the ASSERT, which returns on failure; the last check also has
    // to read the file.
    chmod(dir.path().c_str(), 0700);
    chmod(path.c_str(), 0600);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "4: read, 5: the reason or the defaults are wrong";
    EXPECT_EQ(veyra_test::readFile(path), "[Pane]\nShowEvent = No\n");
}

TEST(PaneOptionsTest, AFileFarTooLargeOrALinkIsKeptAsItIs) {
    veyra_test::TempDir dir;
    const std::string path = dir.file("options.ini");
    ASSERT_TRUE(veyra_test::writeFile(path, std::string(100 * 1024, '#')));
    PaneOptions o;
    std::string why;
    EXPECT_EQ(o.load(path, &why), PaneOptions::LoadResult::kUnreadable);
    EXPECT_EQ(why, "it is too large");

    const std::string target = dir.file("shared-options.ini");
    ASSERT_TRUE(veyra_test::writeFile(target, "[Pane]\nShowEvent = No\n"));
    // symlink fails if the name already exists, so the large file has to go first.
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    PaneOptions linked;
    EXPECT_EQ(linked.load(path, &why), PaneOptions::LoadResult::kLoaded) << "read through it";
    EXPECT_FALSE(linked.showEvent);
    // Load follows the link but save refuses it, so the shared target keeps its content.
    EXPECT_FALSE(linked.save(path, &why));
    EXPECT_EQ(why, "it is a symbolic link");
    EXPECT_EQ(veyra_test::readFile(target), "[Pane]\nShowEvent = No\n");
}

TEST(PaneOptionsTest, AFailedSaveKeepsTheOldFile) {
    veyra_test::TempDir dir;
    const std::string path = dir.file("options.ini");
    PaneOptions o;
    ASSERT_TRUE(o.save(path));
    const std::string before = veyra_test::readFile(path);
    // Changed first, so that a write reaching the old file by mistake would differ from the text
    // in before.
    o.showEvent = false;
    EXPECT_FALSE(o.save(dir.file("missing-folder/options.ini")));
    EXPECT_FALSE(o.save(""));
    EXPECT_EQ(veyra_test::readFile(path), before);
}

}  // namespace

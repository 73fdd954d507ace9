/*
 * Follows an event from stored record to display row, then to CSV text and to a file on disk.
 * makeRow turns a record into source, time, message and icon; csvLine turns a row into one CSV
 * record, and saveCsv writes the header and the rows to a path. The CSV tests mostly read the text
 * back through a parser, so they check the field contents and not one particular way of quoting.
 * The file tests work in a temporary folder and look at the reason given for a failure and at what
 * is left on disk.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "CsvParser.h"
#include "events/EventText.h"
#include "support/TempDir.h"

namespace {

// Row times are formatted in the time zone of the process, so 1241185507 gives 13:45:07 only under
// UTC. tzset makes the C library take up the changed TZ. A test that compares a formatted time
// needs this fixture.
class UtcZone : public testing::Test {
  protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        unsetenv("TZ");
        tzset();
    }
};

using EventRowTest = UtcZone;

// Bits 1 and 2 choose message and icon, and 3 is both at once. Code 4 has neither: the text stops
// after the channel, and the icon depends on makeRow's second argument, which is true for a row
// rebuilt after a filter change.
TEST_F(EventRowTest, CameraEventTexts) {
    struct {
        uint16_t code;
        const char* message;
        int icon;
        int rebuiltIcon;
    } cases[] = {{0x0001, "CH 4 Motion", events::kIconMotion, events::kIconMotion},
                 {0x0002, "CH 4 AlarmIn", events::kIconAlarmIn, events::kIconAlarmIn},
                 {0x0003, "CH 4 Arm+Mot", events::kIconBoth, events::kIconBoth},
                 {0x0004, "CH 4 ", events::kIconLog, events::kIconNoneRebuilt}};
    for (const auto& c : cases) {
        events::EventRecord r{"DVR-1", 0, c.code, 1241185507, 0, "4"};
        events::EventRow row = events::makeRow(r);
        EXPECT_EQ(row.source, "DVR-1");
        EXPECT_EQ(row.dateTime, "2009-05-01 13:45:07");
        EXPECT_EQ(row.message, c.message);
        EXPECT_EQ(row.channel, 4);
        EXPECT_EQ(row.icon, c.icon) << c.code;
        EXPECT_EQ(events::makeRow(r, true).icon, c.rebuiltIcon) << c.code;
    }
}

// The message ends with the first dot, which is kept, unless that dot opens the text: "Power On.
// Disk 1 ok." becomes "Power On.", while ".leading dot only" stays whole. Without such a dot the
// text is cut at 79 characters.
TEST_F(EventRowTest, LogTextStopsAtItsFirstDotWithinSeventyNineCharacters) {
    struct {
        std::string text;
        std::string message;
    } cases[] = {{"Power On. Disk 1 ok.", "Power On."},         {"No dot here", "No dot here"},
                 {".leading dot only", ".leading dot only"},    {"..", ".."},
                 {std::string(100, 'x'), std::string(79, 'x')}, {"", ""}};
    for (const auto& c : cases) {
        events::EventRow row = events::makeRow({"S", 100, 101, 0, 0, c.text});
        EXPECT_EQ(row.message, c.message) << c.text;
        EXPECT_EQ(row.icon, events::kIconLog);
    }
}

// Most codes sit at the edge of a range and are tried against their own category and a wrong one:
// 8999 is still Event, 9000 already Error. Code 50 shows that All accepts and None refuses.
TEST(LogCategoryTest, RangesOfTheLogFilter) {
    using events::LogCategory;
    struct {
        uint16_t code;
        LogCategory in;
        LogCategory out;
    } cases[] = {{250, LogCategory::Setup, LogCategory::System},
                 {100, LogCategory::System, LogCategory::Setup},
                 {499, LogCategory::Search, LogCategory::Network},
                 {999, LogCategory::Backup, LogCategory::Event},
                 {8999, LogCategory::Event, LogCategory::Error},
                 {9000, LogCategory::Error, LogCategory::Event},
                 {50, LogCategory::All, LogCategory::None}};
    for (const auto& c : cases) {
        EXPECT_TRUE(events::logCodeInCategory(c.code, c.in)) << c.code;
        EXPECT_FALSE(events::logCodeInCategory(c.code, c.out)) << c.code;
    }
}

// Spreadsheets take a field that starts with =, +, - or @ as a formula, so such a field gets a
// leading apostrophe, which the parser reads back as part of the text. Commas, quotes and line
// breaks must not split a field: header and four rows give five records, although one message
// spans two lines.
TEST(CsvExportTest, HostileTextsStayInTheirFieldsAndNeverRunAsFormulas) {
    std::vector<events::EventRow> rows = {
        {"plain", "2009-05-01 13:45:07", "Power On.", 3, 0},
        {"comma,server", "2009-05-01 13:45:08", "say \"hi\", then\r\nleave", 3, 0},
        {"=HYPERLINK(\"x\")", "2009-05-01 13:45:09", "+1", 3, 0},
        {"@SUM(A1)", "2009-05-01 13:45:10", "-2,3", 3, 0},
    };
    std::string csv = events::csvHeader();
    for (const auto& r : rows)
        csv += events::csvLine(r);
    auto parsed = events_test::parseCsv(csv);
    ASSERT_EQ(parsed.size(), 5u);
    EXPECT_EQ(parsed[0], (std::vector<std::string>{"Server Name", "Date/Time", "Message"}));
    EXPECT_EQ(parsed[1], (std::vector<std::string>{"plain", "2009-05-01 13:45:07", "Power On."}));
    EXPECT_EQ(parsed[2], (std::vector<std::string>{"comma,server", "2009-05-01 13:45:08",
                                                   "say \"hi\", then\r\nleave"}));
    EXPECT_EQ(parsed[3],
              (std::vector<std::string>{"'=HYPERLINK(\"x\")", "2009-05-01 13:45:09", "'+1"}));
    EXPECT_EQ(parsed[4], (std::vector<std::string>{"'@SUM(A1)", "2009-05-01 13:45:10", "'-2,3"}));
}

// The apostrophe depends on the first character of the field, and a tab or carriage return there
// counts like a formula sign. csvLine adds no header, hence two records.
TEST(CsvExportTest, LeadingTabAndCarriageReturnAreDefusedToo) {
    std::string csv = events::csvLine({"\tcmd", "2009-05-01 13:45:07", "\r=1+1", 3, 0}) +
                      events::csvLine({"=1+1", "2009-05-01 13:45:07", "a\tb", 3, 0});
    auto parsed = events_test::parseCsv(csv);
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[0], (std::vector<std::string>{"'\tcmd", "2009-05-01 13:45:07", "'\r=1+1"}));
    // A tab inside a field is left alone.
    EXPECT_EQ(parsed[1], (std::vector<std::string>{"'=1+1", "2009-05-01 13:45:07", "a\tb"}));
}

// Two rows read back as three records because saveCsv writes the header itself.
TEST(CsvFileTest, WritesTheWholeExportThatAParserReadsBack) {
    veyra_test::TempDir dir;
    const std::string path = dir.file("2009-05-01 13_45_07.csv");
    std::vector<events::EventRow> rows = {
        {"DVR, main", "2009-05-01 13:45:07", "say \"hi\"\r\nbye", 3, 0},
        {"DVR-2", "2009-05-01 13:45:08", "=1+1", 3, 0}};
    std::string reason;
    ASSERT_TRUE(events::saveCsv(path, rows, &reason)) << reason;
    auto parsed = events_test::parseCsv(veyra_test::readFile(path));
    ASSERT_EQ(parsed.size(), 3u);
    EXPECT_EQ(parsed[1],
              (std::vector<std::string>{"DVR, main", "2009-05-01 13:45:07", "say \"hi\"\r\nbye"}));
    EXPECT_EQ(parsed[2], (std::vector<std::string>{"DVR-2", "2009-05-01 13:45:08", "'=1+1"}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left";
}

// Mode 0555 forbids creating or renaming files in the folder, even though the old file itself
// remains writable for its owner.
TEST(CsvFileTest, AWriteIntoAReadOnlyFolderFailsWithItsReasonAndKeepsTheOldFile) {
    veyra_test::TempDir dir;
    const std::string path = dir.file("events.csv");
    ASSERT_TRUE(veyra_test::writeFile(path, "old"));
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    // root ignores folder permissions: the write runs in a child that gave
    // them up. It reports 0 for "failed, with the reason", 1 for a success.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group goes first, because after setuid the process may no longer change it. Exit
        // code 3 means that the root rights could not be given up.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        std::string reason;
        const bool saved =
            events::saveCsv(path, {{"S", "2009-05-01 13:45:07", "x", 3, 0}}, &reason);
        // _exit ends the child without destructors or exit handlers, so the child's copy of dir
        // does not clean up the folder the parent still uses.
        _exit(saved ? 1 : reason == strerror(EACCES) ? 0 : 2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Restored before the assertions, so that the folder can be emptied even when one of them ends
    // the test early.
    chmod(dir.path().c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported as saved; 2: another reason";
    EXPECT_EQ(veyra_test::readFile(path), "old");
}

// The parent of the path is a regular file, so the system reports ENOTDIR. The export has no rows,
// and it still has to fail and give the plain system text as its reason.
TEST(CsvFileTest, AFolderThatIsAFileFailsWithItsReason) {
    veyra_test::TempDir dir;
    ASSERT_TRUE(veyra_test::writeFile(dir.file("plain"), "x"));
    std::string reason;
    EXPECT_FALSE(events::saveCsv(dir.file("plain/events.csv"), {}, &reason));
    EXPECT_EQ(reason, strerror(ENOTDIR));
}

// Colons become underscores and the space stays. singleLine replaces characters one for one, so
// "\r\n" leaves two spaces.
TEST(CsvExportTest, ProposedNameAndSingleLine) {
    EXPECT_EQ(events::proposedCsvName("2009-05-01 13:45:07"), "2009-05-01 13_45_07.csv");
    EXPECT_EQ(events::singleLine("a\tb\r\nc"), "a b  c");
}

// An export name that someone pointed at another file: the export is refused
// with its reason and the other file keeps its bytes.
TEST(CsvFileTest, ALinkIsRefusedAndItsTargetKept) {
    veyra_test::TempDir dir;
    ASSERT_TRUE(veyra_test::writeFile(dir.file("precious"), "mine"));
    ASSERT_EQ(symlink(dir.file("precious").c_str(), dir.file("events.csv").c_str()), 0);
    std::string reason;
    EXPECT_FALSE(events::saveCsv(dir.file("events.csv"), {{"S", "2009-05-01 13:45:07", "x", 3, 0}},
                                 &reason));
    // This reason is a text of its own, not a system error message, so the refusal comes from a
    // check for links.
    EXPECT_EQ(reason, "it is a symbolic link");
    EXPECT_EQ(veyra_test::readFile(dir.file("precious")), "mine");
}

}  // namespace

// Backup file names, the files themselves (an older backup is never
// truncated, a half file never looks whole) and the list's ticking and total.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

#include "maintenance/BackupFile.h"
#include "maintenance/BackupFileNames.h"
#include "maintenance/BackupSelection.h"
#include "support/TempDir.h"

namespace {

using maintenance::BackupFile;
using veyra_test::readFile;
using veyra_test::TempDir;
using veyra_test::writeFile;

// True for a folder as well; a link counts by what it points to.
bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// Local time is UTC for the date-time prefix checks.
class UtcZone : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* tz = getenv("TZ");
        // Copied at once, since the setenv below may invalidate the pointer that getenv returned.
        saved_ = tz ? std::string(tz) : std::string();
        // An unset TZ and an empty one mean different zones, so the empty string alone could not
        // tell TearDown which to restore.
        hadZone_ = tz != nullptr;
        setenv("TZ", "UTC", 1);
        // Makes the C library take up the changed variable; some conversion functions do not look
        // at it again by themselves.
        tzset();
    }
    void TearDown() override {
        if (hadZone_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    std::string saved_;
    bool hadZone_ = false;
};

// 2009-05-01 13:45:07 UTC.
constexpr time_t kNow = 1241185507;

// Slashes and control characters are dropped, runs of dots shrink to one and a leading dot goes.
// "../../etc/x" thus loses its slashes to become "....etcx" and ends as "etcx", while "...."
// leaves nothing.
TEST(BackupNames, TheServerNameLosesWhatCouldLeaveOrHideInTheFolder) {
    const std::pair<std::string, std::string> cases[] = {
        {"Gate", "Gate"},
        {"North/Gate", "NorthGate"},
        {"../../etc/x", "etcx"},
        {"a...b", "a.b"},
        {"....", ""},
        {"tab\there\nnew\x7f", "tabherenew"},
        {"Lobby 2 (east)", "Lobby 2 (east)"},
    };
    for (const auto& [name, part] : cases)
        EXPECT_EQ(maintenance::backupNamePart(name), part) << name;
    // Four and eight digits are minimum widths: 3 becomes 0003, while 4294967295 keeps all its ten
    // digits.
    EXPECT_EQ(maintenance::backupFileName("Gate", 3, 12, "dat"), "Gate-0003-00000012.dat");
    EXPECT_EQ(maintenance::backupFileName("../Gate", 4294967295u, 4294967295u, "idx"),
              "Gate-4294967295-4294967295.idx");
}

TEST_F(UtcZone, ThePrefixIsTheLocalDateAndTime) {
    // The time in the file name is written with hyphens, the one for display with colons.
    EXPECT_EQ(maintenance::backupDatePrefix(kNow), "[2009-05-01_13-45-07]_");
    EXPECT_EQ(maintenance::backupTimeText(1241185507u), "2009-05-01 13:45:07");
}

TEST_F(UtcZone, AnExistingFileIsRenamedWithThePrefixBeforeTheNewOneIsWritten) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("Gate-0003-00000012.dat"), "old backup"));
    BackupFile file;
    // The rename of the old file happens in open, and the time passed in makes the new name
    // predictable.
    ASSERT_TRUE(file.open(dir.path(), "Gate-0003-00000012.dat", kNow));
    const std::string renamed = dir.file("[2009-05-01_13-45-07]_Gate-0003-00000012.dat");
    EXPECT_EQ(file.renamedOld(), renamed);
    EXPECT_EQ(readFile(renamed), "old backup");
    EXPECT_FALSE(exists(dir.file("Gate-0003-00000012.dat"))) << "nothing whole before finish";
    ASSERT_TRUE(file.append(reinterpret_cast<const uint8_t*>("new"), 3));
    ASSERT_TRUE(file.finish());
    EXPECT_EQ(file.path(), dir.file("Gate-0003-00000012.dat"));
    EXPECT_EQ(readFile(dir.file("Gate-0003-00000012.dat")), "new");
    EXPECT_FALSE(exists(dir.file("Gate-0003-00000012.dat.part")));
}

// All three names the backup would like are taken. The old file moves to the prefixed name with _2
// before its extension, the new bytes go to ".1.part", and the earlier partial file stays as it
// was.
TEST_F(UtcZone, ATakenPrefixedNameGetsAUniqueSuffixAndNoOldFileIsTruncated) {
    TempDir dir;
    const std::string prefixed = dir.file("[2009-05-01_13-45-07]_Gate-0003-00000012.dat");
    ASSERT_TRUE(writeFile(dir.file("Gate-0003-00000012.dat"), "second"));
    ASSERT_TRUE(writeFile(prefixed, "first"));
    ASSERT_TRUE(writeFile(dir.file("Gate-0003-00000012.dat.part"), "left by a cut"));
    BackupFile file;
    ASSERT_TRUE(file.open(dir.path(), "Gate-0003-00000012.dat", kNow));
    EXPECT_EQ(readFile(prefixed), "first");
    EXPECT_EQ(readFile(dir.file("[2009-05-01_13-45-07]_Gate-0003-00000012_2.dat")), "second");
    EXPECT_EQ(readFile(dir.file("Gate-0003-00000012.dat.part")), "left by a cut");
    EXPECT_EQ(file.partialPath(), dir.file("Gate-0003-00000012.dat.1.part"));
    ASSERT_TRUE(file.append(reinterpret_cast<const uint8_t*>("third"), 5));
    ASSERT_TRUE(file.finish());
    EXPECT_EQ(readFile(dir.file("Gate-0003-00000012.dat")), "third");
}

TEST(BackupFiles, AnAbandonedFileKeepsItsBytesOnlyUnderItsPartialName) {
    TempDir dir;
    {
        // The inner block ends both objects without finish, so their destructors have run before
        // the folder is checked.
        BackupFile withBytes;
        ASSERT_TRUE(withBytes.open(dir.path(), "A-0001-00000001.dat", kNow));
        ASSERT_TRUE(withBytes.append(reinterpret_cast<const uint8_t*>("half"), 4));
        BackupFile empty;
        ASSERT_TRUE(empty.open(dir.path(), "A-0001-00000001.idx", kNow));
    }  // both abandoned
    EXPECT_EQ(readFile(dir.file("A-0001-00000001.dat.part")), "half");
    EXPECT_FALSE(exists(dir.file("A-0001-00000001.dat")));
    EXPECT_FALSE(exists(dir.file("A-0001-00000001.idx.part"))) << "an empty partial file goes";
    EXPECT_FALSE(exists(dir.file("A-0001-00000001.idx")));
}

TEST(BackupFiles, AFolderThatCannotHoldTheFileIsRefused) {
    TempDir dir;
    BackupFile file;
    EXPECT_FALSE(file.open(dir.file("missing"), "A-0001-00000001.dat", kNow));
    EXPECT_FALSE(file.isOpen());
    // The path is known even after a failed open, so a caller can still name the file.
    EXPECT_EQ(file.path(), dir.file("missing/A-0001-00000001.dat"));
}

// The first id and the two times are fixed, as no test of the selection reads them.
protocol::BackupEntry entry(uint32_t id2, uint32_t size) {
    return protocol::BackupEntry{1, id2, 100, 200, size};
}

TEST(BackupSelection, TheTotalFollowsTheTickedRowsAndStartNeedsOne) {
    maintenance::BackupSelection s;
    // An empty list shows no total at all, which differs from the "0" of a list with nothing
    // ticked.
    EXPECT_EQ(s.totalText(), "");
    s.add(entry(1, 1 << 20));
    s.add(entry(2, 3 << 20));
    EXPECT_EQ(s.totalText(), "0") << "nothing ticked yet";
    EXPECT_FALSE(s.anyTicked());
    struct Step {
        size_t row;
        bool tick;
        std::string total;
        bool start;
    };
    const Step steps[] = {
        {0, true, "1", true}, {1, true, "4", true}, {0, false, "3", true}, {1, false, "0", false}};
    for (const Step& step : steps) {
        ASSERT_TRUE(s.setTicked(step.row, step.tick));
        EXPECT_EQ(s.totalText(), step.total);
        EXPECT_EQ(s.anyTicked(), step.start);
    }
    // Two rows were added, so row 2 is one past the end and is refused.
    EXPECT_FALSE(s.setTicked(2, true));
}

// A total that is not a whole number of MiB shows its hundredths: the
// shifted count would say 1 for 40 KiB + 1 MiB and 0 for a small file.
TEST(BackupSelection, APartOfAMiBIsShownAndNeverAsNothing) {
    // Parts are rounded up to hundredths: 40960 + 1048576 bytes are 1.039 MiB, shown as 1.04, and
    // 5000 bytes are 0.0048, shown as 0.01. One byte less than 3 MiB gives "3.00", whose decimals
    // tell it from an exact total such as "2".
    const std::pair<std::vector<uint32_t>, std::string> cases[] = {
        {{40960, 1 << 20}, "1.04"},
        {{5000}, "0.01"},
        {{1 << 20, 1 << 20}, "2"},
        {{(3 << 20) - 1}, "3.00"},
    };
    for (const auto& [sizes, total] : cases) {
        maintenance::BackupSelection s;
        for (uint32_t size : sizes)
            s.add(entry(uint32_t(s.size() + 1), size));
        s.tickAll(true);
        EXPECT_EQ(s.totalText(), total) << testing::PrintToString(sizes);
    }
}

TEST(BackupSelection, TotalsAreSixtyFourBitBytesAndSmallFilesCanBeBackedUp) {
    maintenance::BackupSelection s;
    s.add(entry(1, 1000));
    s.add(entry(2, 0xFFFFFFFFu));
    s.add(entry(3, 0xFFFFFFFFu));
    ASSERT_TRUE(s.setTicked(0, true));
    // 1000 bytes are 0 whole MiB, so whether Start is allowed must not hang on this number.
    EXPECT_EQ(s.totalMiB(), 0u);
    EXPECT_TRUE(s.anyTicked()) << "a file under 1 MiB can be backed up";
    s.tickAll(true);
    // The sum is 8589935590, which is 998 bytes above 8192 MiB; in 32 bits only those 998 would be
    // left. Rounding the part up gives the .01 below.
    EXPECT_EQ(s.totalBytes(), 1000u + 2 * 4294967295ull);
    EXPECT_EQ(s.totalText(), "8192.01") << "summed in 64-bit bytes, a part of a MiB rounded up";
    // The pending files come in the order of their rows.
    const auto pending = s.pending();
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[0].id2, 1u);
    EXPECT_EQ(pending[2].id2, 3u);
}

}  // namespace

// veyractl backup and upgrade against the simulator: listing, copying files
// whose every byte is known, the failures a user must see, and an upgrade
// whose bytes the recorder's digests confirm.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "CtlRunner.h"
#include "support/TempDir.h"

namespace ctltest {
namespace {

using e2e::SimulatorProcess;
using veyra_test::readFile;
using veyra_test::TempDir;
using Args = std::vector<std::string>;

// The simulator's content rule, from its description.
uint32_t mix(uint32_t x) {
    // Each step can be undone (a shift folded in by exclusive or, a multiplication by an odd
    // number), so two different inputs never give the same result. The products are meant to wrap
    // at 32 bits. The constants and shifts must match the simulator's, or every content check
    // below fails.
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// Gives the bytes a fetched file must hold, computed without asking the recorder. Part 1 is
// checked against .dat files and part 2 against .idx files.
std::string expectedPart(int part, uint32_t id1, uint32_t id2, size_t size) {
    // The key depends on both halves of the file id and on the part, so a mix-up of two files, or
    // of data and index, shows up as wrong bytes.
    const uint32_t key = mix((id1 * 0x9E3779B9u) ^ mix(id2 + uint32_t(part) * 0x632BE5ABu));
    std::string out(size, '\0');
    // Each mixed 32-bit word supplies four bytes, lowest byte first. Byte 6, for example, comes
    // from word 6 / 4 = 1, shifted right by 8 * 2 = 16 bits.
    for (size_t i = 0; i < size; ++i)
        out[i] = char(uint8_t(mix(uint32_t(i / 4) ^ key) >> (8 * (i % 4))));
    return out;
}

// Any failure of stat counts as absent, and a directory of that name would count as present.
bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// Local "YYYY-MM-DD hh:mm:ss" of a time, as the command prints and reads it.
std::string localText(time_t t) {
    struct tm parts {};
    // The conversion uses the machine's own time zone, so the expected texts are not tied to one
    // zone. The command must run under the same zone for them to agree.
    localtime_r(&t, &parts);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// Three recordings of 600 seconds that follow each other without a gap. The first runs from
// 1700000000 to 1700000599 with its last second included, and the next starts at 1700000600.
constexpr const char* kArchive =
    "[BACKUP]\nfiles = 3\nsizes = 5000,1048576,70000\nstart = 1700000000\nlength = 600\n";

TEST(BackupCommand, ListPrintsEveryFileOrThoseOfARange) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({}, kArchive));
    auto r = runCtl(connectArgs(sim) + Args{"backup", "list"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(
        lines(r.out),
        (std::vector<std::string>{
            "0003-00000012\t" + localText(1700000000) + "\t" + localText(1700000599) + "\t5000",
            "0003-00000013\t" + localText(1700000600) + "\t" + localText(1700001199) + "\t1048576",
            "0003-00000014\t" + localText(1700001200) + "\t" + localText(1700001799) + "\t70000"}));
    // The range from 700 to 800 seconds lies inside the second file, which covers 600 to 1199.
    // That file starts before the range does, so the filter must go by overlap and not by start
    // time.
    r = runCtl(connectArgs(sim) + Args{"backup", "list", "--from", localText(1700000700), "--to",
                                       localText(1700000800)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(lines(r.out).size(), 1u);
    // The id takes 13 characters: four digits, a dash and eight digits.
    EXPECT_EQ(lines(r.out)[0].substr(0, 13), "0003-00000013");
}

TEST(BackupCommand, FetchCopiesTheNamedFilesByteForByte) {
    SimulatorProcess sim;
    // The recorder's name becomes the first part of each saved file's name, which is why the
    // expected names below begin with Gate.
    ASSERT_TRUE(sim.start({"--name", "Gate"}, kArchive));
    TempDir dir;
    // Ids may be typed without leading zeros: 3-12 must find the file listed as 0003-00000012.
    auto r = runCtl(connectArgs(sim) +
                    Args{"backup", "fetch", "--id", "3-12,3-14", "--output", dir.path()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(lines(r.out),
              (std::vector<std::string>{"Saved '" + dir.file("Gate-0003-00000012.dat") + "'",
                                        "Saved '" + dir.file("Gate-0003-00000012.idx") + "'",
                                        "Saved '" + dir.file("Gate-0003-00000014.dat") + "'",
                                        "Saved '" + dir.file("Gate-0003-00000014.idx") + "'"}));
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing thousands of binary bytes, as
    // EXPECT_EQ would.
    EXPECT_TRUE(readFile(dir.file("Gate-0003-00000012.dat")) == expectedPart(1, 3, 12, 5000));
    EXPECT_TRUE(readFile(dir.file("Gate-0003-00000012.idx")) == expectedPart(2, 3, 12, 16));
    EXPECT_TRUE(readFile(dir.file("Gate-0003-00000014.dat")) == expectedPart(1, 3, 14, 70000));
    // The index grows with the data: 16 bytes go with the 5000-byte file, 32 with the 70000-byte
    // one.
    EXPECT_TRUE(readFile(dir.file("Gate-0003-00000014.idx")) == expectedPart(2, 3, 14, 32));
    // File 13 lies between the two ids that were asked for, so a list read as a range would have
    // fetched it.
    EXPECT_FALSE(exists(dir.file("Gate-0003-00000013.dat")));

    // Again by time range: the older copies keep their bytes under a prefix.
    r = runCtl(connectArgs(sim) + Args{"backup", "fetch", "--from", localText(1700000000), "--to",
                                       localText(1700000700), "--output", dir.path()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The range ends at 700 seconds, so it touches the first two files, and each is saved as a
    // .dat and an .idx.
    EXPECT_EQ(lines(r.out).size(), 4u);
    EXPECT_TRUE(readFile(dir.file("Gate-0003-00000013.dat")) == expectedPart(1, 3, 13, 1048576));
    // The search text starts at the end of the prefix, so the count does not depend on what the
    // brackets hold. Two matches mean both parts of file 12 were renamed; file 14 was not fetched
    // again and keeps its name.
    int prefixed = 0;
    for (const auto& line : lines(veyra_test::runCommand({"ls", dir.path()}).out))
        prefixed += line.find("]_Gate-0003-00000012.") != std::string::npos;
    EXPECT_EQ(prefixed, 2) << "the .dat and .idx of the first copy";
}

TEST(BackupCommand, ACutOrABusyRecorderFailsWithTheReasonAndNoWholeFile) {
    struct Case {
        const char* scenario;
        std::string error;
    };
    // The first recorder stops 300000 bytes into a file of 1048576, so data has already arrived
    // when the copy fails. The second refuses the file with a status, and the reason shown comes
    // from that status.
    const Case cases[] = {
        {"[BACKUP]\nsizes = 1048576\ncutFile = 1\ncutAt = 300000\n",
         "[DVR-SIM] Failed to receive data\n"},
        {"[BACKUP]\nfileStatus = 2\n", "[DVR-SIM] Server Search Mode\n"},
    };
    for (const Case& c : cases) {
        // Each case gets a new simulator and an empty directory, so a file from one case cannot be
        // taken for the result of another.
        SimulatorProcess sim;
        ASSERT_TRUE(sim.start({}, c.scenario));
        TempDir dir;
        auto r = runCtl(connectArgs(sim) +
                        Args{"backup", "fetch", "--id", "3-12", "--output", dir.path()});
        EXPECT_EQ(r.exitCode, 1) << c.scenario;
        EXPECT_EQ(r.err, c.error);
        // The name begins with DVR-SIM because the simulator was started without --name. Had a cut
        // copy kept this name, a user would take it for the complete recording.
        EXPECT_FALSE(exists(dir.file("DVR-SIM-0003-00000012.dat"))) << c.scenario;
    }
}

TEST(BackupCommand, UsageMistakesAreRefusedBeforeConnecting) {
    // A recorder that works is listening, so status 2 cannot be put down to a failed connection.
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start());
    TempDir dir;
    // In turn: no action, an unknown action, fetch without an output directory, an id together
    // with a time range, a colon in place of the dash, a time that cannot be read, and an output
    // directory for list, which writes no files.
    const std::vector<Args> mistakes = {
        {"backup"},
        {"backup", "get"},
        {"backup", "fetch", "--id", "3-12"},
        {"backup", "fetch", "--id", "3-12", "--from", "2024-01-01", "--output", dir.path()},
        {"backup", "fetch", "--id", "3:12", "--output", dir.path()},
        {"backup", "list", "--from", "yesterday"},
        {"backup", "list", "--output", dir.path()},
    };
    for (const Args& m : mistakes) {
        auto r = runCtl(connectArgs(sim) + m);
        EXPECT_EQ(r.exitCode, 2) << testing::PrintToString(m) << r.err;
    }
    // The id 3-99 is well formed, so it passes the command-line check and it takes the recorder to
    // find that there is no such file. Hence status 1, and the id is reported in its padded form.
    auto r =
        runCtl(connectArgs(sim) + Args{"backup", "fetch", "--id", "3-99", "--output", dir.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "[DVR-SIM] No file 0003-00000099\n");
}

// Creates a file of the given size with a repeatable pattern and returns its full path. The file
// lives as long as the TempDir it is put in.
std::string makeFile(const TempDir& dir, const std::string& name, size_t size) {
    std::string bytes(size, '\0');
    // On its own, i * 7 repeats every 256 bytes; the second term moves the pattern on by one for
    // every 1024. Byte 0 is 0 and byte 1024 is 1 (7169 modulo 256), so neighbouring blocks sent in
    // the wrong order would change the digest.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + (i >> 10));
    veyra_test::writeFile(dir.file(name), bytes);
    return dir.file(name);
}

std::string sha256Of(const std::string& path) {
    // The tool prints 64 hex digits followed by the file name, and the cut keeps just the digits.
    // If the tool fails to run, the result is an empty string, which matches no real digest.
    return veyra_test::runCommand({"sha256sum", path}).out.substr(0, 64);
}

TEST(UpgradeCommand, SendsTheFilesOnlyWithConfirmationAndReportsTheResult) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start());
    TempDir dir;
    const std::string firmware = makeFile(dir, "fw.bin", 250000);
    const std::string kernel = makeFile(dir, "k.bin", 9999);
    // The same simulator serves the run without --yes and the run with it, so its journal has to
    // be checked before the second run adds entries.
    auto r = runCtl(connectArgs(sim) + Args{"upgrade", "--firmware", firmware});
    EXPECT_EQ(r.exitCode, 2);
    for (const auto& e : sim.journal("command", "in"))
        EXPECT_NE(e.type, 103) << "nothing is sent without --yes";

    r = runCtl(connectArgs(sim) +
               Args{"upgrade", "--firmware", firmware, "--kernel", kernel, "--yes"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "'DVR-SIM' upgrade success.\n");
    // The journal entries of type 0 are taken as the transferred files. They must come in the
    // order firmware, then kernel, since the digests are compared by position.
    std::vector<e2e::JournalEntry> parts;
    for (const auto& e : sim.journal("command", "in"))
        if (e.type == 0) parts.push_back(e);
    // This has to stop the test when the count is wrong, because the next two lines index the
    // vector.
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].sha256, sha256Of(firmware));
    EXPECT_EQ(parts[1].sha256, sha256Of(kernel));
}

TEST(UpgradeCommand, FailuresEndWithTheirText) {
    TempDir dir;
    const std::string firmware = makeFile(dir, "fw.bin", 1000);
    {
        // The block ends the recorder that refuses before the ordinary one below is started.
        SimulatorProcess sim;
        ASSERT_TRUE(sim.start({}, "[GENERAL]\nupgradeResult = 2\n"));
        auto r = runCtl(connectArgs(sim) + Args{"upgrade", "--firmware", firmware, "--yes"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "'DVR-SIM' is searching mode.\n");
    }
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start());
    auto r =
        runCtl(connectArgs(sim) + Args{"upgrade", "--kernel", dir.file("missing.bin"), "--yes"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "[" + dir.file("missing.bin") + "] is not exist.\n");
}

}  // namespace
}  // namespace ctltest

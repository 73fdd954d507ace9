// veyractl backup and upgrade against the simulator: listing, copying files
// whose every byte is known, the failures a user must see, and an upgrade
// whose bytes the recorder's digests confirm.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <thread>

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
    // The arithmetic has to stay in uint32_t, because the products are meant to wrap at 32 bits.
    // Each step can be undone, since both multipliers are odd, so two different inputs never give
    // the same result; 0 stays 0.
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// Rebuilds what a fetched file must contain, so the tests need no stored copies. Part 1 is the
// .dat and part 2 the .idx; id1 and id2 are the two numbers of the file's name, 3 and 12 for
// 0003-00000012.
std::string expectedPart(int part, uint32_t id1, uint32_t id2, size_t size) {
    // The part number goes into the key, so the two parts of one file differ and a swap between
    // them is noticed.
    const uint32_t key = mix((id1 * 0x9E3779B9u) ^ mix(id2 + uint32_t(part) * 0x632BE5ABu));
    std::string out(size, '\0');
    // Each mixed word gives four bytes, lowest first. Byte 5 comes from word 5 / 4 = 1, shifted
    // right by 8 * (5 % 4) = 8 bits. The content depends on the position, so a lost or moved block
    // shows up.
    for (size_t i = 0; i < size; ++i)
        out[i] = char(uint8_t(mix(uint32_t(i / 4) ^ key) >> (8 * (i % 4))));
    return out;
}

// Any failure of stat counts as absent, not only a missing file.
bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// Local "YYYY-MM-DD hh:mm:ss" of a time, as the command prints and reads it.
std::string localText(time_t t) {
    // The conversion uses the time zone of the test process, so expected texts are computed here
    // and not written out; fixed texts would hold in one zone only.
    struct tm parts {};
    localtime_r(&t, &parts);
    // The text takes 19 characters and a terminating zero.
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// Three files of 600 seconds, back to back. The first covers 1700000000 to 1700000599, because the
// end that is listed is the last second inside the file, and the next starts at 1700000600.
constexpr const char* kArchive =
    "[BACKUP]\nfiles = 3\nsizes = 5000,1048576,70000\nstart = 1700000000\nlength = 600\n";

TEST(BackupCommand, ListPrintsEveryFileOrThoseOfARange) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({}, kArchive));
    auto r = runCtl(connectArgs(sim) + Args{"backup", "list"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Four fields with tabs between them: name, first second, last second and size in bytes.
    ASSERT_EQ(
        lines(r.out),
        (std::vector<std::string>{
            "0003-00000012\t" + localText(1700000000) + "\t" + localText(1700000599) + "\t5000",
            "0003-00000013\t" + localText(1700000600) + "\t" + localText(1700001199) + "\t1048576",
            "0003-00000014\t" + localText(1700001200) + "\t" + localText(1700001799) + "\t70000"}));
    // The range lies wholly inside the second file, 1700000600 to 1700001199. A file is therefore
    // listed when it overlaps the range, even if it is not contained in it.
    r = runCtl(connectArgs(sim) + Args{"backup", "list", "--from", localText(1700000700), "--to",
                                       localText(1700000800)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(lines(r.out).size(), 1u);
    // 13 characters are the whole name: four digits, a dash and eight digits.
    EXPECT_EQ(lines(r.out)[0].substr(0, 13), "0003-00000013");
}

TEST(BackupCommand, FetchCopiesTheNamedFilesByteForByte) {
    SimulatorProcess sim;
    // The recorder's name becomes the first part of every saved file's name.
    ASSERT_TRUE(sim.start({"--name", "Gate"}, kArchive));
    TempDir dir;
    // Ids may be typed without their leading zeros: 3-12 selects 0003-00000012. File 13 lies
    // between the two and must stay behind, which is checked below.
    auto r = runCtl(connectArgs(sim) +
                    Args{"backup", "fetch", "--id", "3-12,3-14", "--output", dir.path()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(lines(r.out),
              (std::vector<std::string>{"Saved '" + dir.file("Gate-0003-00000012.dat") + "'",
                                        "Saved '" + dir.file("Gate-0003-00000012.idx") + "'",
                                        "Saved '" + dir.file("Gate-0003-00000014.dat") + "'",
                                        "Saved '" + dir.file("Gate-0003-00000014.idx") + "'"}));
    // Compared inside EXPECT_TRUE so that a mismatch does not print thousands of binary bytes, as
    // EXPECT_EQ would.
    EXPECT_TRUE(readFile(dir.file("Gate-0003-00000012.dat")) == expectedPart(1, 3, 12, 5000));
    EXPECT_TRUE(readFile(dir.file("Gate-0003-00000012.idx")) == expectedPart(2, 3, 12, 16));
    EXPECT_TRUE(readFile(dir.file("Gate-0003-00000014.dat")) == expectedPart(1, 3, 14, 70000));
    EXPECT_TRUE(readFile(dir.file("Gate-0003-00000014.idx")) == expectedPart(2, 3, 14, 32));
    EXPECT_FALSE(exists(dir.file("Gate-0003-00000013.dat")));

    // Again by time range: the older copies keep their bytes under a prefix.
    r = runCtl(connectArgs(sim) + Args{"backup", "fetch", "--from", localText(1700000000), "--to",
                                       localText(1700000700), "--output", dir.path()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The range touches the files 12 and 13, each saved as a .dat and an .idx.
    EXPECT_EQ(lines(r.out).size(), 4u);
    EXPECT_TRUE(readFile(dir.file("Gate-0003-00000013.dat")) == expectedPart(1, 3, 13, 1048576));
    // Only file 12 was fetched twice. Its new copy has the plain name, which lacks the "]_"
    // searched for, so just the two renamed older files are counted.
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
    // The first case breaks off after 300000 of 1048576 bytes, in the middle of the data. The
    // second is turned down by the recorder's file status.
    const Case cases[] = {
        {"[BACKUP]\nsizes = 1048576\ncutFile = 1\ncutAt = 300000\n",
         "[DVR-SIM] Failed to receive data: the recorder closed the connection\n"},
        {"[BACKUP]\nfileStatus = 2\n", "[DVR-SIM] Server Search Mode\n"},
    };
    for (const Case& c : cases) {
        SimulatorProcess sim;
        ASSERT_TRUE(sim.start({}, c.scenario));
        TempDir dir;
        auto r = runCtl(connectArgs(sim) +
                        Args{"backup", "fetch", "--id", "3-12", "--output", dir.path()});
        EXPECT_EQ(r.exitCode, 1) << c.scenario;
        EXPECT_EQ(r.err, c.error);
        // The simulator has no --name here, so the file would begin with DVR-SIM. Its final name
        // must not appear, or a partial copy could be mistaken for a whole one.
        EXPECT_FALSE(exists(dir.file("DVR-SIM-0003-00000012.dat"))) << c.scenario;
    }
}

// The simulator journals a request once it has read it, which may be a
// moment after veyractl has ended.
bool sawEndOfBackup(const SimulatorProcess& sim) {
    // Looks at least once, then every 20 milliseconds for up to three seconds, and returns as soon
    // as the entry appears; only a missing entry costs the full wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    do {
        for (const auto& e : sim.journal("command", "in"))
            if (e.type == 143) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

// A backup connection that is refused, closed, dropped, silent or fed
// garbage: `list` and `fetch` end at once with one line that names the
// cause, and the recorder is told that the backup is over (143) all the same.
TEST(BackupCommand, ABackupConnectionThatFailsEndsAtOnceWithItsCause) {
    struct Case {
        const char* name;
        std::string scenario;
        std::string cause;  // what the line says after "[DVR-SIM] "
    };
    // The causes are fragments to search for. The closed port's text stops before the number
    // because that differs from run to run. The count after a fault's name says how much is let
    // through first: with 0 the login itself stays unanswered, with 1 the fault follows it.
    // 4294967295 is the largest 32-bit value.
    const Case cases[] = {
        {"login refused", "[BACKUP]\nrefuseLogin = 2\n", "Failed to login"},
        {"port closed", "[BACKUP]\nlisten = 0\n", "nothing answers on port "},
        {"dropped after its login", "[FAULTS]\nbackup.closeAfter = 1\n",
         "the recorder closed the connection"},
        {"login never answered",
         "[FAULTS]\nbackup.silenceAfter = 0\nbackup.silenceSeconds = 60\n",
         "the recorder did not answer the login within 2 seconds"},
        {"garbage after its login", "[FAULTS]\nbackup.unknownTypeAfter = 1\n",
         "the recorder sent a message of unknown type 203"},
        {"an impossible file count", "[FAULTS]\nbackup.oversizeAfter = 1\n",
         "the recorder announced 4294967295 files, more than 100000"},
    };
    for (const Case& c : cases) {
        for (const char* action : {"list", "fetch"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + action);
            // A new simulator for each of the twelve runs starts with an empty journal, so a 143
            // from an earlier run cannot satisfy the check at the end.
            SimulatorProcess sim;
            ASSERT_TRUE(sim.start({}, c.scenario));
            TempDir dir;
            Args args = connectArgs(sim) + Args{"backup", action};
            // Only fetch gets these options; list refuses --output as a usage mistake, which would
            // hide the failure being tested.
            if (std::string(action) == "fetch") args = args + Args{"--id", "3-12", "--output", dir.path()};
            const auto began = std::chrono::steady_clock::now();
            auto r = runCtl(args, {}, 40);
            const auto took = std::chrono::steady_clock::now() - began;
            EXPECT_EQ(r.exitCode, 1) << r.err;
            // Leaves room for the 2 second login limit and for starting the process, yet is far
            // below the 60 seconds of silence in the unanswered login case.
            EXPECT_LT(took, std::chrono::seconds(10)) << "ends without waiting for a deadline";
            ASSERT_EQ(lines(r.err).size(), 1u) << r.err;
            // Searching backwards from position 0 can match only at the very start, so this tests
            // the beginning of the line.
            EXPECT_EQ(r.err.rfind("[DVR-SIM] ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(c.cause), std::string::npos) << r.err;
            EXPECT_TRUE(r.out.empty()) << r.out;
            EXPECT_TRUE(sawEndOfBackup(sim)) << "143 goes out on every ending";
        }
    }
}

TEST(BackupCommand, UsageMistakesAreRefusedBeforeConnecting) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start());
    TempDir dir;
    // In order: no action, an unknown action, no output folder, an id together with a range, a
    // colon in place of the dash, a date that cannot be read, and an output folder for list.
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
        // A recorder is listening, so status 2 comes from the arguments and not from a failed
        // connection.
        EXPECT_EQ(r.exitCode, 2) << testing::PrintToString(m) << r.err;
    }
    // The contrast: this id is well formed, so only the recorder's list can show that there is no
    // such file, and the status is 1.
    auto r =
        runCtl(connectArgs(sim) + Args{"backup", "fetch", "--id", "3-99", "--output", dir.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "[DVR-SIM] No file 0003-00000099\n");
}

// The first term repeats every 256 bytes and the second adds one for each KiB, so neighbouring
// blocks differ: byte 0 is 0 and byte 1024 is 1. A block sent twice or out of order therefore
// changes the digest.
std::string makeFile(const TempDir& dir, const std::string& name, size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + (i >> 10));
    veyra_test::writeFile(dir.file(name), bytes);
    return dir.file(name);
}

// sha256sum prints 64 hex digits and then the file name; only the digits are kept, to match the
// journal's form.
std::string sha256Of(const std::string& path) {
    return veyra_test::runCommand({"sha256sum", path}).out.substr(0, 64);
}

TEST(UpgradeCommand, SendsTheFilesOnlyWithConfirmationAndReportsTheResult) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start());
    TempDir dir;
    const std::string firmware = makeFile(dir, "fw.bin", 250000);
    const std::string kernel = makeFile(dir, "k.bin", 9999);
    // Leaving out --yes counts as a usage error, hence 2 and not 1.
    auto r = runCtl(connectArgs(sim) + Args{"upgrade", "--firmware", firmware});
    EXPECT_EQ(r.exitCode, 2);
    for (const auto& e : sim.journal("command", "in"))
        EXPECT_NE(e.type, 103) << "nothing is sent without --yes";

    r = runCtl(connectArgs(sim) +
               Args{"upgrade", "--firmware", firmware, "--kernel", kernel, "--yes"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "'DVR-SIM' upgrade success.\n");
    // The journal still holds the refused run, so the entries are picked by type. Each one of type
    // 0 stands for one transferred file, in the order sent: firmware, then kernel.
    std::vector<e2e::JournalEntry> parts;
    for (const auto& e : sim.journal("command", "in"))
        if (e.type == 0) parts.push_back(e);
    ASSERT_EQ(parts.size(), 2u);
    // The digest comes from the recorder's side, so equality shows that the bytes arrived intact
    // and not merely that they were sent.
    EXPECT_EQ(parts[0].sha256, sha256Of(firmware));
    EXPECT_EQ(parts[1].sha256, sha256Of(kernel));
}

// The recorder finds the firmware bad early and says so: the transfer stops
// at once (the command connection is read while the files go out) and not a
// byte of the kernel follows.
TEST(UpgradeCommand, AnEarlyFailureStopsTheTransferAndNoKernelByteIsSent) {
    SimulatorProcess sim;
    // Result 0 is a failure, and it is reported once 100000 bytes have arrived instead of at the
    // end of the file.
    ASSERT_TRUE(sim.start({}, "[GENERAL]\nupgradeResult = 0\n[UPGRADE]\nanswerAfter = 100000\n"));
    TempDir dir;
    // 8388608 bytes, some eighty times the point of the answer. Bytes already under way still
    // arrive after the failure, so a small file could be through before the client is able to
    // stop.
    const size_t firmwareSize = 8u << 20;
    const std::string firmware = makeFile(dir, "fw.bin", firmwareSize);
    const std::string kernel = makeFile(dir, "k.bin", 1u << 20);
    auto r = runCtl(connectArgs(sim) +
                    Args{"upgrade", "--firmware", firmware, "--kernel", kernel, "--yes"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "'DVR-SIM' upgrade failed.\n");
    std::vector<e2e::JournalEntry> parts;
    for (const auto& e : sim.journal("command", "in"))
        if (e.type == 0) parts.push_back(e);
    ASSERT_EQ(parts.size(), 2u) << "one line per announced file";
    EXPECT_EQ(parts[0].status, 1);
    // The answer cannot come before 100000 bytes, but how many more were under way varies, so the
    // size is only bounded: above by the full length, and not by a fixed figure.
    EXPECT_GE(parts[0].size, 100000);
    EXPECT_LT(parts[0].size, (long long)firmwareSize) << "the firmware stopped short";
    // The kernel was announced but never begun, so it has its own entry with a status different
    // from the interrupted firmware's.
    EXPECT_EQ(parts[1].status, 2);
    EXPECT_EQ(parts[1].size, 0) << "no kernel byte after the failure";
}

TEST(UpgradeCommand, FailuresEndWithTheirText) {
    TempDir dir;
    const std::string firmware = makeFile(dir, "fw.bin", 1000);
    {
        // The inner block ends this simulator before the next one starts; the folder outside
        // serves both.
        SimulatorProcess sim;
        ASSERT_TRUE(sim.start({}, "[GENERAL]\nupgradeResult = 2\n"));
        auto r = runCtl(connectArgs(sim) + Args{"upgrade", "--firmware", firmware, "--yes"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "'DVR-SIM' is searching mode.\n");
    }
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start());
    // A kernel may be sent without firmware, so the arguments are accepted and the run fails on
    // the file itself: status 1, with the path in the brackets instead of the recorder's name.
    auto r =
        runCtl(connectArgs(sim) + Args{"upgrade", "--kernel", dir.file("missing.bin"), "--yes"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "[" + dir.file("missing.bin") + "] is not exist.\n");
}

}  // namespace
}  // namespace ctltest

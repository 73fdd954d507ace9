// Backup and upgrade through a real session against the recorder simulator:
// every byte of the backed-up files, a cut in the middle of a file, a busy
// recorder, the upgrade's digests, and a firmware read error.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "RecordingListener.h"
#include "SimulatorProcess.h"
#include "maintenance/NetworkBackup.h"
#include "maintenance/SessionUpgradeChannel.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace {

using maintenance::NetworkBackup;
using veyra_test::TempDir;
using Bytes = std::vector<uint8_t>;

// The simulator's content rule, from its description.
uint32_t mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// Computes what the simulator sends for one file; part 1 is the data and part 2 the index. The
// part number goes into the key, so data stored as the index would not match.
std::string expectedPart(int part, uint32_t id1, uint32_t id2, size_t size) {
    const uint32_t key = mix((id1 * 0x9E3779B9u) ^ mix(id2 + uint32_t(part) * 0x632BE5ABu));
    std::string out(size, '\0');
    // Each mixed 32-bit word supplies four bytes, lowest first: byte 5 is bits 8 to 15 of mix(1 ^
    // key). A byte depends on its position and not on the size, so the start of a file can be
    // compared on its own.
    for (size_t i = 0; i < size; ++i)
        out[i] = char(uint8_t(mix(uint32_t(i / 4) ^ key) >> (8 * (i % 4))));
    return out;
}

bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

class Listener : public e2e::RecordingListener {
  public:
    // -1 stands for no result yet. A received result is a uint8_t and so cannot be negative, which
    // lets a test wait for a value of 0 or more.
    std::atomic<int> upgradeResult{-1};
    std::atomic<bool> commandAlarmInState{false};

  protected:
    void onUpgradeResult(uint8_t result) override { upgradeResult = result; }
    // The answer to the last request the session makes after its login.
    void onAlarmInState(ServerSession::Link link, const protocol::AlarmInState&) override {
        if (link == ServerSession::Link::Command) commandAlarmInState = true;
    }
};

// Reports of the backup job, waited for by the test.
class Reports : public NetworkBackup::Observer {
  public:
    void backupReport(const std::string& text) override {
        std::lock_guard<std::mutex> guard(lock_);
        texts_.push_back(text);
        changed_.notify_all();
    }
    void backupConnectionEnded() override {
        std::lock_guard<std::mutex> guard(lock_);
        ended_ = true;
        changed_.notify_all();
    }
    // Searches every report so far, so a text that came before the call is found at once. Waiting
    // for the same text twice therefore does not prove that it was reported twice.
    bool waitFor(const std::string& text, int ms = 30000) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::milliseconds(ms), [&] {
            for (const auto& t : texts_)
                if (t == text) return true;
            return false;
        });
    }
    bool waitEnded(int ms = 10000) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::milliseconds(ms), [&] { return ended_; });
    }
    std::vector<std::string> texts() {
        std::lock_guard<std::mutex> guard(lock_);
        return texts_;
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> texts_;
    bool ended_ = false;
};

// The simulator's Admin account as the entry "Gate".
ServerSession::Settings gateAt(int port) {
    ServerSession::Settings s;
    s.name = "Gate";
    s.host = "127.0.0.1";
    s.port = port;
    s.userName = "Admin";
    s.password = "00000000";
    return s;
}

class Maintenance : public ::testing::Test {
  protected:
    void connect(const std::string& scenario) {
        ASSERT_TRUE(sim.start({}, scenario));
        ASSERT_TRUE(session.connectServer(gateAt(sim.port())));
        // Being logged in on the backup link is not enough: the tests also wait until the
        // configuration has been seen, so that they start from a session that is set up.
        ASSERT_TRUE(listener.waitFor([&] {
            return session.isLoggedIn(ServerSession::Link::Backup) && listener.saw("configuration");
        }));
    }
    void TearDown() override {
        // The job goes first, while the port and the session it works through still exist and are
        // connected.
        job.reset();
        session.disconnectAll();
    }
    // Creates and attaches the job on first use and returns the same one afterwards. The tests
    // call connect() before it, because the job is given the session's name, which then starts the
    // name of each backup file.
    NetworkBackup& backup() {
        if (!job) {
            job = std::make_unique<NetworkBackup>(port, session.name(), reports);
            EXPECT_TRUE(job->attach());
        }
        return *job;
    }

    // The order of these members matters: the session is built on the listener, the port on the
    // session, and the job is later given the port and the reports.
    e2e::SimulatorProcess sim;
    Listener listener;
    ServerSession session{listener};
    maintenance::SessionBackupPort port{session};
    Reports reports;
    std::unique_ptr<NetworkBackup> job;
    TempDir dir;
};

TEST_F(Maintenance, ThreeFilesAreBackedUpByteForByte) {
    // The sizes cover a small file, one of exactly 1 MiB and one 7 bytes longer than 3 MiB, so
    // that the last piece is uneven.
    connect("[BACKUP]\nfiles = 3\nsizes = 5000,1048576,3145735\n");
    ASSERT_TRUE(backup().search(false, 0, 0xFFFFFFFF));
    ASSERT_TRUE(reports.waitFor("Done."));
    const auto entries = backup().entries();
    ASSERT_EQ(entries.size(), 3u);
    ASSERT_TRUE(backup().start(entries, dir.path()));
    ASSERT_TRUE(reports.waitFor("Backup done.", 60000)) << testing::PrintToString(reports.texts());
    // The complete list is compared: one text for the search and one for the whole backup, with
    // none for the single files.
    EXPECT_EQ(reports.texts(), (std::vector<std::string>{"Done.", "Backup done."}));
    for (const auto& e : entries) {
        char stem[64];
        // The ids are padded with zeros to four and eight digits: 3 and 12 give
        // "Gate-0003-00000012".
        snprintf(stem, sizeof stem, "Gate-%04u-%08u", e.id1, e.id2);
        const std::string data = veyra_test::readFile(dir.file(std::string(stem) + ".dat"));
        // The expected index has 16 bytes for each full 65536 bytes of data and 16 more. 5000
        // bytes of data give 16, 1048576 give 272 and 3145735 give 784.
        const std::string index = veyra_test::readFile(dir.file(std::string(stem) + ".idx"));
        EXPECT_EQ(data.size(), e.size) << stem;
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of binary data;
        // the stem is enough to name the file.
        EXPECT_TRUE(data == expectedPart(1, e.id1, e.id2, e.size)) << stem;
        EXPECT_TRUE(index == expectedPart(2, e.id1, e.id2, 16 * (1 + e.size / 65536))) << stem;
    }
    backup().end();
    // The journal is the simulator's view, so "out" is what it sent. Its 144 on the command link
    // shows that the end of backup arrived there. It is waited for because the answer comes some
    // time after end() returns.
    EXPECT_TRUE(listener.waitFor([&] {
        for (const auto& e : sim.journal("command", "out"))
            if (e.type == 144) return true;
        return false;
    }));
}

TEST_F(Maintenance, ACutInTheMiddleOfAFileIsReportedAndNothingLooksWhole) {
    connect("[BACKUP]\nfiles = 2\nsizes = 1048576\ncutFile = 1\ncutAt = 500000\n");
    // These entries are written by hand: start() is given the ids and sizes directly, with no
    // search before it. The cut at 500000 falls inside the first file.
    const std::vector<protocol::BackupEntry> files = {{3, 12, 0, 0, 1048576},
                                                      {3, 13, 0, 0, 1048576}};
    ASSERT_TRUE(backup().start(files, dir.path()));
    const std::string cut = "Failed to receive data: the recorder closed the connection";
    ASSERT_TRUE(reports.waitFor(cut)) << testing::PrintToString(reports.texts());
    // The end of the connection comes through a hook of its own, in addition to the text, so both
    // are checked.
    EXPECT_TRUE(reports.waitEnded());
    EXPECT_FALSE(exists(dir.file("Gate-0003-00000012.dat")));
    EXPECT_FALSE(exists(dir.file("Gate-0003-00000012.idx")));
    EXPECT_FALSE(exists(dir.file("Gate-0003-00000013.dat"))) << "the next file is not started";
    const std::string partial = veyra_test::readFile(dir.file("Gate-0003-00000012.dat.part"));
    // How much was stored when the connection closed is not fixed, so a range is accepted. It
    // cannot exceed the 500000 bytes sent before the cut, and whatever is there must match the
    // expected start of the file.
    EXPECT_GT(partial.size(), 400000u);
    EXPECT_LE(partial.size(), 500000u);
    EXPECT_TRUE(partial == expectedPart(1, 3, 12, partial.size()));
    EXPECT_EQ(reports.texts(), std::vector<std::string>{cut});
}

// The backup connection a recorder refuses, or drops in the middle of a
// list: the dialog's job says so with the cause, and the end of backup (143)
// still goes out and is answered.
TEST_F(Maintenance, ARefusedOrDroppedBackupConnectionIsSaidAndTheEndOfBackupStillGoesOut) {
    struct Case {
        const char* scenario;
        bool loggedIn;
        std::string report;
    };
    const Case cases[] = {
        {"[BACKUP]\nrefuseLogin = 2\n", false, "Failed to login"},
        {"[FAULTS]\nbackup.cutAfter = 1\n", true,
         "Failed to receive: the recorder closed the connection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        e2e::SimulatorProcess recorder;
        ASSERT_TRUE(recorder.start({}, c.scenario));
        Listener notes;
        ServerSession gate(notes);
        maintenance::SessionBackupPort gatePort(gate);
        Reports seen;
        NetworkBackup job(gatePort, "Gate", seen);
        // The job is attached before connecting, so it is already bound when the backup connection
        // is refused or lost.
        ASSERT_TRUE(job.attach());
        ASSERT_TRUE(gate.connectServer(gateAt(recorder.port())));
        // Either outcome ends the wait: a login on the backup link or a recorded cause for its
        // failure. Waiting for the login alone would time out in the refused case.
        ASSERT_TRUE(notes.waitFor([&] {
            return notes.saw("configuration") &&
                   (gate.isLoggedIn(ServerSession::Link::Backup) ||
                    !gate.linkProblem(ServerSession::Link::Backup).cause.empty());
        }));
        EXPECT_EQ(gate.isLoggedIn(ServerSession::Link::Backup), c.loggedIn);
        // The return value is not checked here; both cases are judged by the text that is
        // reported.
        job.search(false, 0, UINT32_MAX);
        EXPECT_TRUE(seen.waitFor(c.report, 10000)) << testing::PrintToString(seen.texts());
        // Detaching first shows that end() does not need a bound handler. Its message uses the
        // command link, so the lost backup link does not hold it back.
        job.detach();
        job.end();
        EXPECT_TRUE(notes.waitFor([&] {
            for (const auto& e : recorder.journal("command", "out"))
                if (e.type == 144) return true;
            return false;
        })) << "143 answered by 144";
        gate.disconnectAll();
    }
}

TEST_F(Maintenance, ABusyRecorderEndsTheRequestWithItsText) {
    connect("[BACKUP]\nfileStatus = 2\n");
    ASSERT_TRUE(backup().start({{3, 12, 0, 0, 40960}}, dir.path()));
    ASSERT_TRUE(reports.waitFor("Server Search Mode"));
    // A refused file leaves neither a finished file nor a ".part" behind, unlike one that is cut
    // while its data arrives.
    EXPECT_FALSE(exists(dir.file("Gate-0003-00000012.dat")));
    EXPECT_FALSE(exists(dir.file("Gate-0003-00000012.dat.part")));
    // The connection is still in step: a list follows.
    ASSERT_TRUE(backup().search(false, 0, 0xFFFFFFFF));
    EXPECT_TRUE(reports.waitFor("Done."));
}

// The i >> 7 term changes every 128 bytes, so the content does not simply repeat every 256 bytes
// as i * 11 alone would. Blocks that were lost or swapped are then more likely to change the
// digest.
std::string makeFile(const TempDir& dir, const std::string& name, size_t size, uint8_t seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char(seed ^ (i * 11) ^ (i >> 7));
    veyra_test::writeFile(dir.file(name), bytes);
    return dir.file(name);
}

std::string sha256Of(const std::string& path) {
    // sha256sum prints 64 hexadecimal digits followed by the file name; only the digits are kept,
    // to match the journal's form.
    return veyra_test::runCommand({"sha256sum", path}).out.substr(0, 64);
}

// Picks the file contents out of the command link's journal, where they have type 0. In the tests
// below status 1 marks the firmware and 2 the kernel.
std::vector<e2e::JournalEntry> upgradeParts(const e2e::SimulatorProcess& sim) {
    std::vector<e2e::JournalEntry> out;
    for (const auto& e : sim.journal("command", "in"))
        if (e.type == 0) out.push_back(e);
    return out;
}

// Overrides nothing, so statuses and progress are ignored; these tests judge by the journal and
// the session.
class Quiet : public maintenance::FirmwareUpgrade::Observer {};

TEST_F(Maintenance, TheRecorderReceivesExactlyTheFilesBytes) {
    connect("");
    const std::string firmware = makeFile(dir, "fw.bin", 250000, 3);
    const std::string kernel = makeFile(dir, "kernel.bin", 123457, 9);
    maintenance::SessionUpgradeChannel channel(session);
    Quiet quiet;
    ASSERT_EQ(maintenance::FirmwareUpgrade::run({kernel, firmware}, channel, quiet),
              maintenance::FirmwareUpgrade::Result::Sent);
    // Sent only means that all bytes went out. The recorder's verdict arrives later through
    // onUpgradeResult, so it has to be waited for.
    ASSERT_TRUE(listener.waitFor([&] { return listener.upgradeResult >= 0; }));
    EXPECT_EQ(listener.upgradeResult, 1);
    EXPECT_FALSE(session.command()->isBusy()) << "the result cleared busy";
    const auto parts = upgradeParts(sim);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].status, 1);
    EXPECT_EQ(parts[0].size, 250000);
    EXPECT_EQ(parts[0].sha256, sha256Of(firmware));
    EXPECT_EQ(parts[1].status, 2);
    EXPECT_EQ(parts[1].size, 123457);
    EXPECT_EQ(parts[1].sha256, sha256Of(kernel));
    EXPECT_TRUE(session.isLoggedIn()) << "the connection is in step afterwards";
}

// A firmware file that cannot be read past its first block.
class FailingSource : public maintenance::UpgradeSource {
  public:
    long long read(uint8_t* buffer, size_t size) override {
        if (left_ == 0) return -1;
        const size_t n = size < left_ ? size : left_;
        std::memset(buffer, 0x5A, n);
        left_ -= n;
        return (long long)n;
    }

  private:
    // Enough for one full write of 102400 bytes; the remaining 47600 are too few for a second one
    // before the read fails.
    size_t left_ = 150000;
};

TEST_F(Maintenance, AFirmwareReadErrorNeverSendsTheKernelAndClosesTheConnection) {
    connect("");
    // The upgrade starts with the connection in step. The client ends it with
    // a reset; a recorder still answering the session's start-up requests
    // would meet that reset in its send and never read the announcement.
    ASSERT_TRUE(listener.waitFor([&] { return listener.commandAlarmInState.load(); }));
    const std::string firmware = makeFile(dir, "fw.bin", 400000, 3);
    const std::string kernel = makeFile(dir, "kernel.bin", 1000, 9);
    maintenance::UpgradeOpener opener = [&](const std::string& path, uint64_t* size) {
        // The kernel still opens normally, so its absence from the journal is due to the transfer
        // stopping and not to an unreadable file.
        if (path != firmware) return maintenance::fileOpener()(path, size);
        *size = 400000;
        return std::unique_ptr<maintenance::UpgradeSource>(new FailingSource);
    };
    maintenance::SessionUpgradeChannel channel(session);
    Quiet quiet;
    EXPECT_EQ(maintenance::FirmwareUpgrade::run({kernel, firmware}, channel, quiet, opener),
              maintenance::FirmwareUpgrade::Result::Failed);
    ASSERT_TRUE(listener.waitForEvent("disconnected")) << "out of step: closed";
    std::vector<e2e::JournalEntry> parts;
    // The condition stores each reading of the journal in parts, so the checks below use the very
    // reading that ended the wait.
    ASSERT_TRUE(listener.waitFor([&] { return !(parts = upgradeParts(sim)).empty(); }))
        << sim.output();
    ASSERT_EQ(parts.size(), 1u) << "no kernel";
    EXPECT_EQ(parts[0].status, 1);
    EXPECT_EQ(parts[0].size, 102400) << "one whole write went out";
    EXPECT_EQ(parts[0].sha256, "") << "the firmware did not arrive whole";
    // Still the starting value: the transfer was broken off and no verdict was received.
    EXPECT_EQ(listener.upgradeResult, -1);
}

}  // namespace

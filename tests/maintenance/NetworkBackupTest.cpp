// The backup job without a window or a network: requests, files and reports,
// with the backup connection played through the bound handler's hooks.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "FakeBackupPort.h"
#include "maintenance/BackupFileNames.h"
#include "maintenance/NetworkBackup.h"
#include "support/TempDir.h"

namespace {

using maintenance::BackupProgress;
using maintenance::NetworkBackup;
using maintenance_test::FakeBackupPort;
using veyra_test::readFile;
using veyra_test::TempDir;

using Bytes = std::vector<uint8_t>;

bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// Takes the length from the vector, so zero bytes are kept and whole files can be compared as
// strings.
std::string text(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// The i >> 9 term shifts the values every 512 bytes, so the content does not simply repeat every
// 256 bytes, and a block written at the wrong place is likely to show. Different seeds keep data
// and index apart.
Bytes pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(seed + i * 31 + (i >> 9));
    return b;
}

// Keeps what the job tells its observer in separate lists, in order of arrival, so the tests can
// check exact sequences and also that nothing was reported.
class Recorder : public NetworkBackup::Observer {
  public:
    void backupEntry(const protocol::BackupEntry& e, int progress) override {
        std::lock_guard<std::mutex> guard(lock);
        entries.push_back(e);
        listProgress.push_back(progress);
    }
    void backupProgress(const BackupProgress& p) override {
        std::lock_guard<std::mutex> guard(lock);
        overall.push_back(p.overallPercent);
    }
    void backupFileSaved(const protocol::BackupEntry& e, const std::string& data,
                         const std::string& index) override {
        std::lock_guard<std::mutex> guard(lock);
        // The id and both paths are joined into one text, so a single comparison covers the whole
        // notification.
        saved.push_back(std::to_string(e.id2) + " " + data + " " + index);
    }
    void backupReport(const std::string& t) override {
        std::lock_guard<std::mutex> guard(lock);
        reports.push_back(t);
    }
    void backupConnectionEnded() override { ++ended; }

    std::mutex lock;
    std::vector<protocol::BackupEntry> entries;
    std::vector<int> listProgress;
    std::vector<int> overall;
    std::vector<std::string> saved;
    std::vector<std::string> reports;
    // A count and not a flag, so that a second notice of the same end would be seen.
    int ended = 0;
};

// The fake port notes each request as text, its type number followed by its arguments, and the
// tests then call the bound handler as the connection would. Those calls run on the test's own
// thread, so results can be checked at once without waiting.
class Backup : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fixed time makes the date prefix of a set-aside file predictable.
        job.setClock([] { return time_t(1241185507); });
        ASSERT_TRUE(job.attach());
    }
    // Only valid while the job is attached: after detach() the port holds no handler and bound()
    // is null.
    ServerSession::BackupHandler& link() { return *port.bound(); }

    TempDir dir;
    FakeBackupPort port;
    Recorder seen;
    NetworkBackup job{port, "Gate", seen};
};

TEST_F(Backup, ListEntriesArriveWithTheirShareAndEndWithDone) {
    ASSERT_TRUE(job.search(true, 1000, 2000));
    EXPECT_EQ(port.sent(), std::vector<std::string>{"139 1 1000 2000"});
    EXPECT_EQ(job.phase(), NetworkBackup::Phase::Listing);
    // Entry n of 4 reports n * 100 / 4 percent, hence 25, 50, 75 and 100.
    for (uint32_t n = 1; n <= 4; ++n)
        link().onBackupEntry({3, 10 + n, 1000, 1100, n * 1000}, 4, n);
    link().onBackupReport("Done.");
    EXPECT_EQ(job.phase(), NetworkBackup::Phase::Idle);
    EXPECT_EQ(seen.listProgress, (std::vector<int>{25, 50, 75, 100}));
    EXPECT_EQ(job.entries().size(), 4u);
    EXPECT_EQ(seen.reports, std::vector<std::string>{"Done."});
}

TEST_F(Backup, ASearchModeListShowsItsTextAndNoRows) {
    ASSERT_TRUE(job.search(false, 0, 10));
    // The refusal text ends the listing just as "Done." does, so the job is free for the next
    // request.
    link().onBackupReport("Server Search Mode");
    EXPECT_EQ(seen.reports, std::vector<std::string>{"Server Search Mode"});
    EXPECT_TRUE(job.entries().empty());
    EXPECT_EQ(job.phase(), NetworkBackup::Phase::Idle);
}

TEST_F(Backup, IdsThreeAndTwelveOfGateGoIntoTheirTwoFilesAndAnOldOneIsKept) {
    // Only the index has an older version, which shows that each of the two files is checked for
    // itself and that an existing one is renamed and not overwritten.
    ASSERT_TRUE(veyra_test::writeFile(dir.file("Gate-0003-00000012.idx"), "older index"));
    const Bytes data = pattern(100, 1), index = pattern(40, 2);
    ASSERT_TRUE(job.start({{3, 12, 0, 0, 100}}, dir.path()));
    EXPECT_EQ(port.sent(), std::vector<std::string>{"141 3 12"});
    port.playFile(3, 12, data, index);
    EXPECT_EQ(readFile(dir.file("Gate-0003-00000012.dat")), text(data));
    EXPECT_EQ(readFile(dir.file("Gate-0003-00000012.idx")), text(index));
    // The local-time prefix of the job's clock, whatever the zone.
    EXPECT_EQ(
        readFile(dir.file(maintenance::backupDatePrefix(1241185507) + "Gate-0003-00000012.idx")),
        "older index");
    EXPECT_EQ(seen.reports, std::vector<std::string>{"Backup done."});
    EXPECT_EQ(job.phase(), NetworkBackup::Phase::Idle);
}

TEST_F(Backup, PendingFilesAreFetchedOneAfterTheOtherThenBackupDone) {
    const Bytes a = pattern(30000, 3), b = pattern(10000, 4);
    ASSERT_TRUE(job.start({{3, 12, 0, 0, 30000}, {3, 13, 0, 0, 10000}}, dir.path()));
    EXPECT_EQ(port.sent(), std::vector<std::string>{"141 3 12"}) << "one request at a time";
    port.playFile(3, 12, a, {1});
    EXPECT_TRUE(seen.reports.empty());
    EXPECT_EQ(port.sent(), (std::vector<std::string>{"141 3 12", "141 3 13"}));
    EXPECT_EQ(job.progress().overallPercent, 75);
    port.playFile(3, 13, b, {2});
    EXPECT_EQ(seen.reports, std::vector<std::string>{"Backup done."});
    EXPECT_EQ(readFile(dir.file("Gate-0003-00000012.dat")), text(a));
    EXPECT_EQ(readFile(dir.file("Gate-0003-00000013.dat")), text(b));
    ASSERT_EQ(seen.saved.size(), 2u);
    EXPECT_EQ(seen.saved[1], "13 " + dir.file("Gate-0003-00000013.dat") + " " +
                                 dir.file("Gate-0003-00000013.idx"));
    // Progress only when a share changes, rising to 100 and staying there
    // beside "Backup done.".
    ASSERT_FALSE(seen.overall.empty());
    EXPECT_EQ(seen.overall.back(), 100);
    for (size_t i = 1; i < seen.overall.size(); ++i)
        EXPECT_GE(seen.overall[i], seen.overall[i - 1]);
}

TEST_F(Backup, ABusyAnswerStopsTheBackupAndLeavesNoFiles) {
    ASSERT_TRUE(job.start({{3, 12, 0, 0, 100}, {3, 13, 0, 0, 100}}, dir.path()));
    link().onBackupReport("Server Backup Mode");
    EXPECT_EQ(seen.reports, std::vector<std::string>{"Server Backup Mode"});
    EXPECT_EQ(port.sent(), std::vector<std::string>{"141 3 12"}) << "the rest is not started";
    // start() creates its files before it sends the request, so a refusal has to remove them
    // again, partial names included.
    EXPECT_FALSE(exists(dir.file("Gate-0003-00000012.dat")));
    EXPECT_FALSE(exists(dir.file("Gate-0003-00000012.dat.part")));
    EXPECT_FALSE(exists(dir.file("Gate-0003-00000012.idx.part")));
    EXPECT_EQ(job.phase(), NetworkBackup::Phase::Idle);
}

TEST_F(Backup, ACutFileKeepsItsBytesOnlyUnderAPartialName) {
    const Bytes data = pattern(20000, 5);
    ASSERT_TRUE(job.start({{3, 12, 0, 0, 20000}, {3, 13, 0, 0, 5}}, dir.path()));
    link().onBackupFileBegin({0, 3, 12, 20000, 16});
    link().onBackupData(data.data(), 4096, 3, 12);
    link().onBackupData(data.data() + 4096, 4096, 3, 12);
    link().onBackupReport("Failed to receive data");
    link().onBackupEnded("the recorder closed the connection");
    EXPECT_EQ(seen.reports, std::vector<std::string>{"Failed to receive data"})
        << "the end of the connection adds no second report";
    EXPECT_EQ(seen.ended, 1);
    EXPECT_FALSE(exists(dir.file("Gate-0003-00000012.dat")));
    EXPECT_EQ(readFile(dir.file("Gate-0003-00000012.dat.part")),
              text(Bytes(data.begin(), data.begin() + 8192)));
    EXPECT_EQ(port.sent(), std::vector<std::string>{"141 3 12"});
}

TEST_F(Backup, AConnectionThatEndsSilentlyMidFileIsReported) {
    ASSERT_TRUE(job.start({{3, 12, 0, 0, 20000}}, dir.path()));
    link().onBackupFileBegin({0, 3, 12, 20000, 16});
    link().onBackupEnded("the recorder closed the connection");
    EXPECT_EQ(seen.reports,
              std::vector<std::string>{"Failed to receive: the recorder closed the connection"});
    EXPECT_FALSE(exists(dir.file("Gate-0003-00000012.dat")));
}

TEST_F(Backup, AnAnswerForAnotherFileIsNotWrittenIntoThisOne) {
    ASSERT_TRUE(job.start({{3, 12, 0, 0, 3}}, dir.path()));
    // The ids 9 and 99 do not match the pending 3 and 12, so the whole answer is dropped. The job
    // does not count it as its own file and goes on waiting for the right one.
    port.playFile(9, 99, {6, 6, 6}, {6});  // left over from an earlier backup
    EXPECT_TRUE(seen.reports.empty());
    port.playFile(3, 12, {1, 2, 3}, {4});
    EXPECT_EQ(readFile(dir.file("Gate-0003-00000012.dat")), text({1, 2, 3}));
    EXPECT_EQ(seen.reports, std::vector<std::string>{"Backup done."});
}

TEST_F(Backup, AFileThatCannotBeCreatedIsReportedWithItsPathAndWhy) {
    ASSERT_FALSE(job.start({{3, 12, 0, 0, 3}}, dir.file("gone")));
    EXPECT_EQ(seen.reports,
              std::vector<std::string>{"[" + dir.file("gone/Gate-0003-00000012.dat") +
                                       "] Can not create the backup data file. (No such file or "
                                       "directory)"});
    EXPECT_TRUE(port.sent().empty());
}

// A link under a backup file's name (here at the index part, pointing at a
// file of the user's) is neither written through nor moved: the backup is
// refused before anything is asked for, and the data part it began is gone.
TEST_F(Backup, ALinkUnderABackupFileNameIsRefusedAndLeftAsItIs) {
    ASSERT_TRUE(veyra_test::writeFile(dir.file("precious"), "mine"));
    ASSERT_EQ(symlink(dir.file("precious").c_str(), dir.file("Gate-0003-00000012.idx").c_str()), 0);
    ASSERT_FALSE(job.start({{3, 12, 0, 0, 3}}, dir.path()));
    EXPECT_EQ(seen.reports,
              std::vector<std::string>{"[" + dir.file("Gate-0003-00000012.idx") +
                                       "] Can not create the backup data file. (it is a symbolic "
                                       "link)"});
    EXPECT_TRUE(port.sent().empty());
    EXPECT_EQ(readFile(dir.file("precious")), "mine");
    struct stat st {};
    ASSERT_EQ(lstat(dir.file("Gate-0003-00000012.idx").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_FALSE(exists(dir.file("Gate-0003-00000012.dat.part")));
}

// The user learns why: a refused login in the recorder's own words, any
// other cause after the plain statement.
TEST_F(Backup, WithoutABackupConnectionNothingIsAskedForAndTheCauseIsSaid) {
    port.connected = false;
    const std::pair<ServerSession::LinkProblem, std::string> cases[] = {
        {{true, "the recorder refused the login"}, "Failed to login"},
        {{false, "nothing answers on port 5004 of 127.0.0.1 (Connection refused)"},
         "The backup connection is not open: nothing answers on port 5004 of 127.0.0.1 "
         "(Connection refused)"},
        {{false, ""}, "The backup connection is not open."},
    };
    for (const auto& [problem, text] : cases) {
        port.problem = problem;
        seen.reports.clear();
        EXPECT_FALSE(job.search(false, 0, 1));
        EXPECT_FALSE(job.start({{3, 12, 0, 0, 3}}, dir.path()));
        EXPECT_EQ(seen.reports, (std::vector<std::string>{text, text}));
    }
    EXPECT_TRUE(port.sent().empty());
}

TEST_F(Backup, EndDropsThePendingFilesAndSendsTheEndOfBackup) {
    ASSERT_TRUE(job.start({{3, 12, 0, 0, 10}, {3, 13, 0, 0, 10}}, dir.path()));
    link().onBackupFileBegin({0, 3, 12, 10, 1});
    link().onBackupData(reinterpret_cast<const uint8_t*>("abc"), 3, 3, 12);
    // end() still sends its 143 after detach(), so it goes out through the port and does not need
    // the bound handler. The second file is never requested, and the three bytes received stay
    // under the partial name.
    job.detach();
    EXPECT_EQ(port.bound(), nullptr);
    job.end();
    EXPECT_EQ(port.sent(), (std::vector<std::string>{"141 3 12", "143"}));
    EXPECT_EQ(readFile(dir.file("Gate-0003-00000012.dat.part")), "abc");
    EXPECT_FALSE(exists(dir.file("Gate-0003-00000012.dat")));
}

// A write that fails (here: beyond the process's file size limit) stops the
// backup; the half file keeps only its partial name.
TEST_F(Backup, AFailedWriteStopsTheBackupAndClearsThePendingFiles) {
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct sigaction ignore {
    }, previous{};
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with an error instead, and that error is what the job has to handle.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    struct rlimit limited = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without special rights.
    limited.rlim_cur = 10000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    const Bytes data = pattern(20000, 7);
    // The outcome is kept in a variable, because an ASSERT here would leave the test with the
    // limit and the signal handling still changed for the whole process.
    const bool started = job.start({{3, 12, 0, 0, 20000}, {3, 13, 0, 0, 20000}}, dir.path());
    if (started) port.playFile(3, 12, data, {1, 2});

    // Both settings are restored before the first check on the backup, so a failed check cannot
    // carry them into later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &previous, nullptr);
    ASSERT_TRUE(started);
    EXPECT_EQ(seen.reports, std::vector<std::string>{"Data backup failed!"});
    EXPECT_EQ(port.sent(), std::vector<std::string>{"141 3 12"});
    EXPECT_FALSE(exists(dir.file("Gate-0003-00000012.dat")));
    EXPECT_TRUE(exists(dir.file("Gate-0003-00000012.dat.part")));
    EXPECT_EQ(job.phase(), NetworkBackup::Phase::Idle);
}

}  // namespace

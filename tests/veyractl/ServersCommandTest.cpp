// veyractl servers: serverList.ini written as the client writes it, read back
// through the registry, and used by --server.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "CtlRunner.h"
#include "model/ServerRegistry.h"
#include "support/TempDir.h"

namespace ctltest {
namespace {

using e2e::SimulatorProcess;
using model::ServerRecord;

// Runs veyractl with the test's own temporary directory as its place of work. The test framework
// builds a new fixture for each test, so no test sees the server list of another.
class ServersCommandTest : public ::testing::Test {
  protected:
    veyra_test::CommandResult ctl(const std::vector<std::string>& args,
                                  const std::string& input = {}) {
        return runCtl(args, dir_.path(), 60, input);
    }
    std::string file() const { return dir_.file("serverList.ini"); }

    veyra_test::TempDir dir_;
};

// Three entries are added, then checked from four sides: the file's mode, its raw text, the
// registry that loads it and the list sub-command.
TEST_F(ServersCommandTest, AddListRemoveRoundTripWithPasswordsDecipheredBack) {
    auto r = ctl({"servers", "add", "Warehouse", "--host", "10.1.2.3", "--port", "6000", "--user",
                  "admin", "--password", "abcd", "--auto"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = ctl({"servers", "add", "Back Office", "--host", "dvr.example", "--user", "guest",
             "--password", "0123456789abcdef"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The password can come from standard input instead of the command line.
    r = ctl({"servers", "add", "Annex", "--host", "10.0.0.9", "--user", "op", "--password", "-"},
            "s3cret!\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;

    // The file holds passwords that can be turned back into text, so only its owner may read or
    // write it. The mask 0777 drops the file-type bits of st_mode before the comparison.
    struct stat st {};
    ASSERT_EQ(stat(file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string text = veyra_test::readFile(file());
    for (const char* secret : {"abcd", "0123456789abcdef", "s3cret"})
        EXPECT_EQ(text.find(secret), std::string::npos) << "a password in the clear";

    // The registry is asked because the list sub-command prints no passwords: only a load shows
    // that the stored form turns back into what was typed.
    const std::vector<ServerRecord> servers = model::ServerRegistry::load(file());
    ASSERT_EQ(servers.size(), 3u);
    // Added as Warehouse, Back Office, Annex, the entries come back in name order. Annex and Back
    // Office were given no --port and get 5000. The password read from standard input has lost its
    // line end.
    EXPECT_EQ(servers[0], (ServerRecord{"Annex", "10.0.0.9", 5000, "op", "s3cret!", false}));
    EXPECT_EQ(servers[1], (ServerRecord{"Back Office", "dvr.example", 5000, "guest",
                                        "0123456789abcdef", false}));
    EXPECT_EQ(servers[2], (ServerRecord{"Warehouse", "10.1.2.3", 6000, "admin", "abcd", true}));

    r = ctl({"servers", "list"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "Annex\t10.0.0.9\t5000\top\tmanual\n"
              "Back Office\tdvr.example\t5000\tguest\tmanual\n"
              "Warehouse\t10.1.2.3\t6000\tadmin\tauto\n");

    // The name holds a blank and travels as one argument; the entries on both sides of it must
    // stay.
    r = ctl({"servers", "remove", "Back Office"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = ctl({"servers", "list"});
    EXPECT_EQ(r.out,
              "Annex\t10.0.0.9\t5000\top\tmanual\n"
              "Warehouse\t10.1.2.3\t6000\tadmin\tauto\n");
}

TEST_F(ServersCommandTest, RefusalsLeaveTheFileAsItWas) {
    // One good entry comes first: the duplicate case needs it, and the final comparison then has a
    // real list to protect.
    ASSERT_EQ(
        ctl({"servers", "add", "Gate", "--host", "h", "--user", "u", "--password", "p"}).exitCode,
        0);
    const std::string before = veyra_test::readFile(file());
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    // Each case breaks one rule and is valid otherwise. The long password has 20 characters, one
    // more than fits; the padded password and the padded name each start with a single blank.
    const std::vector<Case> cases = {
        {{"servers", "add", "Gate", "--host", "h2", "--user", "u", "--password", "p"},
         "Server 'Gate' already exists."},
        {{"servers", "add", "Other", "--host", "h", "--user", "u", "--password", " padded"},
         "The password cannot be stored as it is (blanks at its ends?)."},
        {{"servers", "add", "Other", "--host", "h", "--user", "u", "--password",
          "twenty-characters-xx"},
         "The password holds at most 19 characters."},
        {{"servers", "add", " Other", "--host", "h", "--user", "u", "--password", "p"},
         "Names may not hold control characters or blanks at their ends."},
        {{"servers", "remove", "Nowhere"}, "No server named 'Nowhere' in serverList.ini"},
    };
    for (const Case& c : cases) {
        auto r = ctl(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.line;
        EXPECT_EQ(r.err, c.line + "\n");
    }
    // Compared byte for byte, so even a refusal that saved the same list in another form would
    // show.
    EXPECT_EQ(veyra_test::readFile(file()), before);
}

// A file that cannot be read is never written over: every sub-command that
// needs the list refuses with the reason.
TEST_F(ServersCommandTest, AFileThatCannotBeReadIsLeftAsItIs) {
    // The first line stands before any section, which makes the whole file unreadable. The Gate
    // section below it is complete, yet removing Gate or connecting to it is refused too.
    const std::string text = "ip = 10.0.0.1\n[Gate]\nip = 10.0.0.1\nusername = u\n";
    ASSERT_TRUE(veyra_test::writeFile(file(), text));
    const std::vector<std::vector<std::string>> commands = {
        {"servers", "add", "New", "--host", "h", "--user", "u", "--password", "p"},
        {"servers", "remove", "Gate"},
        {"servers", "list"},
        {"info", "--server", "Gate"},
    };
    // The file is compared after each command, so a failure names the one that changed it; for
    // info, args[1] is "--server".
    for (const auto& args : commands) {
        auto r = ctl(args);
        EXPECT_EQ(r.exitCode, 1) << args[1];
        EXPECT_EQ(r.err, "Cannot read 'serverList.ini': a key comes before the first [section]\n")
            << args[1];
        EXPECT_EQ(veyra_test::readFile(file()), text) << args[1];
    }
}

// A file another editor saved with a byte-order mark, holding an entry that is
// not a usable server: the good entries load, the other is named on standard
// error and stays in the file.
TEST_F(ServersCommandTest, ByteOrderMarkAndUnusableEntriesAreKept) {
    ASSERT_EQ(
        ctl({"servers", "add", "Gate", "--host", "h", "--user", "u", "--password", "p"}).exitCode,
        0);
    // This section has a port and a user but no ip key, hence the reason "no address" in the
    // messages below.
    const std::string broken = "[Broken]\nport = 7\nusername = u\n";
    ASSERT_TRUE(
        veyra_test::writeFile(file(), "\xEF\xBB\xBF" + veyra_test::readFile(file()) + broken));
    const std::string note = "serverList.ini: entry 'Broken' is left out: no address\n";

    // An unusable entry is a notice and not a failure: the exit code stays 0. This add also saves
    // the file again, which the search for the broken section's text relies on.
    auto r = ctl({"servers", "add", "New", "--host", "h2", "--user", "u2", "--password", "p2"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, note);
    r = ctl({"servers", "list"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "Gate\th\t5000\tu\tmanual\nNew\th2\t5000\tu2\tmanual\n");
    EXPECT_EQ(r.err, note);
    EXPECT_NE(veyra_test::readFile(file()).find(broken), std::string::npos);

    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // The name of an unusable entry still counts as taken. The two servers sub-commands print the
    // note and then their refusal, while info prints a single line about the entry it was asked
    // for.
    const std::vector<Case> refusals = {
        {{"servers", "add", "Broken", "--host", "h", "--user", "u", "--password", "p"},
         note + "Server 'Broken' already exists.\n"},
        {{"servers", "remove", "Broken"},
         note + "Entry 'Broken' of serverList.ini is not a usable server (no address); edit the "
                "file to remove it.\n"},
        {{"info", "--server", "Broken"},
         "Server 'Broken' in serverList.ini cannot be used: no address\n"},
    };
    for (const Case& c : refusals) {
        r = ctl(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
    }
    // A second save, now by a removal, must carry the broken section along unchanged as well.
    ASSERT_EQ(ctl({"servers", "remove", "Gate"}).exitCode, 0);
    r = ctl({"servers", "list"});
    EXPECT_EQ(r.out, "New\th2\t5000\tu2\tmanual\n");
    EXPECT_NE(veyra_test::readFile(file()).find(broken), std::string::npos);
}

// A file-size limit (ulimit -f) fails the save, which keeps the old file and
// says so; it does not end the program.
TEST_F(ServersCommandTest, AFileSizeLimitFailsTheSaveNotTheProgram) {
    if (!veyra_test::haveProgram("prlimit")) GTEST_SKIP() << "prlimit (util-linux) is missing";
    // Eight entries bring the file over the 512 bytes allowed below. The size is asserted, because
    // a smaller list could be saved within the limit and the test would show nothing.
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(ctl({"servers", "add", "Site " + std::to_string(i), "--host", "10.0.0.1",
                       "--user", "u", "--password", "p"})
                      .exitCode,
                  0);
    const std::string before = veyra_test::readFile(file());
    ASSERT_GT(before.size(), 512u);
    // The limit set by prlimit passes on to env and from there to veyractl. env -C changes to the
    // test's directory first, so that serverList.ini is found there.
    auto r = veyra_test::runCommand(
        {"prlimit", "--fsize=512", "--", "/usr/bin/env", "-C", dir_.path(), e2e::veyractlPath(),
         "servers", "add", "Late", "--host", "10.0.0.2", "--user", "u", "--password", "p"},
        60);
    // Writing past the limit raises SIGXFSZ, which by default ends a process. Exit code 1 shows
    // that the program lived on and reported the failed write itself.
    EXPECT_EQ(r.exitCode, 1) << "-1: a signal ended it";
    EXPECT_EQ(r.err, "Failed to save serverList.ini: it is too large\n");
    EXPECT_EQ(veyra_test::readFile(file()), before);
}

TEST_F(ServersCommandTest, ServerOptionConnectsWithTheStoredEntry) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--user", "viewer:Look4Me"}));
    const std::string port = std::to_string(sim.port());
    // Lobby and Stale differ only in the password, so the different outcomes below come from the
    // stored password alone.
    ASSERT_EQ(ctl({"servers", "add", "Lobby", "--host", "127.0.0.1", "--port", port, "--user",
                   "viewer", "--password", "Look4Me"})
                  .exitCode,
              0);
    ASSERT_EQ(ctl({"servers", "add", "Stale", "--host", "127.0.0.1", "--port", port, "--user",
                   "viewer", "--password", "old"})
                  .exitCode,
              0);
    auto r = ctl({"info", "--server", "Lobby"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A search from the back that may start no later than position 0 can match only there, so this
    // checks how the output begins.
    EXPECT_EQ(r.out.rfind("name: DVR-SIM\n", 0), 0u) << r.out;
    // Reports carry the entry's own name.
    r = ctl({"info", "--server", "Stale"});
    EXPECT_EQ(r.exitCode, 1);
    // The recorder calls itself DVR-SIM, as the first answer shows, yet the prefix here is the
    // name from the list.
    EXPECT_EQ(r.err, "[Stale] Invalid Password\n");
    r = ctl({"info", "--server", "Nowhere"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "No server named 'Nowhere' in serverList.ini\n");
}

}  // namespace
}  // namespace ctltest

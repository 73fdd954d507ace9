// What veyractl writes, when the name it is given is a symbolic link to
// another file: every command refuses with one line, the other file keeps
// its bytes and the link stays. The commands that write at their end check
// before they connect.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CtlRunner.h"
#include "support/TempDir.h"

namespace ctltest {
namespace {

using e2e::SimulatorProcess;
using Args = std::vector<std::string>;

bool isLink(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

TEST(OutputFiles, ANameThatIsALinkIsRefusedAndWhatItPointsAtIsKept) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--name", "Gate"}, "[BACKUP]\nfiles = 1\nsizes = 5000\n"));
    veyra_test::TempDir dir;
    const std::string precious = dir.file("precious");
    ASSERT_TRUE(veyra_test::writeFile(precious, "the user's own file\n"));
    const std::string link = dir.file("out");
    ASSERT_EQ(symlink(precious.c_str(), link.c_str()), 0);
    const std::string before = "Cannot write '" + link + "': it is a symbolic link\n";
    struct Case {
        const char* name;
        Args args;
        std::string err;
    };
    const Case cases[] = {
        {"snapshot", connectArgs(sim) + Args{"snapshot", "--channel", "1", "--output", link},
         before},
        {"record",
         connectArgs(sim) + Args{"record", "--channel", "1", "--seconds", "1", "--output", link},
         before},
        {"config get", connectArgs(sim) + Args{"config", "get", "--output", link}, before},
        {"events --csv", connectArgs(sim) + Args{"events", "--count", "1", "--csv", link}, before},
        {"servers add",
         Args{"servers", "add", "Lobby", "--host", "10.0.0.5", "--user", "u", "--password", "p"},
         "Failed to save serverList.ini: it is a symbolic link (it is left as it is)\n"},
    };
    ASSERT_EQ(symlink(precious.c_str(), dir.file("serverList.ini").c_str()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t logins = sim.journal("command", "in").size();
        auto r = runCtl(c.args, dir.path());
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(sim.journal("command", "in").size(), logins) << "nothing asked of the recorder";
    }

    // A backup file's name: refused after the list, before the file is asked for.
    ASSERT_EQ(symlink(precious.c_str(), dir.file("Gate-0003-00000012.idx").c_str()), 0);
    auto r = runCtl(connectArgs(sim) +
                    Args{"backup", "fetch", "--id", "3-12", "--output", dir.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "[Gate] [" + dir.file("Gate-0003-00000012.idx") +
                         "] Can not create the backup data file. (it is a symbolic link)\n");
    for (const auto& e : sim.journal("command", "in")) EXPECT_NE(e.type, 141) << "not asked for";

    EXPECT_EQ(veyra_test::readFile(precious), "the user's own file\n");
    EXPECT_TRUE(isLink(link));
    EXPECT_TRUE(isLink(dir.file("serverList.ini")));
    EXPECT_TRUE(isLink(dir.file("Gate-0003-00000012.idx")));
    EXPECT_NE(access(dir.file("Gate-0003-00000012.dat").c_str(), F_OK), 0);
}

}  // namespace
}  // namespace ctltest

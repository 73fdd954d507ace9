// veyractl config get | put: the document round trip and the failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "CtlRunner.h"
#include "config/Config.h"
#include "protocol/MessageTypes.h"
#include "support/TempDir.h"

namespace ctltest {
namespace {

using e2e::SimulatorProcess;

// Counts the configuration uploads that reached the recorder; each comparison adds 0 or 1. The
// tests use it to tell a document that was sent from one rejected beforehand.
int uploads(const SimulatorProcess& sim) {
    int n = 0;
    for (const auto& e : sim.journal("command", "in"))
        n += e.type == protocol::type::kConfigUpload;
    return n;
}

TEST(ConfigCommand, GetPutGetRoundTripChangesWhatTheRecorderKeeps) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start());
    veyra_test::TempDir dir;
    const std::string first = dir.file("first.ini");
    auto r =
        runCtl(connectArgs(sim) + std::vector<std::string>{"config", "get", "--output", first});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    struct stat st {};
    ASSERT_EQ(stat(first.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the document holds enciphered passwords";

    DVR::Config config;
    ASSERT_EQ(config.load(first), DVR::Config::kLoaded);
    // Cameras count from zero here and from 1 in the output of info: camera(0) is "camera 1" and
    // camera(1) is "camera 2".
    config.camera(0)->name = "Loading Bay";
    config.camera(1)->enable = false;
    std::string changed;
    ASSERT_EQ(config.saveText(&changed), DVR::Config::kSaved);
    ASSERT_TRUE(veyra_test::writeFile(dir.file("changed.ini"), changed));

    r = runCtl(connectArgs(sim) +
               std::vector<std::string>{"config", "put", "--input", dir.file("changed.ini")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(uploads(sim), 1);

    r = runCtl(connectArgs(sim) + std::vector<std::string>{"info"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("camera 1: Loading Bay (enabled)\n"), std::string::npos) << r.out;
    // Camera 2 was disabled but not renamed, so it must still show the name it had.
    EXPECT_NE(r.out.find("camera 2: CAM02 (disabled)\n"), std::string::npos) << r.out;

    const std::string second = dir.file("second.ini");
    r = runCtl(connectArgs(sim) + std::vector<std::string>{"config", "get", "--output", second});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    DVR::Config back;
    ASSERT_EQ(back.load(second), DVR::Config::kLoaded);
    // Compares the edited document with one fetched afresh, so a setting lost or altered anywhere
    // on the way there or back fails, not just the two changed ones.
    EXPECT_TRUE(back.equals(config));
}

TEST(ConfigCommand, ARefusedUploadIsReportedWithTheServerName) {
    SimulatorProcess sim;
    // Makes the simulator answer an upload with a failure. Reading still works, so the document
    // put below is one the recorder itself supplied, and its content gives no reason for a
    // refusal.
    ASSERT_TRUE(sim.start({}, "[GENERAL]\nconfigSaveResult = 0\n"));
    veyra_test::TempDir dir;
    auto r = runCtl(connectArgs(sim) +
                    std::vector<std::string>{"config", "get", "--output", dir.file("c.ini")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = runCtl(connectArgs(sim) +
               std::vector<std::string>{"config", "put", "--input", dir.file("c.ini")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Failed to change configuration 'DVR-SIM'\n");
}

TEST(ConfigCommand, AnIncompleteDocumentIsNotSent) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start());
    veyra_test::TempDir dir;
    const std::string path = dir.file("cut.ini");
    ASSERT_TRUE(veyra_test::writeFile(path, "[CAMERA+1]\nname = Half\n"));
    auto r = runCtl(connectArgs(sim) + std::vector<std::string>{"config", "put", "--input", path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Invalid file format '" + path + "'\n");
    r = runCtl(connectArgs(sim) +
               std::vector<std::string>{"config", "put", "--input", dir.file("missing.ini")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Failed to open '" + dir.file("missing.ini") + "': No such file or directory\n");
    EXPECT_EQ(uploads(sim), 0);
}

}  // namespace
}  // namespace ctltest

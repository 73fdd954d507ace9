// The counts a session keeps from the recorder's description.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "ScriptedPeer.h"
#include "protocol/ServerSession.h"

namespace protocol_test {
namespace {

// Sends a ServerSession two descriptions over a scripted connection, the second with a model code
// it does not support, and checks that the counts of the first survive. Notes is the session's
// listener: its callbacks count descriptions and collect report texts under one mutex and wake
// waitFor, so the test reads the session only after the callbacks have come. The totals are never
// reset, so waitFor takes numbers since the start, not since the last call, and gives false after
// five seconds.
class Notes : public ServerSession::Listener {
  public:
    void onServerInfo(const protocol::ServerInfo&) override {
        std::lock_guard<std::mutex> guard(lock_);
        ++infos_;
        changed_.notify_all();
    }
    void onReport(const std::string& text) override {
        std::lock_guard<std::mutex> guard(lock_);
        reports_.push_back(text);
        changed_.notify_all();
    }
    // Until `infos` descriptions and `reports` reports arrived.
    bool waitFor(int infos, size_t reports) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(5),
                                 [&] { return infos_ >= infos && reports_.size() >= reports; });
    }
    std::vector<std::string> reports() {
        std::lock_guard<std::mutex> guard(lock_);
        return reports_;
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    int infos_ = 0;
    std::vector<std::string> reports_;
};

// A description with an unsupported model code is reported, and the counts of
// the earlier description stay: the cameras and alarms the user has.
TEST(ServerSessionCounts, AnUnsupportedModelKeepsTheEarlierCounts) {
    ScriptedPeer peer;
    Notes notes;
    ServerSession session(notes);
    EXPECT_FALSE(session.counts().known);
    ServerSession::Settings settings;
    settings.host = "127.0.0.1";
    settings.port = peer.port();
    settings.userName = "Admin";
    settings.password = "00000000";
    ASSERT_TRUE(session.connectServer(settings));
    ASSERT_TRUE(peer.accept());
    peer.read(46);  // the login

    ASSERT_TRUE(peer.send(serverInfoMessage(6)));
    EXPECT_EQ(peer.read(2), (Bytes{5, 0}));
    ASSERT_TRUE(notes.waitFor(1, 0));
    const protocol::ModelCounts six = session.counts();
    EXPECT_TRUE(six.known);
    EXPECT_EQ(six.cameras, 16);
    EXPECT_EQ(six.alarmInputs, 16);
    EXPECT_EQ(six.alarmOutputs, 4);

    ASSERT_TRUE(peer.send(serverInfoMessage(10)));
    EXPECT_EQ(peer.read(2), (Bytes{5, 0})) << "the connection goes on";
    ASSERT_TRUE(notes.waitFor(2, 1));
    EXPECT_EQ(notes.reports(), std::vector<std::string>{"[DVR-SIM] Unsupported Model 10"})
        << "the recorder is named";
    EXPECT_EQ(session.serverInfo().modelCode, 10u);
    const protocol::ModelCounts kept = session.counts();
    EXPECT_TRUE(kept.known);
    EXPECT_EQ(kept.cameras, 16);
    EXPECT_EQ(kept.alarmInputs, 16);
    EXPECT_EQ(kept.alarmOutputs, 4);
    EXPECT_EQ(kept.audioChannels, 4);
    EXPECT_EQ(session.cameraCount(), 16);
    session.disconnectAll();
}

}  // namespace
}  // namespace protocol_test

// The session's connection management against the recorder simulator: the
// login sequence, the secondary connections and their order, live frames,
// keep-alive, refusals and bad input from the recorder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "RecordingListener.h"
#include "SimulatorProcess.h"
#include "media/CodeTables.h"
#include "protocol/MessageTypes.h"
#include "protocol/ServerSession.h"

namespace e2e {
namespace {

constexpr const char* kUser = "Admin";
constexpr const char* kPassword = "00000000";  // the simulator's default for Admin

// The port is known only once the simulator has started, so it must be running when this is
// called. The defaults are a login it accepts; the refusal cases pass their own.
ServerSession::Settings settingsFor(const SimulatorProcess& sim, const std::string& user = kUser,
                                    const std::string& password = kPassword) {
    ServerSession::Settings s;
    s.host = "127.0.0.1";
    s.port = sim.port();
    s.userName = user;
    s.password = password;
    return s;
}

// Takes the id out of the first bytes the journal kept of a login request. An entry shorter than
// the whole 46-byte request gives 0.
uint32_t loginIdOf(const JournalEntry& login) {
    // The login request carries it big-endian at offset 42.
    if (login.head.size() < 46) return 0;
    // Each byte is widened before the shift, since a shift by 24 could overflow a plain int. For
    // 4242 the bytes are 00 00 10 92: 16 x 256 + 146.
    return uint32_t(login.head[42]) << 24 | uint32_t(login.head[43]) << 16 |
           uint32_t(login.head[44]) << 8 | login.head[45];
}

class ServerSessionTest : public ::testing::Test {
  protected:
    // Starts the simulator and the session's connection.
    bool begin(const std::vector<std::string>& args = {}, const std::string& scenario = {}) {
        // Without a simulator there is no port to connect to, so the session is not touched. The
        // result of begin covers only the start of the connection; the login goes on in the
        // background.
        if (!sim_.start(args, scenario)) return false;
        return session_.connectServer(settingsFor(sim_));
    }
    // The same, and waits for the configuration document.
    bool connect(const std::vector<std::string>& args = {}, const std::string& scenario = {}) {
        // Tests that expect the login to fail use begin instead, because there this event would
        // not come and the wait would run to its limit.
        return begin(args, scenario) && listener_.waitForEvent("configuration");
    }

    SimulatorProcess sim_;
    RecordingListener listener_;
    // Declared after the listener it holds by reference, so it is destroyed first and its hooks
    // cannot run on a listener that is gone.
    ServerSession session_{listener_};
};

TEST_F(ServerSessionTest, LoginOpensLiveEventAudioBackupInOrderWithTheLoginId) {
    // An id picked by the test, so that the checks can tell it from the 0 a client sends before it
    // has one.
    ASSERT_TRUE(sim_.start({"--login-id", "4242"}));
    session_.connectServer(settingsFor(sim_));
    ASSERT_TRUE(listener_.waitForEvent("configuration")) << sim_.output();
    // The configuration comes over the command connection and says nothing about the other four,
    // so each is waited for by itself.
    for (auto link : {ServerSession::Link::Live, ServerSession::Link::Event,
                      ServerSession::Link::Audio, ServerSession::Link::Backup})
        ASSERT_TRUE(listener_.waitFor([&] { return session_.isLoggedIn(link); }))
            << ServerSession::linkName(link);

    // The logins as the recorder saw them, each at its own port: the command
    // connection's first with id 0, then live, event, audio and backup with
    // the command's login id. (The recorder reads each connection on a thread
    // of its own, so its journal does not keep the order of the last four;
    // the order is the one the session reports below.)
    std::vector<std::string> logins;
    for (const JournalEntry& e : sim_.journal()) {
        if (e.dir != "in" || e.type != protocol::type::kLogin) continue;
        logins.push_back(e.conn);
        // The command connection logs in before any id has been handed out and sends 0; the other
        // four must quote the id it was given.
        EXPECT_EQ(loginIdOf(e), e.conn == "command" ? 0u : 4242u) << e.conn;
    }
    // Has to hold before the next lines, which take the first entry and sort from the second on.
    ASSERT_EQ(logins.size(), 5u);
    EXPECT_EQ(logins[0], "command");
    // Only the last four are put in a fixed order; the command connection must have come first by
    // itself.
    std::sort(logins.begin() + 1, logins.end());
    EXPECT_EQ(logins, (std::vector<std::string>{"command", "audio", "backup", "event", "live"}));

    std::vector<std::string> connects;
    // The listener keeps its events in the order the hooks ran, so this list shows the order of
    // opening that the journal cannot. The rfind from position 0 is a test for the prefix.
    for (const std::string& e : listener_.events())
        if (e.rfind("secondaryConnect", 0) == 0) connects.push_back(e);
    EXPECT_EQ(connects, (std::vector<std::string>{
                            "secondaryConnect live ok", "secondaryConnect event ok",
                            "secondaryConnect audio ok", "secondaryConnect backup ok"}));
    EXPECT_TRUE(listener_.saw("login accepted 4242"));
    EXPECT_EQ(session_.name(), "DVR-SIM");
    EXPECT_EQ(session_.firmware(), "1.0.0");
    EXPECT_TRUE(listener_.reports().empty());
}

TEST_F(ServerSessionTest, DisconnectAllEndsEveryConnectionAndReconnectUsesNewObjects) {
    ASSERT_TRUE(connect()) << sim_.output();
    // Backup is the last to be opened, so once it is logged in all four have been set up and there
    // is something to end on each.
    ASSERT_TRUE(
        listener_.waitFor([&] { return session_.isLoggedIn(ServerSession::Link::Backup); }));
    // Every connection waits in a receive with the 10-second limit: they are
    // woken, not left to run out.
    const auto started = std::chrono::steady_clock::now();
    session_.disconnectAll();
    // A single connection left to run out its ten-second limit would already exceed these three
    // seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    // The checks from here to the last event use no wait: when disconnectAll returns, the
    // connections are gone and the closing hooks have run.
    EXPECT_EQ(session_.command(), nullptr);
    EXPECT_FALSE(session_.isLoggedIn());
    EXPECT_EQ(session_.firmware(), "");
    for (const char* link : {"live", "event", "audio", "backup"})
        EXPECT_TRUE(listener_.saw(std::string("secondaryEnded ") + link)) << link;
    EXPECT_TRUE(listener_.saw("disconnected"));

    // A second connect logs in again with a new login id (the simulator hands
    // out the next one).
    session_.connectServer(settingsFor(sim_));
    // The listener still holds the first round's events, so waiting for "configuration" would
    // succeed at once. The new id appears only with the second login.
    ASSERT_TRUE(listener_.waitForEvent("login accepted 2"));
    ASSERT_TRUE(listener_.waitFor([&] { return session_.isLoggedIn(ServerSession::Link::Live); }));
    int liveLogins = 0;
    // The journal covers both rounds, so the live port must show two logins, one for each connect.
    for (const JournalEntry& e : sim_.journal("live", "in"))
        liveLogins += e.type == protocol::type::kLogin;
    EXPECT_EQ(liveLogins, 2);
}

// disconnectAll while the accepted login is still opening the secondary
// connections: the command connection is stopped first, so nothing opens
// after the one being connected, and nothing stays open afterwards.
TEST_F(ServerSessionTest, DisconnectDuringLoginOpensNothingAfterwards) {
    ASSERT_TRUE(sim_.start());
    // Written on the command connection's thread and read on the test's, hence atomic.
    std::atomic<bool> liveConnected{false};
    // Set before connectServer, as the hook is called from another thread once the login runs.
    // That thread also opens the secondary connections, so while the hook sleeps the login stands
    // still between live and event.
    listener_.afterSecondaryConnect = [&](ServerSession::Link link, bool) {
        if (link != ServerSession::Link::Live) return;
        // The flag goes up before the sleep: the test wakes and calls disconnectAll while the
        // login is still held here. The other way round, the login could be finished first.
        liveConnected = true;
        // Give the test's disconnectAll time to begin.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    };
    session_.connectServer(settingsFor(sim_));
    ASSERT_TRUE(listener_.waitFor([&] { return liveConnected.load(); }));
    session_.disconnectAll();
    EXPECT_FALSE(listener_.saw("secondaryConnect event ok"));
    EXPECT_FALSE(listener_.saw("secondaryConnect audio ok"));
    EXPECT_FALSE(listener_.saw("secondaryConnect backup ok"));
    // Leaves time for a connection opened late to reach the journal; checked at once, it could be
    // missed.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (const char* conn : {"event", "audio", "backup"})
        EXPECT_TRUE(sim_.journal(conn, "in").empty()) << conn;
    EXPECT_EQ(session_.command(), nullptr);
}

TEST_F(ServerSessionTest, LiveFramesReachTheHookWithTheirHeaderFields) {
    // The two channels differ in coding, resolution and frame rate, so a header paired with the
    // wrong stream shows up in each of these fields.
    const std::string scenario =
        "[CHANNEL+3]\ncoding = 5\nresolution = 2\nframeRate = 1\n"
        "[CHANNEL+5]\ncoding = 2\nresolution = 12\nframeRate = 21\n";
    ASSERT_TRUE(connect({"--model", "6"}, scenario)) << sim_.output();
    // The start request travels on the command connection but the frames come on the live one,
    // which therefore has to be logged in first.
    ASSERT_TRUE(listener_.waitFor([&] { return session_.isLoggedIn(ServerSession::Link::Live); }));
    // Taken before the requests, so it is a lower limit for the time of every frame.
    const uint32_t before = uint32_t(time(nullptr));
    // Requests count channels from 1, with 0 for all, while frame headers count from 0: channel 3
    // arrives as 2 and channel 5 as 4.
    ASSERT_TRUE(session_.command()->sendLiveStart(3));
    ASSERT_TRUE(session_.command()->sendLiveStart(5));
    ASSERT_TRUE(listener_.waitFor([&] {
        // Counted from zero at each poll, since frames() hands back everything seen so far and not
        // just what is new.
        int three = 0, five = 0;
        for (const SeenFrame& f : listener_.frames()) {
            three += f.header.ch() == 2;
            five += f.header.ch() == 4;
        }
        return three >= 3 && five >= 3;
    })) << sim_.output();

    bool keySeen[2] = {false, false};
    for (const SeenFrame& f : listener_.frames()) {
        EXPECT_EQ(f.from, ServerSession::Link::Live);
        // Stops the test on a channel nobody asked for, as the expected values below are chosen by
        // the channel.
        ASSERT_TRUE(f.header.ch() == 2 || f.header.ch() == 4) << int(f.header.ch());
        const bool three = f.header.ch() == 2;
        EXPECT_EQ(f.header.codec(), three ? 5 : 2);
        EXPECT_EQ(f.header.res(), three ? 2 : 12);
        EXPECT_EQ(f.header.ips(), three ? 1 : 21);
        EXPECT_EQ(f.header.size(), f.payload.size());
        // One second of slack on each side, because both clocks are cut to whole seconds.
        EXPECT_GE(f.header.timeSeconds() + 1, before);
        EXPECT_LE(f.header.timeSeconds(), uint32_t(time(nullptr)) + 1);
        EXPECT_LT(f.header.timeMicroseconds(), 1000000u);
        // Gathers over all the frames, with one flag for each channel; the check after the loop
        // needs both.
        keySeen[three ? 0 : 1] |= f.header.isKeyFrame();
    }
    EXPECT_TRUE(keySeen[0] && keySeen[1]) << "each stream starts with a key frame";
}

TEST_F(ServerSessionTest, ASilentRecorderIsProbedAndItsAnswerKeepsTheConnection) {
    // The client probes after a silent receive limit (shortened here).
    ASSERT_TRUE(sim_.start());
    SocketClient::TimeLimits limits;
    // Nothing is asked of the recorder after the login, so the receive limit passes again and
    // again, and at 300 ms the test sees several probes in about a second.
    limits.receiveMs = 300;
    limits.idleSeconds = 0;
    // Has to come before connectServer, so that the connection starts out with the short limits.
    session_.setTimeLimitsForTest(limits, 10000);
    session_.connectServer(settingsFor(sim_));
    ASSERT_TRUE(listener_.waitForEvent("configuration"));
    auto answers = [&] {
        int n = 0;
        for (const JournalEntry& e : sim_.journal("command", "out"))
            n += e.type == protocol::type::kKeepAliveReply;
        return n;
    };
    // Three answers and not one: the connection must outlive several silent spells in a row, about
    // 0.9 seconds of them.
    ASSERT_TRUE(listener_.waitFor([&] { return answers() >= 3; })) << "no probes answered";
    EXPECT_TRUE(session_.isLoggedIn()) << "answered probes keep the connection";
    EXPECT_FALSE(listener_.saw("disconnected"));
}

// The other direction of the test above: here the recorder asks, every half second, and the client
// has to answer.
TEST_F(ServerSessionTest, TheRecordersProbeIsEchoed) {
    ASSERT_TRUE(connect({}, "[GENERAL]\nkeepAliveProbe = 0.5\n"));
    ASSERT_TRUE(listener_.waitForEvent("keepAliveEcho"));
    // The simulator journals the echo when it has read it, a moment after the
    // client sent it.
    auto echoes = [&] {
        int n = 0;
        for (const JournalEntry& e : sim_.journal("command", "in"))
            n += e.type == protocol::type::kKeepAlive;
        return n;
    };
    EXPECT_TRUE(listener_.waitFor([&] { return echoes() >= 1; }));
    // Room for about four more probes. Had the echoes not satisfied the recorder, the connection
    // would have time to drop before the last checks.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_TRUE(session_.isLoggedIn()) << "echoed probes keep the connection";
    EXPECT_FALSE(listener_.saw("disconnected"));
}

// One row of the table below: how the simulator is started, who logs in, and the report and code
// that must come out.
struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    std::string user;
    std::string password;
    std::string report;  // empty: none
    int code;
};

// GoogleTest finds this by the argument's type, so it stays in the same namespace as the struct.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class LoginRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(LoginRefusalTest, IsReportedInTheSystemsWordsAndOpensNothing) {
    const RefusalCase& c = GetParam();
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start(c.args));
    RecordingListener listener;
    // Built after the simulator and the listener and so destroyed before them; all three are local
    // because each case starts the simulator with its own arguments.
    ServerSession session(listener);
    session.connectServer(settingsFor(sim, c.user, c.password));
    // The end of the connection is the last thing to happen after a refusal, so the checks below
    // need no waits of their own.
    ASSERT_TRUE(listener.waitForEvent("disconnected"));
    EXPECT_TRUE(listener.saw("login refused " + std::to_string(c.code)));
    // A code without a text must end the connection without a word to the operator, and not with
    // an empty report.
    if (c.report.empty())
        EXPECT_TRUE(listener.reports().empty());
    else
        EXPECT_EQ(listener.reports(), std::vector<std::string>{c.report});
    EXPECT_FALSE(listener.saw("configuration"));
    // The recorder's own view: no message may have come in on any secondary port, since without an
    // accepted login there is no id to log in with.
    for (const char* conn : {"live", "event", "audio", "backup"})
        EXPECT_TRUE(sim.journal(conn, "in").empty()) << conn;
}

// The first two cases are refused for what the client sends, an unsuitable password or user. The
// others log in correctly and have the simulator refuse with a given code. The function at the end
// turns each name into the last part of the test's name, as in ".../WrongPassword", so names must
// be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Refusals, LoginRefusalTest,
    ::testing::Values(
        RefusalCase{"WrongPassword", {}, kUser, "wrong", "[DVR-SIM] Invalid Password", 1},
        RefusalCase{"UnknownUser", {}, "nobody", kPassword, "[DVR-SIM] Invalid ID", 2},
        RefusalCase{"SearchMode",
                    {"--refuse", "4"},
                    kUser,
                    kPassword,
                    "[DVR-SIM] Server is SEARCH mode",
                    4},
        RefusalCase{"BackupMode",
                    {"--refuse", "5"},
                    kUser,
                    kPassword,
                    "[DVR-SIM] Server is BACKUP mode",
                    5},
        RefusalCase{"CodeWithoutText", {"--refuse", "3"}, kUser, kPassword, "", 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServerSessionTest, ProtocolVersionTwoEndsTheConnectionBeforeAnyLogin) {
    ASSERT_TRUE(begin({}, "[FAULTS]\nprotocolVersion = 2\n"));
    ASSERT_TRUE(listener_.waitForEvent("disconnected"));
    // The report carries the address here and not the recorder's name, as the refusals above do.
    EXPECT_EQ(listener_.reports(), std::vector<std::string>{"[127.0.0.1] Invalid network protocol version"});
    EXPECT_FALSE(listener_.saw("configuration"));
    EXPECT_TRUE(sim_.journal("live", "in").empty());
}

// Bad input on one connection ends that connection cleanly; the others go on.
TEST_F(ServerSessionTest, AnOversizedLiveFrameEndsOnlyTheLiveConnection) {
    ASSERT_TRUE(begin({}, "[FAULTS]\nlive.oversizeAfter = 3\n"));
    ASSERT_TRUE(listener_.waitForEvent("configuration"));
    ASSERT_TRUE(listener_.waitFor([&] { return session_.isLoggedIn(ServerSession::Link::Live); }));
    // The simulator counts live frames before it sends the bad one, so the stream has to be
    // started for the fault to happen at all.
    session_.command()->sendLiveStart(1);
    ASSERT_TRUE(listener_.waitForEvent("secondaryEnded live"));
    // Three good frames at most may reach the hook; the oversized one must end the connection
    // without being delivered.
    EXPECT_LE(listener_.frames().size(), 3u);
    // Checked after the live connection has ended: the command and event connections must still be
    // logged in.
    EXPECT_TRUE(session_.isLoggedIn());
    EXPECT_TRUE(session_.isLoggedIn(ServerSession::Link::Event));
    EXPECT_FALSE(listener_.saw("disconnected"));
}

TEST_F(ServerSessionTest, AnUnknownTypeOnTheCommandConnectionEndsTheSession) {
    ASSERT_TRUE(begin({}, "[FAULTS]\ncommand.unknownTypeAfter = 4\n"));
    ASSERT_TRUE(listener_.waitForEvent("disconnected"));
    EXPECT_FALSE(session_.isLoggedIn());
    // Called on a session whose connection has already ended by itself; it must still clear up and
    // leave no command connection behind.
    session_.disconnectAll();
    EXPECT_EQ(session_.command(), nullptr);
}

// The first notice, code 200, must bring the document a second time. The second, code 512, must
// turn into a report to the operator.
TEST_F(ServerSessionTest, AConfigurationChangeNoticeFetchesTheDocumentAgain) {
    ASSERT_TRUE(begin({},
                      "[EVENT+1]\nat = 0.3\nkind = log\nclass = 1\ncode = 200\n"
                      "text = Setup changed.\n"
                      "[EVENT+2]\nat = 0.4\nkind = log\nclass = 1\ncode = 512\n"
                      "text = Too many.\n"));
    // Counts the documents, because the one from the login already satisfies a plain wait for the
    // event.
    ASSERT_TRUE(listener_.waitFor([&] {
        int documents = 0;
        for (const std::string& e : listener_.events())
            documents += e == "configuration";
        return documents >= 2;
    })) << "no second configuration document";
    int requests = 0;
    for (const JournalEntry& e : sim_.journal("command", "in"))
        requests += e.type == protocol::type::kConfigRequest;
    // One request from the login and one from the change notice. A notice answered twice would
    // make three.
    EXPECT_EQ(requests, 2);
    // The operator's text is the client's own, with the recorder's name added; the "Too many."
    // sent with the notice does not appear in it.
    ASSERT_TRUE(listener_.waitForEvent("report Max connection exceed - DVR-SIM"));
}

}  // namespace
}  // namespace e2e

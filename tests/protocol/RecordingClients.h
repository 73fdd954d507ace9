/*
 * Turns the callbacks of a running connection into events and values that a test can wait for and
 * inspect. A hook that captures something stores it under dataLock and then adds a named event to
 * its EventLog, which wakes the test, so seeing the event means the value is there. Each recording
 * client stops and waits in its own destructor, before its log and captured values go away.
 * CommandConnection pairs such a client with a ScriptedPeer: connect() takes the login request,
 * logIn() then plays the server's side of the exchange, and the order cannot be swapped. State
 * that no event announces is polled with waitUntil().
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ScriptedPeer.h"
#include "protocol/AudioSocketClient.h"
#include "protocol/EventMsgSocketClient.h"
#include "protocol/LiveSocketClient.h"
#include "protocol/MessageTypes.h"
#include "protocol/SocketClient.h"

// Connection subclasses whose hooks record what they were called with, and the
// fixture that logs a command connection in against a scripted peer.
namespace protocol_test {

// What the hooks saw, in order; tests wait on it.
class EventLog {
  public:
    // Events are kept for the life of the log, so a test may start waiting after the event has
    // already happened. All waiters are woken because each may be looking for a different event.
    void add(const std::string& event) {
        std::lock_guard<std::mutex> guard(lock_);
        events_.push_back(event);
        changed_.notify_all();
    }
    // Looks through the whole history, not just at new events: an earlier occurrence makes it
    // return true at once. To wait for a repeat, use waitForCount(). The text must match in full,
    // and false means the time ran out.
    bool waitFor(const std::string& event, int timeoutMs = 5000) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
            for (const auto& e : events_)
                if (e == event) return true;
            return false;
        });
    }
    // Waits until `event` has been seen `times` times.
    bool waitForCount(const std::string& event, int times, int timeoutMs = 5000) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
            int n = 0;
            for (const auto& e : events_)
                n += e == event;
            // More occurrences than asked for also satisfy the wait; a test that wants an exact
            // number has to check count() as well.
            return n >= times;
        });
    }
    // A snapshot without waiting. A result of 0 says that the event has not happened so far, so
    // tests first wait for something that comes after it.
    int count(const std::string& event) const {
        std::lock_guard<std::mutex> guard(lock_);
        int n = 0;
        for (const auto& e : events_)
            n += e == event;
        return n;
    }
    // Returns a copy, which stays unchanged while hooks go on adding events.
    std::vector<std::string> all() const {
        std::lock_guard<std::mutex> guard(lock_);
        return events_;
    }

  private:
    // Mutable so that the const readers count() and all() can lock it.
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
};

// One frame as a hook received it, with the payload copied. The codec has its own field because
// the command connection passes it beside the header, while the live client takes it from the
// header.
struct Frame {
    CDataHdr header;
    uint16_t codec = 0;
    Bytes payload;
};

class RecordingSocketClient : public SocketClient {
  public:
    ~RecordingSocketClient() override {
        // Done in this class because its log, lock and vectors are destroyed before the base
        // destructor runs, and a hook called after that would use dead members.
        stop();
        wait();
    }

    EventLog log;
    std::mutex dataLock;  // guards the captured values below
    protocol::ServerInfo serverInfo;
    protocol::LoginResult loginResult;
    std::vector<protocol::AlarmInState> alarmIns;
    std::vector<protocol::EventNotice> notices;
    std::vector<Frame> frames;
    std::vector<uint8_t> recordMapChannels;
    Bytes lastRecordMap;
    std::vector<uint8_t> upgradeResults;
    std::vector<std::string> serverTexts;
    std::vector<Bytes> searchBlocks;

  protected:
    void onConnectFailed() override { log.add("connectFailed"); }
    void onDisconnected() override { log.add("disconnected"); }
    void onServerInfo(const protocol::ServerInfo& info) override {
        {
            std::lock_guard<std::mutex> guard(dataLock);
            serverInfo = info;
        }
        log.add("serverInfo");
    }
    void onLoginResult(const protocol::LoginResult& result) override {
        {
            // Stored before the event below is added; in the other order a test could wake and
            // still read the previous result. The other capturing hooks keep the same order.
            std::lock_guard<std::mutex> guard(dataLock);
            loginResult = result;
        }
        log.add(result.accepted ? "loginAccepted" : "loginRefused");
    }
    void onConfiguration() override { log.add("configuration"); }
    void onConfigurationSaved(uint8_t result) override {
        // The result becomes part of the event name as a decimal number, so a result of 0 is
        // waited for as "configurationSaved:0".
        log.add("configurationSaved:" + std::to_string(result));
    }
    void onKeepAliveEcho() override { log.add("keepAliveEcho"); }
    void onLiveFrame(const CDataHdr& header, uint16_t codec, uint8_t* payload,
                     size_t size) override {
        {
            std::lock_guard<std::mutex> guard(dataLock);
            // The bytes are copied, so the recorded frame does not depend on the connection's
            // buffer after the hook returns.
            frames.push_back({header, codec, Bytes(payload, payload + size)});
        }
        log.add("liveFrame");
    }
    void onRecordMap(const protocol::RecordMap& map) override {
        {
            std::lock_guard<std::mutex> guard(dataLock);
            recordMapChannels.push_back(map.channel);
            // Each map overwrites the one before, while recordMapChannels keeps a channel for
            // every map. The length is the fixed kRecordMapBytes, as the map brings no size along.
            lastRecordMap.assign(map.map, map.map + protocol::kRecordMapBytes);
        }
        log.add("recordMap");
    }
    void onSearchStartResult(const protocol::SearchStartResult&) override {
        log.add("searchStartResult");
    }
    void onSearchData(uint8_t, uint8_t, const uint8_t* block, size_t size) override {
        {
            std::lock_guard<std::mutex> guard(dataLock);
            // A null block is recorded as an empty one. This keeps one entry per "searchData"
            // event and avoids building a range from a null pointer.
            searchBlocks.push_back(block ? Bytes(block, block + size) : Bytes());
        }
        log.add("searchData");
    }
    void onEventNotice(const protocol::EventNotice& notice) override {
        {
            std::lock_guard<std::mutex> guard(dataLock);
            notices.push_back(notice);
        }
        log.add("eventNotice");
    }
    void onUpgradeResult(uint8_t result) override {
        {
            std::lock_guard<std::mutex> guard(dataLock);
            upgradeResults.push_back(result);
        }
        log.add("upgradeResult");
    }
    void onAlarmInState(const protocol::AlarmInState& state) override {
        {
            std::lock_guard<std::mutex> guard(dataLock);
            alarmIns.push_back(state);
        }
        log.add("alarmIn");
    }
    void onServerText(const std::string& text) override {
        {
            std::lock_guard<std::mutex> guard(dataLock);
            serverTexts.push_back(text);
        }
        log.add("serverText");
    }
};

// Waits until `condition` holds (state a connection's thread sets just after
// a hook has run).
template <class Condition>
bool waitUntil(Condition condition, int timeoutMs = 5000) {
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // timeout of 0. It runs on the calling thread without any lock, so it has to read its state in
    // a way that is sound beside the connection's thread.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Short wait limits for tests that watch silence and probes.
inline SocketClient::TimeLimits shortLimits(int receiveMs = 300) {
    // Starts from the defaults and overrides four limits. With receiveMs = 300 the receive, upload
    // and record map waits become 300 ms, and the idle time becomes 0.
    SocketClient::TimeLimits limits;
    limits.receiveMs = receiveMs;
    limits.idleSeconds = 0;
    limits.uploadMs = receiveMs;
    limits.recordMapMs = receiveMs;
    return limits;
}

// Starts `client` against `peer` and takes its 46-byte login request.
inline void startAndTakeLogin(RecordingSocketClient& client, ScriptedPeer& peer,
                              const SocketClient::TimeLimits& limits = {}) {
    // Set before start(), so the connection runs under these limits from its first wait. An empty
    // argument means the defaults of TimeLimits.
    client.setTimeLimitsForTest(limits);
    ASSERT_EQ(client.start("127.0.0.1", peer.port(), "u", "p"), 0);
    ASSERT_TRUE(peer.accept());
    EXPECT_EQ(peer.read(46).size(), 46u);
}

// A command connection to a scripted peer.
class CommandConnection : public ::testing::Test {
  protected:
    // Declared before client and so destroyed after it. The client sits in a unique_ptr, which
    // lets a test destroy it early while the peer lives on.
    ScriptedPeer peer;
    std::unique_ptr<RecordingSocketClient> client = std::make_unique<RecordingSocketClient>();
    Bytes login;

    // Starts the client and takes its login request.
    void connect(const SocketClient::TimeLimits& limits = {}, const std::string& user = "admin",
                 const std::string& password = "secret") {
        client->setTimeLimitsForTest(limits);
        ASSERT_EQ(client->start("127.0.0.1", peer.port(), user, password), 0);
        ASSERT_TRUE(peer.accept());
        // Kept so that tests can look at the request's fields. read() itself records a failure if
        // fewer than 46 bytes arrive.
        login = peer.read(46);
    }

    // The whole login: description, result, configuration document.
    void logIn(uint32_t model = 3, const std::string& document = configurationDocument({1})) {
        // The exchange runs in lockstep: each server message is sent only after the client's
        // answer to the previous one has been read. This pins the answers to their cause and
        // leaves no login bytes in the stream for the test's own reads.
        ASSERT_TRUE(peer.send(serverInfoMessage(model)));
        EXPECT_EQ(peer.read(2), (Bytes{5, 0}));
        ASSERT_TRUE(peer.send(loginResultMessage(true)));
        EXPECT_EQ(peer.read(2), (Bytes{1, 0}));
        ASSERT_TRUE(peer.send(configurationMessage(document)));
        EXPECT_EQ(peer.read(4), (Bytes{119, 0, 123, 0}));
        // The client's last answer can be seen by the peer at a different moment than the hook
        // runs, so the event is awaited separately.
        ASSERT_TRUE(client->log.waitFor("configuration"));
    }

    void connectAndLogIn(const SocketClient::TimeLimits& limits = {}) {
        connect(limits);
        logIn();
    }

    // The connection ended: the hook ran once and the peer saw the close.
    void expectEnded() {
        // The first two checks wait and the last one looks just once, so it has to come after
        // them.
        EXPECT_TRUE(client->log.waitFor("disconnected"));
        EXPECT_TRUE(peer.waitClosed());
        EXPECT_FALSE(client->isLoggedIn());
    }
};

// Records a live connection like the command client above: each frame is stored first and then
// announced as "liveFrame".
class RecordingLiveClient : public LiveSocketClient {
  public:
    ~RecordingLiveClient() override {
        stop();
        wait();
    }
    EventLog log;
    std::mutex dataLock;
    std::vector<Frame> frames;  // guarded by dataLock

  protected:
    void onEnded() override { log.add("ended"); }
    void onLoginResult(const protocol::LoginResult& r) override {
        log.add(r.accepted ? "loginAccepted" : "loginRefused");
    }
    void onLiveFrame(const CDataHdr& header, uint8_t* payload, size_t size) override {
        {
            std::lock_guard<std::mutex> guard(dataLock);
            frames.push_back({header, header.codec(), Bytes(payload, payload + size)});
        }
        log.add("liveFrame");
    }
};

class RecordingAudioClient : public AudioSocketClient {
  public:
    ~RecordingAudioClient() override {
        stop();
        wait();
    }
    EventLog log;

  protected:
    void onEnded() override { log.add("ended"); }
    void onLoginResult(const protocol::LoginResult& r) override {
        log.add(r.accepted ? "loginAccepted" : "loginRefused");
    }
    void onAudioData(const AudioHeader&, const uint8_t*, size_t size) override {
        // Keeps just the size, as part of the event name: a 160-byte block is logged as
        // "audio:160". The audio bytes themselves are not recorded.
        log.add("audio:" + std::to_string(size));
    }
};

class RecordingEventClient : public EventMsgSocketClient {
  public:
    ~RecordingEventClient() override {
        stop();
        wait();
    }
    EventLog log;
    std::mutex dataLock;
    std::vector<protocol::EventNotice> notices;  // guarded by dataLock
    std::vector<protocol::EmergencyCall> calls;  // guarded by dataLock

  protected:
    void onEnded() override { log.add("ended"); }
    void onLoginResult(const protocol::LoginResult& r) override {
        log.add(r.accepted ? "loginAccepted" : "loginRefused");
    }
    void onEventNotice(const protocol::EventNotice& notice) override {
        {
            std::lock_guard<std::mutex> guard(dataLock);
            notices.push_back(notice);
        }
        log.add("eventNotice");
    }
    // Only the parsed call is kept; the notice passed with it is dropped here, as notices are
    // captured by onEventNotice().
    void onEmergencyCall(const protocol::EventNotice&,
                         const protocol::EmergencyCall& call) override {
        {
            std::lock_guard<std::mutex> guard(dataLock);
            calls.push_back(call);
        }
        log.add("emergencyCall");
    }
    void onAlarmInState(const protocol::AlarmInState&) override { log.add("alarmIn"); }
    void onAlarmOutState(const protocol::AlarmOutState&) override { log.add("alarmOut"); }
};

}  // namespace protocol_test

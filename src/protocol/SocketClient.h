#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "config/Config.h"
#include "foundation/DateTime.h"
#include "foundation/TcpSocket.h"
#include "foundation/Thread.h"
#include "media/CDataHdr.h"
#include "protocol/MessageReceiver.h"
#include "protocol/MessageSender.h"
#include "protocol/Messages.h"
#include "protocol/SearchDataGate.h"

// The command connection to one recorder: login, the recorder's description and
// configuration document, alarm states, event notices, search and playback,
// firmware upgrade and configuration upload.
//
// `start` connects on the connection's own thread, sends the login (type 3) and
// then runs the receive loop, which answers the server description (2) with the
// configuration request (5), an accepted login result (4) with the login
// acknowledgement (1), and each configuration document (6) with the alarm-state
// requests 119 and 123. A silent wait of the receive limit (10 s) sends a
// keep-alive probe (9) unless a long request is outstanding (busy) or the last
// message is 4 s old or less; the probe must be answered (type 10) before the
// next silent wait ends, and messages that arrive before the answer are handled
// as usual. A short read, an unknown type, a declared length beyond its
// capacity or bytes lost to a time limit end the connection.
//
// Every handler (the `on...` hooks) is called on the connection's thread, one
// at a time; the base versions do nothing. Pointers handed to a hook are valid
// only during that call. A subclass that overrides hooks must call `stop()` and
// `wait()` in its own destructor, before its members go away.
//
// Request operations may be called from any thread; each writes one whole
// message under the connection's send lock and returns true when all of it was
// written.
//
// Ending: `stop()` from any thread (it wakes the blocked receive), then `wait()`
// from another thread; the loop then closes the socket, clears loggedIn and
// calls onDisconnected once. A session that owns secondary connections stops
// this connection first, so that no accepted login can start new ones while
// the others are being stopped (see onLoginResult).
class SocketClient : public Zu::Thread {
  public:
    // Wait limits. The defaults are the protocol's; tests shorten them.
    struct TimeLimits {
        int receiveMs = 10000;    // the socket's wait limit in normal operation
        int idleSeconds = 4;      // no probe while the last message is this recent
        int uploadMs = 50000;     // while a configuration upload is outstanding
        int recordMapMs = 30000;  // while a minute-map request is outstanding
    };

    // Holds this connection's send lock for as long as it lives: the firmware
    // stream keeps it from its announcement (sendUpgradeStart with the guard)
    // to its last raw byte (guard.send). Any thread; do not call the ordinary
    // request operations of the same connection while holding it.
    class SendGuard : public protocol::MessageSender::Guard {
      public:
        explicit SendGuard(SocketClient& client) : Guard(client.sender_) {}
    };

    SocketClient();
    ~SocketClient() override;

    // Stores the settings and starts the connection's thread. 0, or -1 when the
    // thread cannot start. A user name or password longer than 19 characters is
    // refused by the login itself: the thread reports onConnectFailed without
    // connecting.
    int start(const std::string& host, int port, const std::string& userName,
              const std::string& password);
    // Wakes the blocked receive and raises the stop flag. Any thread, including
    // the connection's own (a hook may call it to end the connection).
    void stop() override;

    // Test use only, before start: shorter wait limits.
    void setTimeLimitsForTest(const TimeLimits& limits) { limits_ = limits; }

    // State; any thread.
    bool isLoggedIn() const { return loggedIn_.load(); }
    bool isInitialising() const { return initialising_.load(); }
    uint32_t loginId() const { return loginId_.load(); }
    int channelCount() const { return channelCount_.load(); }
    uint8_t variant() const { return variant_.load(); }
    bool isBusy() const { return busy_.load(); }
    // Upgrade results (type 104) received whole so far. A firmware stream
    // notes the count when it starts and stops as soon as it grows: the
    // recorder answered, and nothing more is to be sent.
    unsigned upgradeResults() const { return upgradeResults_.load(); }
    bool isSearchAccepted() const { return searchAccepted_.load(); }
    bool isSearchStopped() const { return searchStopped_.load(); }
    // Channel 1 to 16; false for any other.
    bool isLiveRequested(int channel) const;
    int dataRequested() const { return dataRequested_.load(); }
    int dataReceived() const { return dataReceived_.load(); }
    // Frame-rate code of camera 0 to 15 from the configuration (copied after
    // each document); 0 for any other index.
    uint16_t cameraValue(int index) const;
    // A copy of the recorder's configuration as the documents received so far
    // left it (the constructor defaults before the first).
    DVR::Config configuration() const;
    // The text of the last configuration document that loaded (empty before).
    std::string configurationText() const;
    // Writes the video system (0 NTSC, 1 PAL) into "videoType" of the
    // document's SYSTEM record and returns a copy of the document so changed,
    // under one hold of the lock (remote setup). Any thread.
    DVR::Config setVideoType(int videoType);
    // Why the connection could not be made ("Connection refused", "no answer
    // within 10 s", ...): set before onConnectFailed, on the connection's
    // thread; read it there (in that hook) or after the thread has ended.
    const std::string& connectFailure() const { return connectFailure_; }
    const std::string& host() const { return host_; }
    int port() const { return port_; }
    const std::string& userName() const { return userName_; }

    // Request operations (SocketClientRequests.cpp); any thread.
    bool sendConfigurationRequest();  // 5
    // 7: busy and the upload limit (50 s) are set before sending, undone when
    // the send fails; the recorder answers with type 8.
    bool sendConfiguration(const std::string& document);
    // 7 with the document's written form; false, with nothing sent, when the
    // document cannot be written (an invalid user id, a password that cannot
    // be enciphered).
    bool sendConfiguration(const DVR::Config& configuration);
    bool sendImageAdjust(uint8_t channel, uint8_t saturation, uint8_t contrast,
                         uint8_t brightness);  // 101, channel 0-based
    // 103: busy is set before sending and undone when the send fails.
    bool sendUpgradeStart(uint32_t size1, uint32_t size2, uint32_t size3);
    bool sendUpgradeStart(SendGuard& guard, uint32_t size1, uint32_t size2, uint32_t size3);
    bool sendLiveStart(uint8_t channel);                      // 21, 1-based, 0 = all
    bool sendLiveStop(uint8_t channel);                       // 23, 1-based, 0 = all
    bool sendLiveFrameAck(uint8_t channel);                   // 25
    bool sendCalendarRequest(uint16_t year, uint16_t month);  // 41
    // 43: busy and the minute-map limit (30 s) are set before sending, undone
    // when the send fails; the recorder answers with one type 44 per channel.
    bool sendRecordMapRequest(uint16_t year, uint16_t month, uint16_t day);
    // 45: clears searchAccepted, then sends. The position is sent in the PC's
    // local time; `backward` is the direction byte (1 backward, 0 forward).
    bool sendSearchStart(uint8_t kind, const Zu::DateTime& position, bool backward);
    // 47: only while searchAccepted (false otherwise, nothing sent). At most
    // two are with the recorder at once (SearchDataGate): a request beyond
    // them waits, replacing one that waited, and goes out when an answer
    // completes one of them; true when it was written or waits. On writing,
    // dataRequested grows by 1 when `channel` is not 0, else by channelCount.
    bool sendSearchDataRequest(uint8_t direction, uint8_t channel = 0);
    // Search data requests with the recorder (at most two), and whether one waits.
    int searchDataOutstanding() const { return searchGate_.outstanding(); }
    bool isSearchDataWaiting() const { return searchGate_.hasWaiting(); }
    bool sendSearchStop();                // 49: sets searchStopped, then sends
    bool sendSearchSpeed(uint8_t speed);  // 51
    bool sendPtz(uint8_t channel, uint8_t command, const std::array<uint8_t, 10>& parameters);
    bool sendEventReportStart();                                                  // 81
    bool sendAlarmOutStateRequest();                                              // 119
    bool sendAlarmOutSet(uint8_t index, bool on);                                 // 121
    bool sendAlarmInStateRequest();                                               // 123
    bool sendBackupSearch(uint8_t daylightSaving, uint32_t start, uint32_t end);  // 139
    bool sendBackupDataRequest(uint32_t fileId1, uint32_t fileId2);               // 141
    bool sendBackupEnd();                                                         // 143

  protected:
    void run() override;

    // Hooks. Each runs on the connection's thread.
    // Connecting failed, or the login could not be built or sent.
    virtual void onConnectFailed() {}
    // The loop ended after a successful connect; called once.
    virtual void onDisconnected() {}
    // Type 2, before the version check: a version other than 1 ends the
    // connection right after this call (the user sees
    // "Invalid network protocol version").
    virtual void onServerInfo(const protocol::ServerInfo&) {}
    // Type 4. When accepted, loggedIn and loginId are set and the login
    // acknowledgement has been sent: this is where a session opens the live,
    // event, audio and backup connections, in that order, with
    // `result.loginId` — checking isStopRequested() before each, so that a
    // session being stopped opens nothing new. A refusal ends the connection
    // after this call (text::loginRefusal gives the report's text).
    virtual void onLoginResult(const protocol::LoginResult&) {}
    // Type 6, after the document loaded (configuration, configurationText,
    // cameraValue) and before the requests 119 and 123 are sent. A document
    // without its end marker ends the connection instead.
    virtual void onConfiguration() {}
    // Type 8; busy has been cleared. Result 0: the recorder did not store it.
    virtual void onConfigurationSaved(uint8_t /*result*/) {}
    // Type 9 from the recorder, after the header was echoed.
    virtual void onKeepAliveEcho() {}
    virtual void onLiveStartResult(uint8_t /*value*/) {}
    virtual void onLiveStopResult(uint8_t /*value*/) {}
    // Type 26 with a payload (frames with none are not handed on). The header
    // carries the codec too; the frame-rate code (status byte) is not used on
    // this connection. A codec-4 frame has already been acknowledged (type 25).
    // The payload is the connection's own buffer, valid during the call; the
    // frame path may write into it (the coding-5 parameter sets).
    virtual void onLiveFrame(const CDataHdr& /*header*/, uint16_t /*codec*/, uint8_t* /*payload*/,
                             size_t /*size*/) {}
    virtual void onMonthData(const protocol::MonthData&) {}
    // Type 44 for channel 1 to 16 (channel 0 is ignored); busy has been cleared.
    virtual void onRecordMap(const protocol::RecordMap&) {}
    // Type 46; afterwards searchAccepted is set only for status 0 with no-data 0.
    virtual void onSearchStartResult(const protocol::SearchStartResult&) {}
    // Type 48: one GOP block (`size` may be 0). Not called for a non-empty
    // block while searchStopped is set.
    virtual void onSearchData(uint8_t /*status*/, uint8_t /*channel*/, const uint8_t* /*block*/,
                              size_t /*size*/) {}
    virtual void onSearchStopResult(uint8_t /*channel*/) {}
    virtual void onSearchSpeedResult(uint8_t /*value*/) {}
    virtual void onPtzResult(const std::array<uint8_t, 3>&) {}
    virtual void onMessage106(const uint8_t* /*data*/, size_t /*size*/) {}
    // Type 82. Class 1 codes ask for reactions (200: request the configuration
    // again with sendConfigurationRequest; 512: "Max connection exceed - %s").
    virtual void onEventNotice(const protocol::EventNotice&) {}
    virtual void onMessage92(const std::array<uint8_t, 4>&) {}
    virtual void onMessage102(const std::array<uint8_t, 4>&) {}
    // Type 104 read whole; busy has been cleared.
    virtual void onUpgradeResult(uint8_t /*result*/) {}
    virtual void onMessage108(const protocol::Message108&) {}
    virtual void onMessage110(uint8_t /*value*/) {}
    virtual void onAlarmOutState(const protocol::AlarmOutState&) {}
    virtual void onAlarmOutSetResult(const std::array<uint8_t, 3>&) {}
    virtual void onAlarmInState(const protocol::AlarmInState&) {}
    virtual void onServerText(const std::string&) {}
    virtual void onBackupClosed() {}

    // The header of the message being handled (connection thread).
    const protocol::MessageHeader& header() const { return header_; }

  private:
    struct LongRequest {
        bool busy = false;
        int seconds = 0;
        int microseconds = 0;
    };

    // Receive loop pieces (SocketClient.cpp).
    bool keepAliveCheck();
    void setReceiveLimit(int ms);
    LongRequest beginLongRequest(int limitMs);
    void endLongRequest(const LongRequest& previous);
    void finishLongReply(bool restoreLimit);
    bool sendRequest(const std::vector<uint8_t>& message);
    bool writeSearchDataRequest(uint8_t direction, uint8_t channel);
    static int64_t steadyMs();
    bool sendHeaderOnly(uint8_t type);
    // 21 or 23; on success liveRequested follows for the channel, or all 16 for 0.
    bool sendLiveRequest(uint8_t messageType, uint8_t channel, bool requested);

    // Dispatch (SocketClientDispatch.cpp). Each returns false to end the loop.
    bool dispatch(const protocol::MessageHeader& h);
    bool handleServerInfo(const protocol::MessageHeader& h);
    bool handleLoginResult(const protocol::MessageHeader& h);
    bool handleConfiguration(const protocol::MessageHeader& h);
    bool handleConfigurationSaved();
    bool handleKeepAliveFromServer(const protocol::MessageHeader& h);
    bool handleKeepAliveReply();
    bool handleLiveFrame();
    bool handleMonthData(const protocol::MessageHeader& h);
    bool handleRecordMap();
    bool handleSearchStartResult(const protocol::MessageHeader& h);
    bool handleSearchData(const protocol::MessageHeader& h);
    bool handleSearchStopResult();
    bool handleEventNotice(const protocol::MessageHeader& h);
    bool handleUpgradeResult();
    bool handleMessage106(const protocol::MessageHeader& h);
    bool handleServerText(const protocol::MessageHeader& h);
    template <size_t N>
    bool receiveArray(std::array<uint8_t, N>& out);

    Zu::TcpSocket socket_;
    protocol::MessageReceiver receiver_;  // connection thread
    protocol::MessageSender sender_;      // holds the send lock

    // Set by start before the thread runs, constant afterwards.
    std::string host_;
    int port_ = 5000;
    std::string userName_;
    std::string password_;  // never printed
    TimeLimits limits_;

    // Connection thread only.
    protocol::MessageHeader header_;
    Zu::DateTime lastReceived_;
    bool probeOutstanding_ = false;  // a keep-alive probe waits for its type-10 answer
    std::vector<uint8_t> payload_;   // variable parts, 1 MiB, zeroed at construction
    std::string connectFailure_;     // see connectFailure()

    // Written by the connection thread (and by request operations as noted),
    // read anywhere: atomics.
    std::atomic<bool> initialising_{false};
    std::atomic<bool> loggedIn_{false};
    std::atomic<uint32_t> loginId_{0};
    std::atomic<int> channelCount_{16};
    std::atomic<uint8_t> variant_{0};
    std::atomic<bool> searchAccepted_{false};  // also cleared by sendSearchStart
    std::atomic<bool> searchStopped_{false};   // also set by sendSearchStop
    std::atomic<int> dataRequested_{0};        // also counted by sendSearchDataRequest
    std::atomic<int> dataReceived_{0};
    std::atomic<unsigned> upgradeResults_{0};
    std::array<std::atomic<bool>, 16> liveRequested_{};  // by sendLiveStart and sendLiveStop
    std::array<std::atomic<uint16_t>, 16> cameraValue_{};
    protocol::SearchDataGate searchGate_;  // its own lock

    // The reply lock: guards busy_ and the socket limit changes of the long
    // requests (7, 43, 103) and their replies (8, 44, 104). Held only for
    // those changes and for the keep-alive's decision and probe (which only
    // tries the send lock), never across a receive or another send.
    mutable std::mutex replyLock_;
    std::atomic<bool> busy_{false};  // written under replyLock_; read without it for a first look

    // Guards the configuration: written by the connection's thread when a
    // document arrives, read by any thread through the accessors.
    mutable std::mutex configLock_;
    DVR::Config configuration_;      // guarded by configLock_
    std::string configurationText_;  // guarded by configLock_
};

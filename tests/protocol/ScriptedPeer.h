#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/TcpServer.h"

// The recorder's side of one connection, played by a test: a listening socket
// on 127.0.0.1 (a free port) that accepts one client and then sends and reads
// exact byte sequences.
namespace protocol_test {

using Bytes = std::vector<uint8_t>;

class ScriptedPeer {
  public:
    ScriptedPeer();
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    int port() const { return server_.port(); }
    // Waits for the client to connect.
    bool accept(int timeoutMs = 5000);
    bool isConnected() const { return fd_ >= 0; }

    bool send(const Bytes& bytes);
    // Exactly n bytes within timeoutMs; false when they do not all arrive.
    bool read(size_t n, Bytes& out, int timeoutMs = 5000);
    // Exactly n bytes; records a test failure and returns what arrived otherwise.
    Bytes read(size_t n, int timeoutMs = 5000);
    // True when nothing arrives for `ms` (the connection may stay open).
    bool silentFor(int ms);
    // True when the client closes the connection within timeoutMs; bytes that
    // arrive before the close are put into `rest` when given.
    bool waitClosed(int timeoutMs = 5000, Bytes* rest = nullptr);
    void close();

  private:
    Zu::TcpServer server_;
    int fd_ = -1;
};

// Big-endian field writers for building the recorder's messages in tests.
void put8(Bytes& b, uint8_t v);
void put16(Bytes& b, uint16_t v);
void put32(Bytes& b, uint32_t v);
void putText(Bytes& b, const std::string& s, size_t width);
void putBytes(Bytes& b, const Bytes& more);

// The recorder's messages, byte by byte.
Bytes serverInfoMessage(uint32_t model, uint16_t version = 1, const std::string& name = "DVR-SIM",
                        uint8_t variant = 0, const std::string& firmware = "1.2.3");
Bytes loginResultMessage(bool accepted, uint8_t refusalCode = 0, uint32_t loginId = 0x01020304);
Bytes configurationMessage(const std::string& document);
Bytes lengthMessage(uint8_t type, uint32_t length, const Bytes& data = {});
Bytes liveFrameMessage(uint8_t ips, uint8_t channel, uint8_t frameType, uint8_t res, uint16_t codec,
                       uint16_t event, uint32_t seconds, uint32_t micros, uint32_t tz,
                       const Bytes& payload);
Bytes alarmInStateMessage(uint8_t index, uint8_t state);
Bytes eventNoticeMessage(uint16_t eventClass, uint16_t code, uint32_t time, uint32_t value,
                         const std::string& text, const Bytes& extra);
Bytes searchStartResultMessage(uint8_t status, uint8_t channel, uint8_t noData);
Bytes searchDataMessage(uint8_t status, uint8_t channel, const Bytes& block);

// A configuration document with the end marker and the given frame-rate codes
// of cameras 1, 2, ... ("fps" in CAMERA+n).
std::string configurationDocument(const std::vector<int>& frameRateCodes, bool endMarker = true);

}  // namespace protocol_test

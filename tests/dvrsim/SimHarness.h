#pragma once

// A tiny recorder client of the tests' own, written from the protocol's
// message tables (not from the simulator's code), and a runner for the
// simulator program.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/TcpSocket.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace simtest {

using Bytes = std::vector<uint8_t>;

// Big-endian field helpers.
uint16_t be16(const Bytes& b, size_t at);
uint32_t be32(const Bytes& b, size_t at);
std::string textField(const Bytes& b, size_t at, size_t width);

// The 46-byte login request: type 3, status 0, user name and password in
// NUL-padded 20-byte fields, the login id big-endian.
Bytes loginRequest(const std::string& user, const std::string& password, uint32_t loginId);

// A running veyra-dvrsim on 127.0.0.1 with --port 0.
class Simulator {
  public:
    // Starts it with the extra arguments (and --scenario when the text is
    // not empty) and reads its "listening" line. The line is kept.
    bool start(const std::vector<std::string>& args = {}, const std::string& scenario = {});
    // A command that start runs the simulator under ("prlimit", "--fsize=N",
    // "--"); none by default.
    void runUnder(std::vector<std::string> launcher) { launcher_ = std::move(launcher); }
    int port() const { return port_; }
    int discoveryPort() const { return discovery_; }
    const std::string& line() const { return line_; }
    std::string journalPath() const { return dir_.file("journal.txt"); }
    // SIGTERM; its exit code (0 when it ended cleanly; -1 for a crash or when it
    // had not ended 20 seconds later).
    int stop();
    // A simulator still running at the end of a test is stopped, and must
    // end with 0: a sanitiser report or a crash fails the test.
    ~Simulator();

  private:
    bool running_ = false;
    veyra_test::TempDir dir_;
    veyra_test::BackgroundProcess process_;
    std::vector<std::string> launcher_;
    std::string line_;
    int port_ = -1;
    int discovery_ = -1;
};

struct Message {
    uint8_t type = 0;
    uint8_t status = 0;
    Bytes bytes;  // the whole message, header included
};

// One connection to the simulator.
class Client {
  public:
    bool connect(int port, int timeoutSeconds = 10);
    bool send(const Bytes& b);
    // Reads one whole recorder message by its type's layout. False on a
    // type the recorder never sends, a short read or the time limit.
    bool read(Message* m);
    // Reads until a message of `type` arrives (others are dropped).
    bool readType(uint8_t type, Message* m, int maxMessages = 100000);
    // True when the recorder ends the stream within `seconds` (anything
    // still arriving is read and dropped).
    bool closedWithin(double seconds);
    // Nothing arrives within `seconds`.
    bool silentFor(double seconds);
    Zu::TcpSocket& socket() { return socket_; }

  private:
    bool readExact(uint8_t* out, size_t n);
    Zu::TcpSocket socket_;
};

// A command connection that has logged in and read the server description
// and the login result.
struct Session {
    Client command;
    Message description;
    Message result;
    uint32_t loginId = 0;
    bool accepted() const { return result.bytes.size() == 28 && result.bytes[22] != 0; }
    uint8_t refusal() const { return result.bytes.size() == 28 ? result.bytes[23] : 255; }
};
bool openSession(int port, Session* s, const std::string& user = "Admin",
                 const std::string& password = "00000000");
// A live, audio, event or backup connection at port + offset logged in
// with the login id; *result gets the login result.
bool openSecondary(int port, int offset, uint32_t loginId, Client* c, Message* result,
                   const std::string& user = "Admin", const std::string& password = "00000000");

// A simulator with a logged-in command session and one secondary connection
// (port + offset: 1 live, 2 audio, 3 event, 4 backup) logged in with its id.
struct Connected {
    Simulator sim;
    Session session;
    Client secondary;
    bool open(int offset, const std::vector<std::string>& args = {},
              const std::string& scenario = {});
};

// Live start (21) or stop (23) of a 1-based channel (0 = all); reads the reply.
bool liveRequest(Session& s, bool start, int channel);

// Frames of a live connection.
struct Frame {
    uint8_t frameRateCode = 0, channel = 0, typeBits = 0, res = 0;
    uint16_t coding = 0, event = 0;
    uint32_t seconds = 0, micros = 0;
    Bytes payload;
};
bool readFrame(Client& live, Frame* f);
// Collects `count` frames of one channel (0-based); other channels' frames
// are dropped.
bool collectFrames(Client& live, int channel, size_t count, std::vector<Frame>* out);

// The H.264 stream of coding 0/2 frames: each payload's video part from
// byte 8 (the audio tail, n x 1024 bytes, n = low 4 bits of byte 0, left out).
Bytes annexBFromPrefixed(const std::vector<Frame>& frames);

}  // namespace simtest

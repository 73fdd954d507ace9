/*
 * Plays the server's end of a connection over a loopback socket, sending bytes a test has composed
 * and collecting what the client sends. A ScriptedPeer listens from its construction, and accept()
 * puts the client's connection into fd_, on which sending, reading and the silence and close
 * checks all work, so accept() has to come first. Waits for incoming bytes are bounded by a
 * timeout. The free functions hold no state: the put functions append fields to a byte vector,
 * most significant byte first, and the message functions assemble whole messages from them.
 */
#include "ScriptedPeer.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace protocol_test {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll() takes a negative timeout as "wait forever". With 0 it still reports
// bytes that have already arrived, so data that is there at the deadline is not lost.
int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() < 0 ? 0 : int(left.count());
}

}  // namespace

ScriptedPeer::ScriptedPeer() {
    // Port 0 lets the system choose a free port, so tests do not collide; they ask port() for it.
    // EXPECT is used because the ASSERT macros return a value-less result, which a constructor
    // does not allow.
    EXPECT_EQ(server_.listen("127.0.0.1", 0), 0);
}

ScriptedPeer::~ScriptedPeer() {
    close();
    server_.close();
}

bool ScriptedPeer::accept(int timeoutMs) {
    fd_ = server_.accept(timeoutMs);
    return fd_ >= 0;
}

bool ScriptedPeer::send(const Bytes& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // One call may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to
        // a closed connection into an error and a false result; without it SIGPIPE would end the
        // whole test program.
        ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return true;
}

bool ScriptedPeer::read(size_t n, Bytes& out, int timeoutMs) {
    out.assign(n, 0);
    size_t have = 0;
    // One deadline covers the entire read, so bytes that trickle in do not extend the wait.
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (have < n) {
        struct pollfd p {
            fd_, POLLIN, 0
        };
        if (::poll(&p, 1, remainingMs(deadline)) <= 0) break;
        ssize_t got = ::recv(fd_, out.data() + have, n - have, 0);
        // 0 means the client closed and a negative value an error. Either way out is cut to the
        // bytes that did arrive, which the caller can still inspect.
        if (got <= 0) break;
        have += size_t(got);
    }
    out.resize(have);
    return have == n;
}

Bytes ScriptedPeer::read(size_t n, int timeoutMs) {
    Bytes out;
    // A short read is recorded as a test failure but the bytes received are returned, so the
    // caller's comparison shows them too.
    EXPECT_TRUE(read(n, out, timeoutMs)) << "expected " << n << " bytes, got " << out.size();
    return out;
}

bool ScriptedPeer::silentFor(int ms) {
    struct pollfd p {
        fd_, POLLIN, 0
    };
    int rc = ::poll(&p, 1, ms);
    // A close or an error also makes poll() return nonzero and so counts as not silent. Nothing is
    // consumed: bytes that broke the silence can still be read.
    return rc == 0;
}

bool ScriptedPeer::waitClosed(int timeoutMs, Bytes* rest) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        struct pollfd p {
            fd_, POLLIN, 0
        };
        if (::poll(&p, 1, remainingMs(deadline)) <= 0) return false;
        char buf[4096];
        ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        // An orderly close (0) and a reset (negative) both count as closed. Bytes still in the
        // stream have to be read first to reach that point; they go to rest if it is given and are
        // dropped otherwise.
        if (n <= 0) return true;
        if (rest) rest->insert(rest->end(), buf, buf + n);
    }
}

void ScriptedPeer::close() {
    if (fd_ >= 0) ::close(fd_);
    // Marks the descriptor as gone, so that a second close(), such as the one in the destructor,
    // does not close a number the system has since reused.
    fd_ = -1;
}

void put8(Bytes& b, uint8_t v) {
    b.push_back(v);
}
void put16(Bytes& b, uint16_t v) {
    // High byte first: 5000 is 0x1388 and is stored as 0x13, 0x88.
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
void put32(Bytes& b, uint32_t v) {
    put16(b, uint16_t(v >> 16));
    put16(b, uint16_t(v));
}
void putText(Bytes& b, const std::string& s, size_t width) {
    // Writes exactly width bytes: "login" in a field of 20 is five letters and 15 zeros. Longer
    // text is cut, and text that fills the field has no closing zero.
    for (size_t i = 0; i < width; ++i)
        b.push_back(i < s.size() ? uint8_t(s[i]) : 0);
}
void putBytes(Bytes& b, const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
}

Bytes serverInfoMessage(uint32_t model, uint16_t version, const std::string& name, uint8_t variant,
                        const std::string& firmware) {
    Bytes b{2, 0};
    putText(b, name, 20);      // 2
    put32(b, model);           // 22
    put16(b, version);         // 26
    put16(b, 5000);            // 28 port
    put8(b, 1);                // 30 video standard
    put8(b, variant);          // 31
    put16(b, 0x0A0B);          // 32
    putText(b, firmware, 10);  // 34
    return b;                  // 44 bytes
}

Bytes loginResultMessage(bool accepted, uint8_t refusalCode, uint32_t loginId) {
    Bytes b{4, 0};
    putText(b, "login", 20);
    put8(b, accepted ? 1 : 0);  // 22
    put8(b, refusalCode);       // 23
    put32(b, loginId);          // 24
    return b;                   // 28 bytes
}

// The length is given separately from the data, so a test can announce more or fewer bytes than it
// sends.
Bytes lengthMessage(uint8_t type, uint32_t length, const Bytes& data) {
    Bytes b{type, 0};
    put32(b, length);
    putBytes(b, data);
    return b;
}

Bytes configurationMessage(const std::string& document) {
    return lengthMessage(6, uint32_t(document.size()), Bytes(document.begin(), document.end()));
}

Bytes liveFrameMessage(uint8_t ips, uint8_t channel, uint8_t frameType, uint8_t res, uint16_t codec,
                       uint16_t event, uint32_t seconds, uint32_t micros, uint32_t tz,
                       const Bytes& payload) {
    Bytes b{26, ips};
    put8(b, channel);                    // 2
    put8(b, frameType);                  // 3
    put8(b, res);                        // 4
    put16(b, codec);                     // 5
    put16(b, event);                     // 7
    put32(b, seconds);                   // 9
    put32(b, micros);                    // 13
    put32(b, tz);                        // 17
    put32(b, uint32_t(payload.size()));  // 21
    putBytes(b, payload);                // 25
    return b;
}

Bytes alarmInStateMessage(uint8_t index, uint8_t state) {
    Bytes b{124, 0, index, state};
    // Sixteen filler bytes, 0xA0 to 0xAF, bring the message to its 20 bytes. They are nonzero and
    // distinct, so they stand out if read as part of something else.
    for (int i = 0; i < 16; ++i)
        b.push_back(uint8_t(0xA0 + i));
    return b;  // 20 bytes
}

Bytes eventNoticeMessage(uint16_t eventClass, uint16_t code, uint32_t time, uint32_t value,
                         const std::string& text, const Bytes& extra) {
    Bytes b{82, 0};
    put16(b, eventClass);
    put16(b, code);
    put32(b, time);
    put32(b, value);
    // Both lengths come before both bodies. The fixed part is 22 bytes, so the text starts at
    // offset 22 and the extra bytes directly after it.
    put32(b, uint32_t(text.size()));
    put32(b, uint32_t(extra.size()));
    b.insert(b.end(), text.begin(), text.end());
    putBytes(b, extra);
    return b;
}

Bytes searchStartResultMessage(uint8_t status, uint8_t channel, uint8_t noData) {
    Bytes b{46, status, channel, 0};
    // Seven 16-bit values, 0 to 6, fill offsets 4 to 17.
    for (int i = 0; i < 7; ++i)
        put16(b, uint16_t(i));
    put8(b, 0);       // 18
    put8(b, noData);  // 19
    put8(b, 0);       // 20
    return b;         // 21 bytes
}

Bytes searchDataMessage(uint8_t status, uint8_t channel, const Bytes& block) {
    Bytes b{48, status, channel, 0};
    put32(b, uint32_t(block.size()));
    putBytes(b, block);
    return b;
}

std::string configurationDocument(const std::vector<int>& frameRateCodes, bool endMarker) {
    std::string text = "[CONFIG]\nfirstStart = 0\nsize = 0\n";
    // Cameras are numbered from 1: the codes {1} give one section CAMERA+1 with fps = 1 and name =
    // CAM1.
    for (size_t i = 0; i < frameRateCodes.size(); ++i)
        text += "[CAMERA+" + std::to_string(i + 1) +
                "]\nfps = " + std::to_string(frameRateCodes[i]) + "\nname = CAM" +
                std::to_string(i + 1) + "\n";
    // The marker section goes last, after all cameras; passing false leaves a document that stops
    // without it.
    if (endMarker) text += "[ZENDFLAG]\nendFlag = 1\n";
    return text;
}

}  // namespace protocol_test

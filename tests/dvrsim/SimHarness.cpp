/*
 * Runs the simulator as a separate process and speaks its binary protocol over TCP, so that tests
 * see just what a real client would. A test starts the process, whose listening line gives the
 * port, then logs in on the command connection. The login id from that reply is what each
 * secondary connection at port + offset must present. All reading goes through one routine that
 * works out a message's length from its type, and the frame helpers build on it. Failures come
 * back as false, for the test to assert on.
 */
#include "SimHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace simtest {

// at() throws on a message that is too short, so a bad offset fails the test instead of reading
// past the end. Bytes 0x07 0xE8 give 2024.
uint16_t be16(const Bytes& b, size_t at) {
    return uint16_t(b.at(at) << 8 | b.at(at + 1));
}

uint32_t be32(const Bytes& b, size_t at) {
    // Each byte is widened before the shift; a plain byte would become a signed int, and 0x80 or
    // more shifted by 24 does not fit there.
    return uint32_t(b.at(at)) << 24 | uint32_t(b.at(at + 1)) << 16 | uint32_t(b.at(at + 2)) << 8 |
           uint32_t(b.at(at + 3));
}

// The caller must make sure that at + width lies inside b. A field with no NUL is returned at its
// full width.
std::string textField(const Bytes& b, size_t at, size_t width) {
    std::string s(reinterpret_cast<const char*>(b.data() + at), width);
    return s.substr(0, s.find('\0'));
}

Bytes loginRequest(const std::string& user, const std::string& password, uint32_t loginId) {
    // The zero fill supplies the status byte and the padding of both text fields. The layout adds
    // up as 2 + 20 + 20 + 4 = 46.
    Bytes b(46, 0);
    b[0] = 3;
    // Copies at most 19 bytes, so the field's 20th stays NUL; longer names are cut.
    std::memcpy(&b[2], user.data(), std::min<size_t>(user.size(), 19));
    std::memcpy(&b[22], password.data(), std::min<size_t>(password.size(), 19));
    b[42] = uint8_t(loginId >> 24);
    b[43] = uint8_t(loginId >> 16);
    b[44] = uint8_t(loginId >> 8);
    b[45] = uint8_t(loginId);
    return b;
}

Simulator::~Simulator() {
    if (!running_) return;
    const int code = stop();
    // EXPECT, because ASSERT returns from the function and cannot be used in a destructor.
    EXPECT_EQ(code, 0) << "veyra-dvrsim did not end cleanly";
}

int Simulator::stop() {
    // Cleared first, so that the destructor does not stop the process a second time or check its
    // exit code again.
    running_ = false;
    return process_.terminate(20000);  // a loaded machine may take a while to end it
}

bool Simulator::start(const std::vector<std::string>& args, const std::string& scenario) {
    // A launcher such as prlimit has to come first, with the simulator and its options as its
    // arguments.
    std::vector<std::string> argv = launcher_;
    argv.insert(argv.end(), {DVRSIM_PROGRAM, "--port", "0"});
    bool discoveryGiven = false;
    for (const auto& a : args)
        discoveryGiven = discoveryGiven || a == "--discovery-port";
    // Port 0 keeps simulators that run side by side from meeting on one discovery port, unless the
    // test names a port itself.
    if (!discoveryGiven) argv.insert(argv.end(), {"--discovery-port", "0"});
    if (!scenario.empty()) {
        const std::string path = dir_.file("scenario.ini");
        if (!veyra_test::writeFile(path, scenario)) return false;
        argv.insert(argv.end(), {"--scenario", path});
    }
    argv.insert(argv.end(), args.begin(), args.end());
    if (!process_.start(argv)) return false;
    // Set before the line is read: if the line never comes, start returns false but the destructor
    // still ends the process.
    running_ = true;
    if (!process_.readLine(&line_, 10000)) return false;
    char host[64] = {};
    if (sscanf(line_.c_str(), "veyra-dvrsim listening on %63[^:]:%d discovery %d", host, &port_,
               &discovery_) != 3)
        return false;
    return port_ > 0;
}

bool Client::connect(int port, int timeoutSeconds) {
    if (socket_.create() != 0) return false;
    socket_.setTimeout(timeoutSeconds, 0);
    return socket_.connectToHost("127.0.0.1", port) == 0;
}

bool Client::send(const Bytes& b) {
    return socket_.sendPacket(b.data(), unsigned(b.size())) == int(b.size());
}

bool Client::readExact(uint8_t* out, size_t n) {
    // Messages without a variable part end up here with n = 0, and there is nothing to wait for.
    if (n == 0) return true;
    return socket_.recvPacket(out, unsigned(n)) == int(n);
}

// Reads in three steps: the two header bytes, the rest of the fixed part for that type, then as
// many bytes as the length fields announce. The stream has no other framing, so a wrong size in
// the table would put every later read out of step.
bool Client::read(Message* m) {
    m->bytes.assign(2, 0);
    if (!readExact(m->bytes.data(), 2)) return false;
    m->type = m->bytes[0];
    m->status = m->bytes[1];
    // Fixed size of each message the recorder sends (header included), and
    // where its variable part's length fields are.
    size_t fixed = 0;
    std::vector<size_t> lengths;
    switch (m->type) {
        case 2:
            fixed = 44;
            break;
        case 4:
            fixed = 28;
            break;
        case 6:
            fixed = 6;
            lengths = {2};
            break;
        case 8:
        case 22:
        case 24:
        case 50:
        case 52:
        case 104:
        case 110:
            fixed = 3;
            break;
        case 9:
        case 10:
        case 144:
            fixed = 2;
            break;
        case 26:
            fixed = 25;
            lengths = {21};
            break;
        case 28:
            fixed = 19;
            lengths = {15};
            break;
        case 42:
            fixed = 38;
            break;
        case 44:
            fixed = 17290;
            break;
        case 46:
            fixed = 21;
            break;
        case 48:
            fixed = 8;
            lengths = {4};
            break;
        case 62:
        case 122:
            fixed = 5;
            break;
        case 82:
            fixed = 22;
            lengths = {14, 18};
            break;
        case 102:
            fixed = 6;
            break;
        case 106:
        case 202:
            fixed = 6;
            lengths = {2};
            break;
        case 108:
            fixed = 14;
            break;
        case 120:
            fixed = 4;
            break;
        case 124:
            fixed = 20;
            break;
        case 140:
            fixed = 8;
            break;
        case 142:
            fixed = 20;
            lengths = {12, 16};
            break;
        default:
            // Without a known size the next message cannot be found, so the connection is of no
            // further use to the reader.
            return false;
    }
    m->bytes.resize(fixed);
    if (!readExact(m->bytes.data() + 2, fixed - 2)) return false;
    // 64 bits wide, so that adding two 32-bit lengths cannot wrap round.
    uint64_t variable = 0;
    for (size_t at : lengths)
        variable += be32(m->bytes, at);
    // Type 140 carries a count of 21-byte entries, not a byte length: a count of 2 means 42 more
    // bytes, 50 in all. With 1 or 2 in byte 3 no entries follow.
    if (m->type == 140 && m->bytes[3] != 1 && m->bytes[3] != 2)
        variable = uint64_t(be32(m->bytes, 4)) * 21;
    // Checked before the resize, so that a nonsense length fails the read instead of asking for
    // gigabytes.
    if (variable > 64 * 1024 * 1024) return false;
    m->bytes.resize(fixed + size_t(variable));
    return readExact(m->bytes.data() + fixed, size_t(variable));
}

bool Client::readType(uint8_t type, Message* m, int maxMessages) {
    for (int i = 0; i < maxMessages; ++i) {
        if (!read(m)) return false;
        if (m->type == type) return true;
    }
    return false;
}

// Waits in slices of 100 ms so that the deadline is looked at often, and leaves that short limit
// set on the socket.
bool Client::closedWithin(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    uint8_t buffer[4096];
    while (std::chrono::steady_clock::now() < end) {
        socket_.setTimeout(0, 100000);
        if (socket_.waitForIO(true) == -2) continue;
        const int available = socket_.bytesAvailable();
        // Readable with no bytes to read means that the other end has closed the stream.
        if (available <= 0) return true;
        const int n = socket_.recvPacket(buffer, unsigned(std::min(available, 4096)));
        if (n < 0 && n != -2) return true;
    }
    return false;
}

bool Client::silentFor(double seconds) {
    socket_.setTimeout(int(seconds), int((seconds - int(seconds)) * 1e6));
    const bool silent = socket_.waitForIO(true) == -2;
    socket_.setTimeout(10, 0);
    return silent;
}

// True means that both login messages arrived, not that the login was accepted; a refused login
// also returns true, so tests check accepted() or refusal().
bool openSession(int port, Session* s, const std::string& user, const std::string& password) {
    if (!s->command.connect(port)) return false;
    if (!s->command.send(loginRequest(user, password, 0))) return false;
    for (int i = 0; i < 2; ++i) {
        Message m;
        if (!s->command.read(&m)) return false;
        if (m.type == 2) s->description = m;
        if (m.type == 4) s->result = m;
    }
    // The two messages may come in either order, but both must have come: one left empty fails
    // here.
    if (s->result.bytes.size() != 28 || s->description.bytes.size() != 44) return false;
    s->loginId = be32(s->result.bytes, 24);
    if (s->accepted()) s->command.send({1, 0});
    return true;
}

// Needs the id of a session opened before. True means that a login result was read; whether it was
// accepted is in byte 22 of *result.
bool openSecondary(int port, int offset, uint32_t loginId, Client* c, Message* result,
                   const std::string& user, const std::string& password) {
    if (!c->connect(port + offset)) return false;
    if (!c->send(loginRequest(user, password, loginId))) return false;
    return c->read(result) && result->type == 4;
}

bool Connected::open(int offset, const std::vector<std::string>& args,
                     const std::string& scenario) {
    Message result;
    // The && chain fixes the order: the port is known only after start, and the login id only
    // after openSession.
    return sim.start(args, scenario) && openSession(sim.port(), &session) && session.accepted() &&
           openSecondary(sim.port(), offset, session.loginId, &secondary, &result) &&
           result.bytes[22] != 0;
}

bool liveRequest(Session& s, bool start, int channel) {
    if (!s.command.send({uint8_t(start ? 21 : 23), 0, uint8_t(channel)})) return false;
    Message m;
    // The reply's type is the request's plus one; other messages arriving before it are dropped.
    return s.command.readType(start ? 22 : 24, &m);
}

bool readFrame(Client& live, Frame* f) {
    Message m;
    if (!live.read(&m) || m.type != 26) return false;
    const Bytes& b = m.bytes;
    f->frameRateCode = b[1];
    f->channel = b[2];
    f->typeBits = b[3];
    f->res = b[4];
    f->coding = be16(b, 5);
    f->event = be16(b, 7);
    f->seconds = be32(b, 9);
    f->micros = be32(b, 13);
    f->payload.assign(b.begin() + 25, b.end());
    return be32(b, 21) == f->payload.size();
}

// Frames already in *out count towards `count`, so a second call with the same vector needs a
// larger number.
bool collectFrames(Client& live, int channel, size_t count, std::vector<Frame>* out) {
    while (out->size() < count) {
        Frame f;
        if (!readFrame(live, &f)) return false;
        if (f.channel == channel) out->push_back(std::move(f));
    }
    return true;
}

Bytes annexBFromPrefixed(const std::vector<Frame>& frames) {
    Bytes out;
    for (const Frame& f : frames) {
        // With 2 in the low four bits the tail is 2048 bytes, so a payload of 5000 gives 5000 - 8
        // - 2048 = 2944 bytes of video.
        size_t audio = (f.typeBits & 0x10) ? size_t(f.payload[0] & 0x0F) * 1024 : 0;
        // A payload shorter than its prefix and tail is skipped; otherwise the range below would
        // end before it begins.
        if (f.payload.size() < 8 + audio) continue;
        out.insert(out.end(), f.payload.begin() + 8, f.payload.end() - long(audio));
    }
    return out;
}

}  // namespace simtest

/*
 * Sends a connection's messages and injects the faults its plan asks for. send() runs under
 * sendLock_ and compares sent_, the number of whole messages sent so far, with the position of
 * each fault; injected bytes do not count. Two states steer what follows: muted_ drops later
 * messages but reports success, which keeps the connection open and quiet, while ended_ makes
 * later sends fail. Successful writes are journaled after they reach the socket.
 */
#include "dvrsim/Link.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "dvrsim/Messages.h"
#include "foundation/ByteIO.h"

namespace dvrsim {

// Closes only the sending direction: the peer sees the end of the stream, while its own data can
// still be received.
void LinkSocket::shutdownWrite() {
    const int fd = acquire();
    if (fd < 0) return;
    ::shutdown(fd, SHUT_WR);
    release();
}

int LinkSocket::waitReadable(int timeoutMs) const {
    const int fd = acquire();
    if (fd < 0) return -1;
    struct pollfd p {};
    p.fd = fd;
    p.events = POLLIN;
    int rc;
    do {
        rc = ::poll(&p, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    release();
    if (rc < 0) return -1;
    // 1 also covers a hang-up or socket error, which poll() reports as an event; the read that
    // follows then finds out.
    return rc == 0 ? 0 : 1;
}

Link::Link(ConnKind kind, Journal& journal, const FaultPlan& faults, const Zu::Thread& owner)
    : kind_(kind), journal_(journal), faults_(faults), owner_(owner) {}

bool Link::pause(double seconds) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Sleeps in steps of 20 ms, so that a stop request cuts even a long pause short.
    while (std::chrono::steady_clock::now() < end) {
        if (owner_.isStopRequested()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return !owner_.isStopRequested();
}

bool Link::write(const uint8_t* data, size_t size) {
    if (faults_.slowBytesPerSecond <= 0)
        return socket_.sendPacket(data, unsigned(size)) == int(size);
    // About twenty pieces a second: at 1000 bytes per second, 50 bytes and then 0.05 s of pause.
    // The minimum of 1 matters for rates below 20, where the division gives 0 and the loop would
    // never advance.
    const size_t piece = size_t(std::max(1LL, faults_.slowBytesPerSecond / 20));
    for (size_t pos = 0; pos < size; pos += piece) {
        const size_t n = std::min(piece, size - pos);
        if (socket_.sendPacket(data + pos, unsigned(n)) != int(n)) return false;
        if (!pause(double(n) / double(faults_.slowBytesPerSecond))) return false;
    }
    return true;
}

std::vector<uint8_t> Link::oversizeMessage() const {
    // The length named by the fault, or one byte more than the client holds.
    uint32_t length = 0;
    if (faults_.oversizeLength >= 0) {
        length = uint32_t(faults_.oversizeLength);
    } else {
        switch (kind_) {
            case ConnKind::Live:
                length = 414720 + 1;
                break;
            case ConnKind::Event:
                length = 512000 + 1;
                break;
            case ConnKind::Backup:
                length = 0xFFFFFFFFu;
                break;
            default:
                length = 102400 + 1;
                break;
        }
    }
    // Only the header is built; the body it promises is never sent. The length must sit where each
    // kind of message has it: at bytes 21 to 24 of a live frame, but 2 to 5 of the default form.
    std::vector<uint8_t> out;
    out.reserve(32);
    Zu::ByteWriter w(out);
    switch (kind_) {
        case ConnKind::Live:
            w.u8(msg::kLiveFrame);
            w.zeros(20);
            w.u32be(length);
            break;
        case ConnKind::Audio:
            w.u8(msg::kAudioData);
            w.zeros(14);
            w.u32be(length);
            break;
        case ConnKind::Event:
            w.u8(msg::kEventNotice);
            w.zeros(13);
            w.u32be(length);
            w.u32be(0);
            break;
        case ConnKind::Backup:
            w.u8(msg::kBackupList);
            w.zeros(3);
            w.u32be(length);
            break;
        default:
            w.u8(msg::kConfig);
            w.u8(0);
            w.u32be(length);
            break;
    }
    return out;
}

std::vector<uint8_t> Link::garbage() const {
    // The same noise every run: xorshift32 seeded by the connection and the
    // message count, so that a failure can be replayed.
    uint32_t x = 0x9E3779B9u ^ (uint32_t(kind_) << 24) ^ uint32_t(faults_.garbageAfter + 1);
    std::vector<uint8_t> out(size_t(faults_.garbageBytes));
    for (auto& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = uint8_t(x >> 24);
    }
    return out;
}

void Link::mute() {
    // Waits for a send in progress, so a message is not cut in the middle.
    std::lock_guard<std::mutex> guard(sendLock_);
    muted_ = true;
}

// The caller must hold sendLock_. False means that a write failed and the link has ended. Several
// faults may fire in one call, in the order below, but an oversize header mutes the link and so
// suppresses the other two.
bool Link::injectLocked() {
    const FaultPlan& f = faults_;
    if (f.oversizeAfter >= 0 && sent_ == f.oversizeAfter && !muted_) {
        const std::vector<uint8_t> m = oversizeMessage();
        // Later messages would be read as part of the promised body, so nothing more may follow.
        muted_ = true;
        if (!write(m.data(), m.size())) {
            ended_ = true;
            return false;
        }
        journal_.record(kind_, Direction::Out, m.data(), m.size());
    }
    if (f.unknownTypeAfter >= 0 && sent_ == f.unknownTypeAfter && !unknownDone_ && !muted_) {
        // sent_ stays the same until the next whole message, so without this flag repeated calls
        // would inject again.
        unknownDone_ = true;
        const uint8_t header[2] = {uint8_t(f.unknownType), 0};
        if (!write(header, 2)) {
            ended_ = true;
            return false;
        }
        journal_.record(kind_, Direction::Out, header, 2);
    }
    if (f.garbageAfter >= 0 && sent_ == f.garbageAfter && !garbageDone_ && !muted_) {
        garbageDone_ = true;
        const std::vector<uint8_t> noise = garbage();
        if (!write(noise.data(), noise.size())) {
            ended_ = true;
            return false;
        }
        journal_.record(kind_, Direction::Out, noise.data(), noise.size());
    }
    return true;
}

// Fires faults that are due without waiting for another message: with garbageAfter = 0 the noise
// can go out before anything is sent.
bool Link::injectDue() {
    if (faults_.oversizeAfter < 0 && faults_.unknownTypeAfter < 0 && faults_.garbageAfter < 0)
        return !ended_;
    std::lock_guard<std::mutex> guard(sendLock_);
    if (ended_) return false;
    return injectLocked();
}

// False tells the caller to give the connection up; true does not prove that the message went out,
// as a muted link drops it. The order of the checks decides which fault wins when several name the
// same position.
bool Link::send(const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> guard(sendLock_);
    if (ended_) return false;
    if (muted_) return true;
    const FaultPlan& f = faults_;
    if (f.silenceAfter >= 0 && sent_ == f.silenceAfter && !silenceDone_) {
        silenceDone_ = true;
        // The pause is made with sendLock_ held, so other threads' messages wait too and the link
        // is really silent.
        if (!pause(f.silenceSeconds)) return false;
    }
    if (f.halfHeaderAfter >= 0 && sent_ == f.halfHeaderAfter) {
        size_t fixed = size > 0 ? msg::replyFixedSize(data[0]) : 0;
        // Where no fixed size is known, or the message is shorter, the whole message is halved
        // instead. A fixed part of 25 bytes gives 12.
        if (fixed == 0 || fixed > size) fixed = size;
        const size_t half = std::max<size_t>(1, fixed / 2);
        muted_ = true;
        if (!write(data, half)) return false;
        journal_.recordPart(kind_, Direction::Out, data[0], size > 1 ? data[1] : 0, half, data,
                            half);
        // Reported as success, so that the connection stays open and the client keeps waiting for
        // the rest of the header.
        return true;
    }
    if (!injectLocked()) return false;
    // An oversize header has just gone out, so this message is dropped.
    if (muted_) return true;
    // With cutAfter = 3, three messages go out whole and the fourth is cut: of 101 bytes, 50 are
    // sent.
    if (f.cutAfter >= 0 && sent_ == f.cutAfter) {
        // The first half of the message, then the end of the connection.
        const size_t part = size > 1 ? size / 2 : size;
        ended_ = true;
        if (write(data, part))
            journal_.recordPart(kind_, Direction::Out, data[0], size > 1 ? data[1] : 0, part, data,
                                part);
        return false;
    }
    if (!write(data, size)) {
        // Part of the message may already be out, so anything sent after it would be misread.
        ended_ = true;
        return false;
    }
    journal_.record(kind_, Direction::Out, data, size);
    ++sent_;
    // Checked after counting: with closeAfter = 3 the third message is sent whole, and its send()
    // returns false.
    if (f.closeAfter >= 0 && sent_ >= f.closeAfter) {
        ended_ = true;
        return false;
    }
    return true;
}

}  // namespace dvrsim

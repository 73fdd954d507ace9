/*
 * Runs one live connection on its own thread: after the login it loops until the thread is asked
 * to stop, the session group ends, or a wait or send fails. Each turn first fits the stream list
 * to the group's channel mask, then sleeps until the earliest frame is due, then sends at most one
 * frame per stream. Frames come from prepared media that loops, so serving only copies bytes into
 * one reused buffer. Pacing uses the steady clock; only the stamps inside the frames use wall
 * time.
 */
#include "dvrsim/LiveSession.h"

#include <algorithm>
#include <ctime>

#include "dvrsim/Codes.h"
#include "dvrsim/Recorder.h"
#include "dvrsim/SessionGroup.h"

namespace dvrsim {

namespace {

constexpr int kIdleWaitMs = 20;  // how soon a new live request is seen
constexpr auto kMaxLag = std::chrono::seconds(1);

}  // namespace

LiveSession::LiveSession(Recorder& recorder, int fd) : Connection(recorder, ConnKind::Live, fd) {}

// The thread has to be finished before the streams and the message buffer go away, because serve
// uses them until it returns.
LiveSession::~LiveSession() {
    stop();
    wait();
}

void LiveSession::serve() {
    group_ = loginSecondary();
    if (!group_) return;
    while (!isStopRequested() && !group_->ended()) {
        const Clock::time_point now = Clock::now();
        follow(group_->liveMask(), now);
        Clock::time_point next = now + std::chrono::milliseconds(kIdleWaitMs);
        for (const Stream& s : streams_)
            if (s.media && s.due < next) next = s.due;
        // Whole milliseconds, rounded up: a frame goes out up to a millisecond
        // late rather than the thread spinning until it is due.
        const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(next - now);
        if (!idle(int(std::max<long long>(0, waitMs.count())))) return;
        // The clock is read again because idle may have slept: measured against the time before
        // the wait, the frame just waited for would still look early.
        const Clock::time_point sendTime = Clock::now();
        for (Stream& s : streams_) {
            if (!s.media || s.due > sendTime) continue;
            if (!sendFrame(s, sendTime)) return;
        }
    }
}

void LiveSession::follow(uint32_t mask, Clock::time_point now) {
    // Channels no longer asked for stop; new ones start at the loop's key frame.
    streams_.erase(std::remove_if(streams_.begin(), streams_.end(),
                                  [mask](const Stream& s) { return !(mask & (1u << s.channel)); }),
                   streams_.end());
    for (int c = 0; c < recorder_.cameras(); ++c) {
        if (!(mask & (1u << c)) || !recorder_.scenario().channels[size_t(c)].enable) continue;
        auto found = std::find_if(streams_.begin(), streams_.end(),
                                  [c](const Stream& s) { return s.channel == c; });
        if (found == streams_.end()) {
            Stream s;
            s.channel = c;
            streams_.push_back(s);
            found = streams_.end() - 1;
        }
        // Media is null while the library builds it, so the stream keeps its place and asks again
        // each turn. Its clock starts only when the media arrives; otherwise the build time would
        // count as lag. At 25 frames per second the period is 40 ms.
        if (!found->media) {
            found->media = recorder_.media().get(c);
            if (found->media) {
                found->start = now;
                found->due = now;
                found->period = std::chrono::duration_cast<Clock::duration>(
                    std::chrono::duration<double>(1.0 / found->media->framesPerSecond));
            }
        }
    }
}

bool LiveSession::sendFrame(Stream& s, Clock::time_point now) {
    const ChannelMedia& m = *s.media;
    const std::vector<uint8_t>& payload = m.payloads[s.next];
    msg::LiveFrameHeader h;
    h.frameRateCode = uint8_t(m.frameRateCode);
    h.channel = uint8_t(s.channel);
    h.typeBits = m.key[s.next] ? kFrameKey : kFrameP;
    h.resolutionCode = uint8_t(m.resolutionCode);
    h.coding = uint16_t(m.coding);
    h.eventBits = group_->eventBits(s.channel, now);
    struct timespec wall {};
    clock_gettime(CLOCK_REALTIME, &wall);
    h.seconds = uint32_t(wall.tv_sec);
    h.microseconds = uint32_t(wall.tv_nsec / 1000);

    // Sound rides ahead of the pictures by at most one tail.
    const uint8_t* tail = nullptr;
    size_t tailSize = 0;
    if (!m.audio.empty()) {
        const double elapsed = std::chrono::duration<double>(now - s.start).count();
        // At 8000 samples per second with 320-sample tails, the first frame carries a tail at
        // once, and the next tail waits until 40 ms have passed.
        if (double(s.audioSamples) <= elapsed * m.audioRate) {
            const size_t tails = m.audio.size() / m.tailBytes;
            tail = m.audio.data() + s.audioTail * m.tailBytes;
            tailSize = m.tailBytes;
            s.audioTail = (s.audioTail + 1) % tails;
            s.audioSamples += uint64_t(m.tailSamples);
            h.typeBits |= kFrameAudio;
        }
    }
    message_.clear();
    msg::appendLiveFrame(message_, h, payload.data(), payload.size(), tail, tailSize);
    const bool prefixed = m.coding == int(Coding::H264) || m.coding == int(Coding::H264Alt);
    // The frame header is 25 bytes, so index 25 is the first payload byte. Its low four bits take
    // the tail's block count and the high four stay: 0x50 with 3 blocks becomes 0x53. Only the
    // copy in message_ changes, not the shared media.
    if (prefixed && tail) message_[25] = uint8_t((message_[25] & 0xF0) | (m.tailBlocks & 0x0F));

    if (!link_.send(message_)) return false;
    s.next = (s.next + 1) % m.payloads.size();
    // Counting from the due time rather than from now keeps small delays from adding up.
    s.due += s.period;
    if (s.due + kMaxLag < now) s.due = now;  // a slow reader: skip ahead, do not burst
    return true;
}

}  // namespace dvrsim

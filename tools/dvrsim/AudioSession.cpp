/*
 * Streams looped sound tails to one client in real time. serve() joins the session group, then
 * calls sendDue() about every 20 ms until a stop, the group's end or a failed send. Due times run
 * on the steady clock, so wall-clock changes alter only the stamps sent.
 */
#include "dvrsim/AudioSession.h"

#include <ctime>

#include "dvrsim/Recorder.h"
#include "dvrsim/SessionGroup.h"

namespace dvrsim {

AudioSession::AudioSession(Recorder& recorder, int fd)
    : Connection(recorder, ConnKind::Audio, fd) {}

// The thread must end here, while group_ and the arrays that serve() uses still exist.
AudioSession::~AudioSession() {
    stop();
    wait();
}

void AudioSession::serve() {
    group_ = loginSecondary();
    if (!group_) return;
    while (!isStopRequested() && !group_->ended()) {
        if (recorder_.scenario().audioConnection && !sendDue(Clock::now())) return;
        if (!idle(20)) return;
    }
}

bool AudioSession::sendDue(Clock::time_point now) {
    const uint32_t mask = group_->liveMask();
    for (int c = 0; c < recorder_.cameras(); ++c) {
        const uint32_t bit = 1u << c;
        if (!(mask & bit) || !recorder_.scenario().channels[size_t(c)].audio) {
            // Forgetting the channel makes it restart at tail 0, due at once, when it is live
            // again.
            streaming_ &= ~bit;
            continue;
        }
        const auto media = recorder_.media().get(c);
        if (!media || media->audio.empty()) continue;
        if (!(streaming_ & bit)) {
            streaming_ |= bit;
            due_[size_t(c)] = now;
            tail_[size_t(c)] = 0;
        }
        if (due_[size_t(c)] > now) continue;
        const size_t tails = media->audio.size() / media->tailBytes;
        const uint8_t* data = media->audio.data() + tail_[size_t(c)] * media->tailBytes;
        struct timespec wall {};
        clock_gettime(CLOCK_REALTIME, &wall);
        if (!link_.send(msg::audioData(uint8_t(c), uint32_t(wall.tv_sec),
                                       uint32_t(wall.tv_nsec / 1000), uint32_t(media->audioRate),
                                       data, media->tailBytes)))
            return false;
        tail_[size_t(c)] = (tail_[size_t(c)] + 1) % tails;
        // Stepping from the old due time keeps late polls from slowing the stream: 1600 samples at
        // 8000 Hz add 0.2 s.
        due_[size_t(c)] += std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(double(media->tailSamples) / media->audioRate));
        // After a long delay the backlog is dropped, not sent in a burst.
        if (due_[size_t(c)] < now) due_[size_t(c)] = now;
    }
    return true;
}

}  // namespace dvrsim

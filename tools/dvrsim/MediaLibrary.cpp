/*
 * A single builder thread turns queued channels into shared media, taking channels that streams
 * wait for before those prepared ahead. A channel's state leaves Idle when it is queued and stays
 * Queued during the build, so no channel is queued twice. A failed build is final: later requests
 * get null and do not queue it again.
 */
#include "dvrsim/MediaLibrary.h"

#include <algorithm>
#include <cstdio>

namespace dvrsim {

MediaLibrary::MediaLibrary(const Scenario& scenario, int model)
    : scenario_(scenario), model_(model) {}

MediaLibrary::~MediaLibrary() {
    stop();
    wait();
}

std::shared_ptr<const ChannelMedia> MediaLibrary::get(int channel) {
    if (channel < 0 || channel >= kChannels) return nullptr;
    std::lock_guard<std::mutex> guard(lock_);
    const size_t c = size_t(channel);
    if (state_[c] == State::Idle) {
        state_[c] = State::Queued;
        asked_.push_back(channel);
        wake_.notify_one();
    } else if (state_[c] == State::Queued) {
        // Prepared ahead, now asked for: it moves up.
        auto queued = std::find(prepared_.begin(), prepared_.end(), channel);
        // Not finding it here means it already waits in asked_ or is being built, so there is
        // nothing to move.
        if (queued != prepared_.end()) {
            prepared_.erase(queued);
            asked_.push_back(channel);
        }
    }
    return media_[c];
}

void MediaLibrary::prepareAll() {
    std::lock_guard<std::mutex> guard(lock_);
    for (int c = 0; c < kChannels; ++c) {
        if (!scenario_.channels[size_t(c)].enable || state_[size_t(c)] != State::Idle) continue;
        state_[size_t(c)] = State::Queued;
        prepared_.push_back(c);
    }
    wake_.notify_one();
}

void MediaLibrary::stop() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Set under the lock so that the builder cannot miss it between testing its condition and
        // going to sleep.
        stopping_ = true;
    }
    wake_.notify_all();
    Zu::Thread::stop();
}

void MediaLibrary::run() {
    while (true) {
        int channel = -1;
        {
            std::unique_lock<std::mutex> guard(lock_);
            wake_.wait(guard,
                       [this] { return stopping_ || !asked_.empty() || !prepared_.empty(); });
            // Channels still queued are dropped, but a build already under way finishes before
            // this test is reached again.
            if (stopping_) return;
            std::deque<int>& queue = asked_.empty() ? prepared_ : asked_;
            channel = queue.front();
            queue.pop_front();
        }
        // The build runs without the lock, so callers of get and prepareAll do not wait for it.
        auto media = std::make_shared<ChannelMedia>();
        std::string error;
        const bool ok = buildChannelMedia(scenario_, model_, channel, media.get(), &error);
        if (!ok) printf("MediaLibrary::run channel %d: %s\n", channel + 1, error.c_str());
        std::lock_guard<std::mutex> guard(lock_);
        state_[size_t(channel)] = ok ? State::Ready : State::Failed;
        if (ok) media_[size_t(channel)] = std::move(media);
    }
}

}  // namespace dvrsim

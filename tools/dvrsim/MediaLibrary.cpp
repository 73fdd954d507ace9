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
    // Asked for by a stream: ahead of channels only prepared in advance.
    if (state_[c] == State::Idle) {
        state_[c] = State::Queued;
        queue_.push_front(channel);
        wake_.notify_one();
    } else if (state_[c] == State::Queued) {
        auto queued = std::find(queue_.begin(), queue_.end(), channel);
        if (queued != queue_.end() && queued != queue_.begin()) {
            queue_.erase(queued);
            queue_.push_front(channel);
        }
    }
    return media_[c];
}

void MediaLibrary::prepareAll() {
    std::lock_guard<std::mutex> guard(lock_);
    for (int c = 0; c < kChannels; ++c) {
        if (!scenario_.channels[size_t(c)].enable || state_[size_t(c)] != State::Idle) continue;
        state_[size_t(c)] = State::Queued;
        queue_.push_back(c);
    }
    wake_.notify_one();
}

void MediaLibrary::stop() {
    {
        std::lock_guard<std::mutex> guard(lock_);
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
            wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            channel = queue_.front();
            queue_.pop_front();
        }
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

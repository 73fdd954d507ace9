/*
 * Fetches small decoded key frames on a worker thread and keeps them per camera and minute.
 * request() leaves one key in pending_, run() takes it, fetch() reads and decodes the picture, and
 * the result goes to the cache and then to ready_. lock_ guards the request, the flags and the
 * cache, and is not held during the network read or the callback. clientLock_ covers making and
 * dropping client_, so that the destructor can abort a connection in use.
 */
#include "archive/ThumbnailFetcher.h"

#include <chrono>
#include <cstdio>

#include "archive/ArchiveReader.h"
#include "media/H264Codec.h"
#include "media/RecordedFrame.h"
#include "protocol/ProtocolTexts.h"
#include "protocol/ServerModel.h"

namespace archive {

namespace {

constexpr int kOpenTimeoutMs = 10000;

}  // namespace

// The width is made even and at least 16: 161 becomes 160, and 5 becomes 16.
ThumbnailFetcher::ThumbnailFetcher(const ArchiveClient::Target& target, int width, Ready ready)
    : target_(target), width_(width < 16 ? 16 : width & ~1), ready_(std::move(ready)) {
    worker_ = std::thread([this] { run(); });
}

ThumbnailFetcher::~ThumbnailFetcher() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Set before client_ is looked at: a worker that makes its client after the abort below
        // then finds quit_ set and gives up before connecting.
        quit_ = true;
    }
    wake_.notify_all();
    {
        std::lock_guard<std::mutex> guard(clientLock_);
        if (client_) client_->abort();  // a connect or an answer awaited ends at once
    }
    // Joined with neither lock held, since the worker may still need both to finish.
    worker_.join();
}

std::shared_ptr<const ThumbnailFetcher::Picture> ThumbnailFetcher::cached(int channel,
                                                                         int64_t minute) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = cache_.find({channel, minute});
    // The shared pointer keeps the picture alive after it drops out of the cache. Looking it up
    // does not move it to the front, so entries age by when they were fetched.
    return it == cache_.end() ? nullptr : it->second->second;
}

void ThumbnailFetcher::request(int channel, int64_t minute) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // A kept picture brings no call of ready_; the caller gets it from cached().
        if (cache_.count({channel, minute})) return;
        pending_ = Key{channel, minute};
    }
    wake_.notify_all();
}

void ThumbnailFetcher::setPlaybackRunning(bool running) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        running_ = running;
    }
    // A request held back after a refusal may now go ahead, so the worker has to test its
    // condition again.
    wake_.notify_all();
}

bool ThumbnailFetcher::secondSearchRefused() const {
    std::lock_guard<std::mutex> guard(lock_);
    return refused_;
}

int ThumbnailFetcher::fetches() const {
    std::lock_guard<std::mutex> guard(lock_);
    return fetches_;
}

void ThumbnailFetcher::keep(const Key& key, std::shared_ptr<const Picture> picture) {
    std::lock_guard<std::mutex> guard(lock_);
    // The same key can be asked for again while its first fetch still runs, so an older entry is
    // replaced.
    if (auto it = cache_.find(key); it != cache_.end()) {
        order_.erase(it->second);
        cache_.erase(it);
    }
    order_.emplace_front(key, std::move(picture));
    // List iterators stay valid while other entries come and go, which lets the map store them.
    cache_[key] = order_.begin();
    while (order_.size() > kCacheEntries) {
        // The key is read from the list's last entry, so the map entry goes first.
        cache_.erase(order_.back().first);
        order_.pop_back();
    }
}

void ThumbnailFetcher::run() {
    for (;;) {
        Key key{};
        {
            std::unique_lock<std::mutex> lock(lock_);
            // After a refused second search, only while playback does not run.
            wake_.wait(lock, [this] { return quit_ || (pending_ && !(refused_ && running_)); });
            if (quit_) break;
            key = *pending_;
            // Emptied before the fetch, so that a request made meanwhile is kept for the next
            // round.
            pending_.reset();
        }
        std::string error;
        bool refused = false;
        std::shared_ptr<const Picture> picture = fetch(key, &error, &refused);
        {
            std::lock_guard<std::mutex> guard(lock_);
            ++fetches_;
            if (refused) {
                refused_ = true;
                if (!pending_) pending_ = key;  // again once playback pauses or stops
            }
        }
        if (picture) keep(key, picture);
        // The picture is already kept when ready_ runs, and lock_ is free, so the callback may
        // call cached() or request(). A refused fetch is not reported, because its key is tried
        // again.
        if (!refused && ready_) ready_(key.channel, key.minute, picture, error);
    }
    if (client_) client_->close();
}

std::shared_ptr<const ThumbnailFetcher::Picture> ThumbnailFetcher::fetch(const Key& key,
                                                                        std::string* error,
                                                                        bool* refused) {
    if (client_ && client_->ended()) {
        std::lock_guard<std::mutex> guard(clientLock_);
        client_.reset();
    }
    if (!client_) {
        {
            // Known to the destructor before it connects, so that it can
            // break off a connect that hangs.
            std::lock_guard<std::mutex> guard(clientLock_);
            // Only here are both locks held together, clientLock_ first; the destructor takes them
            // one after the other.
            std::lock_guard<std::mutex> quit(lock_);
            if (quit_) return nullptr;
            client_ = std::make_unique<ArchiveClient>();
        }
        // Opened without the locks, so that the destructor can reach client_ during a slow
        // connect.
        if (!client_->open(target_, kOpenTimeoutMs, error)) {
            std::lock_guard<std::mutex> guard(clientLock_);
            client_.reset();
            return nullptr;
        }
    }
    ArchiveReader reader(*client_);
    std::unique_ptr<CGop> gop;
    // Minute 10 searches from second 600 over the 60 seconds that belong to it.
    const auto result = reader.readKeyFrame(key.channel, key.minute * 60, 60, &gop, error);
    if (result == ArchiveReader::Result::kNoData) {
        // An empty picture rather than null: it is kept like any other, so an empty minute is not
        // asked for again.
        auto none = std::make_shared<Picture>();
        none->second = key.minute * 60;
        return none;
    }
    // A refused search comes back as kFailed like other errors, so it is recognised by its text in
    // *error.
    if (result != ArchiveReader::Result::kDone || !gop) {
        *refused = error->find(protocol::text::searchStartRefusal(1, 0)) != std::string::npos;
        return nullptr;
    }
    CDataHdr hdr;
    uint8_t* payload = nullptr;
    media::RecordedFrame frame;
    const uint16_t coding = protocol::searchFrameCoding(int(client_->modelCode()));
    if (!gop->frame(0, &hdr, &payload) || !frame.prepare(coding, hdr, payload, hdr.size())) {
        *error = "The key frame could not be read";
        return nullptr;
    }
    const media::FrameSize fs = hdr.frameSize();
    // Also keeps the division below from dividing by zero.
    if (fs.width == 0) {
        *error = "The key frame has an unknown size";
        return nullptr;
    }
    auto picture = std::make_shared<Picture>();
    picture->width = width_;
    // A 704x480 picture at width 160 gives 109, made even as 108. The lower limit of 2 keeps a
    // very flat picture from ending up with no rows.
    picture->height = std::max(2, int(int64_t(width_) * fs.height / fs.width) & ~1);
    // The key frame's own time, which can be later than the start of the minute.
    picture->second = hdr.timeSeconds();
    picture->pixels.resize(size_t(picture->width) * size_t(picture->height) * 4);
    H264Codec codec;
    if (!codec.initialize(picture->width, picture->height, 32, picture->width * 4) ||
        !codec.Decode(H264Codec::VENDOR::kSlices, frame.video(), frame.videoLength(),
                      picture->width, picture->height, picture->pixels.data(),
                      picture->pixels.size(), false)) {
        *error = "The key frame could not be decoded";
        return nullptr;
    }
    return picture;
}

}  // namespace archive

#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archive/ArchiveClient.h"

namespace archive {

// The thumbnails of one recorder's archive: for a camera and a minute, the
// picture of the key frame at (or first after) that minute's start, decoded
// small. They are fetched one at a time on a worker thread of its own over
// an archive connection of its own (made at the first request), so that a
// search view playing on the session's connection goes on undisturbed; the
// latest request replaces one that has not started, so a pointer sweeping
// over the time bar costs one fetch at a time. Pictures (and minutes found
// empty) are kept per camera and minute, the last kCacheEntries of them.
//
// A recorder that refuses a second search ("Too many search connection") is
// asked only while playback is paused or stopped (setPlaybackRunning).
//
// Threads: any thread may ask and read the cache; `ready` runs on the
// worker thread.
class ThumbnailFetcher {
  public:
    static constexpr size_t kCacheEntries = 512;

    struct Picture {
        int width = 0;
        int height = 0;
        int64_t second = 0;           // the key frame's capture second
        std::vector<uint8_t> pixels;  // 32-bit BGRA rows, width x 4 bytes; empty: none there
    };
    // A fetch ended: the picture (its pixels empty when the minute holds no
    // recording), or null with `error` when it could not be fetched.
    using Ready = std::function<void(int channel, int64_t minute,
                                     std::shared_ptr<const Picture> picture,
                                     const std::string& error)>;

    // Thumbnails `width` pixels wide (the height keeps the picture's shape).
    ThumbnailFetcher(const ArchiveClient::Target& target, int width, Ready ready);
    // Ends the worker (a fetch in progress runs to its end or its time-out).
    ~ThumbnailFetcher();
    ThumbnailFetcher(const ThumbnailFetcher&) = delete;
    ThumbnailFetcher& operator=(const ThumbnailFetcher&) = delete;

    // `minute`: minutes since 1970. The kept picture, or null when not fetched.
    std::shared_ptr<const Picture> cached(int channel, int64_t minute) const;
    // Fetches it unless it is kept; replaces a request not yet started.
    void request(int channel, int64_t minute);
    void setPlaybackRunning(bool running);
    // The recorder refused a second search.
    bool secondSearchRefused() const;
    // Fetches done (for measuring).
    int fetches() const;

  private:
    struct Key {
        int channel;
        int64_t minute;
        bool operator<(const Key& o) const {
            return channel != o.channel ? channel < o.channel : minute < o.minute;
        }
    };
    void run();
    // Opens the connection if needed and fetches one picture.
    std::shared_ptr<const Picture> fetch(const Key& key, std::string* error, bool* refused);
    void keep(const Key& key, std::shared_ptr<const Picture> picture);

    const ArchiveClient::Target target_;
    const int width_;
    const Ready ready_;

    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::optional<Key> pending_;  // guarded by lock_
    bool quit_ = false;           // guarded by lock_
    bool running_ = false;        // guarded by lock_: playback runs
    bool refused_ = false;        // guarded by lock_
    int fetches_ = 0;             // guarded by lock_
    // guarded by lock_: the kept pictures, most recent first.
    std::list<std::pair<Key, std::shared_ptr<const Picture>>> order_;
    std::map<Key, decltype(order_)::iterator> cache_;

    // Set and reset by the worker thread under clientLock_, which the
    // destructor takes to stop it; the worker reads it without.
    std::mutex clientLock_;
    std::unique_ptr<ArchiveClient> client_;
    std::thread worker_;                     // last: started when everything else is ready
};

}  // namespace archive

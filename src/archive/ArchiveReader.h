#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "archive/ArchiveClient.h"
#include "media/CGop.h"

namespace archive {

// Reads stretches of one camera's archive over an ArchiveClient: a search
// from a second, then data requests for that camera alone, a few ahead of the
// answers so that the recorder's answering speed is the limit, until the
// camera's recording reaches the end of the stretch or ends.
//
// Threads: the read operations run on one worker thread at a time and wait
// for the answers, which the client's connection thread hands over through
// SearchReplies.
class ArchiveReader : public SearchReplies {
  public:
    enum class Result {
        kDone,       // the stretch was read (or the recording ended within it)
        kNoData,     // nothing recorded from the start in the direction
        kCancelled,  // the cancel flag was raised
        kFailed,     // the recorder refused, went silent or sent nonsense: see reason
    };
    // One GOP of the camera, in recording order. False stops the read (as a
    // cancel would).
    using GopHandler = std::function<bool(std::unique_ptr<CGop> gop)>;

    static constexpr int kAhead = 3;            // data requests sent ahead of the answers
    static constexpr int kAnswerTimeoutMs = 10000;

    // The client's replies come here from now on (setReplies).
    explicit ArchiveReader(ArchiveClient& client);
    ~ArchiveReader() override;

    // Camera `channel` (0-based) from second `from` (seconds since 1970) up to
    // `to` (excluded): every GOP whose first picture lies before `to`.
    Result readRange(int channel, int64_t from, int64_t to, const GopHandler& handler,
                     const std::atomic<bool>* cancel, std::string* reason);
    // The key frame of camera `channel` at `second` or the first one after it
    // within `withinSeconds` (a recorder-side fast search, key frames only).
    // kNoData when there is none.
    Result readKeyFrame(int channel, int64_t second, int withinSeconds,
                        std::unique_ptr<CGop>* out, std::string* reason);

    // The layout of the recorder's GOP blocks: 1 padded (models 4 to 9), 0
    // compact.
    int blockLayout() const;

    // SearchReplies: the client's connection thread.
    void searchStarted(const protocol::SearchStartResult& result) override;
    void searchData(uint8_t status, uint8_t channel, const uint8_t* block, size_t size) override;

  private:
    struct Reply {
        bool start = false;  // a search start reply; else search data
        uint8_t status = 0;
        uint8_t channel = 0;  // 1-based (data)
        uint8_t noData = 0;   // (start)
        std::vector<uint8_t> block;
    };

    // Sends stop and start, waits for the start reply. kDone when accepted.
    Result begin(uint8_t kind, int64_t from, std::string* reason);
    // The next reply within the time-out; false when none came or the
    // connection ended (the reason is set).
    bool next(Reply* reply, const std::atomic<bool>* cancel, bool* cancelled, std::string* reason);
    std::unique_ptr<CGop> parse(const std::vector<uint8_t>& block) const;
    std::string report(const char* text) const;

    ArchiveClient& client_;

    std::mutex lock_;
    std::condition_variable arrived_;
    std::deque<Reply> replies_;  // guarded by lock_
    bool waitingStart_ = false;  // guarded by lock_: data before our start reply is stale
};

}  // namespace archive

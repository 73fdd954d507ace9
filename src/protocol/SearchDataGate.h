#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace protocol {

// The search-data requests (type 47) of one command connection that are with
// the recorder: at most kMaxOutstanding at once. A request beyond them waits
// here (a later one takes its place) and goes out when an answer completes
// one of those outstanding, so that a slow recorder never has a pile of them
// in front of the requests a person waits for (alarm outputs, PTZ, live
// start and stop, the configuration upload, the keep-alive), which go
// straight to the socket. A recorder that answers in time sees the requests
// as before: one whenever the player asks, as long as fewer than two wait
// for their answers.
//
// A request for every channel (channel 0) is complete when `answers` type-48
// messages arrived (one per camera), or one with a status other than 0 and 1
// (the recorder answers the whole request with it: "No Data", "Not ready").
// Requests that got no answer for kAnswerLimitMs are forgotten, so that a
// recorder that drops some does not stop playback for good.
//
// Thread-safe: the player's timer thread asks, the connection's thread
// reports the answers.
class SearchDataGate {
  public:
    static constexpr int kMaxOutstanding = 2;
    static constexpr int64_t kAnswerLimitMs = 10000;

    struct Request {
        uint8_t direction = 0;
        uint8_t channel = 0;  // 0: every channel
        int answers = 1;      // type-48 messages that answer it
    };

    // True: send it now (it is outstanding from now on). False: it waits for
    // an answer to go out (replacing a request that waited).
    bool admit(const Request& request, int64_t nowMs);
    // The send of the last admitted request failed: it is not outstanding.
    void sendFailed();
    // One type-48 answer with its status. The request that waited, when it
    // may go now (it is outstanding from now on).
    std::optional<Request> answered(uint8_t status, int64_t nowMs);
    // A new search: nothing outstanding, nothing waits.
    void reset();

    int outstanding() const;
    bool hasWaiting() const;

  private:
    struct Outstanding {
        int remaining = 1;
    };

    mutable std::mutex lock_;
    std::deque<Outstanding> outstanding_;  // guarded by lock_, oldest first
    std::optional<Request> waiting_;       // guarded by lock_
    int64_t lastProgressMs_ = 0;           // guarded by lock_: the last answer, or the first send after none
};

}  // namespace protocol

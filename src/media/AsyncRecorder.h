#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "media/CDataHdr.h"
#include "media/PaneRecorder.h"
#include "media/RecorderSink.h"

namespace media {

// A pane's AVI recording written on a thread of its own. The frame path hands
// each recorded frame over with the pane's lock held; this sink copies it into
// a queue and returns, so the file writes (which can take milliseconds on a
// busy disk) never hold up the decoder or the painter waiting for that lock.
// The writer thread passes the frames on to a PaneRecorder in order.
//
// The queue holds at most kMaxQueuedBytes; a frame that would go beyond is
// dropped and counted, and the recording continues from the next key frame
// (nothing half-written ever reaches the file).
//
// Threads: start, stop and the state queries from the owner's thread (the
// view takes the decode lock and the pane's lock around start and stop, as
// for a PaneRecorder); the sink calls from the delivering threads.
class AsyncRecorder : public RecorderSink {
  public:
    static constexpr size_t kMaxQueuedBytes = 64u << 20;

    AsyncRecorder();
    ~AsyncRecorder() override;
    AsyncRecorder(const AsyncRecorder&) = delete;
    AsyncRecorder& operator=(const AsyncRecorder&) = delete;

    // As PaneRecorder::start; frames queued for an earlier recording are
    // written first.
    bool start(const std::string& path, int paneIndex, int channel, uint16_t coding, int width,
               int height, int rateCode, RecordingFormat format = RecordingFormat::kAvi);
    int openError() const { return recorder_.openError(); }
    // Writes what is queued, then finishes the file. True when all of it
    // reached the disk (and when nothing was recording).
    bool stop();
    // False once a write failed (the file is finished for what reached the
    // disk) or after stop.
    bool isRecording() const;
    std::vector<std::string> files() const { return recorder_.files(); }
    PaneRecorder::Counts counts() const { return recorder_.counts(); }
    uint64_t droppedFrames() const { return dropped_.load(); }
    // The write failure that ended the last recording, if one did.
    std::optional<PaneRecorder::Failure> failure() const { return recorder_.failure(); }

    // RecorderSink: the delivering thread, with the pane's lock held.
    bool isRecording(int paneIndex, int channel) override;
    void writeFrame(int paneIndex, uint16_t coding, const CDataHdr& hdr, const uint8_t* video,
                    size_t videoLength, bool keyFrame, const uint8_t* audio,
                    size_t audioLength) override;
    void formatChanged(int paneIndex, const CDataHdr& hdr, int width, int height) override;

  private:
    struct Item {
        bool formatChange = false;
        int paneIndex = 0;
        uint16_t coding = 0;
        CDataHdr hdr;
        std::vector<uint8_t> video;
        bool keyFrame = false;
        std::vector<uint8_t> audio;
        int width = 0;
        int height = 0;
    };

    void run();
    // Waits until the writer has written everything queued so far.
    void drain();

    PaneRecorder recorder_;  // used by the writer thread, and by start/stop after drain
    std::atomic<int> paneIndex_{-1};
    std::atomic<int> channel_{-1};
    std::atomic<bool> active_{false};
    std::atomic<uint64_t> dropped_{0};

    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Item> queue_;  // guarded by lock_
    size_t queuedBytes_ = 0;  // guarded by lock_
    bool writing_ = false;    // guarded by lock_: the writer holds an item
    bool waitKey_ = false;    // guarded by lock_: frames were dropped; resume at a key frame
    bool quit_ = false;       // guarded by lock_
    std::thread writer_;
};

}  // namespace media

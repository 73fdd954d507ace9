#pragma once

// Stand-ins for the recorder connection, the view and the timer of the
// playback control, and a maker of GOP blocks as recorders send them.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "media/CDataHdr.h"
#include "playback/CSearchCtrl.h"

namespace pbtest {

using Bytes = std::vector<uint8_t>;

// The search requests as "stop", "start K F|B hh:mm:ss", "data F|B" (every
// camera), "data F|B N" (camera N alone), "speed K".
class FakeRequests : public playback::SearchRequests {
  public:
    bool sendSearchStop() override;
    bool sendSearchStart(uint8_t kind, const Zu::DateTime& position, bool backward) override;
    bool sendSearchDataRequest(uint8_t direction) override;
    bool sendSearchDataRequest(uint8_t direction, uint8_t channel) override;
    bool sendSearchSpeed(uint8_t kind) override;

    std::vector<std::string> log() const;
    void clear();
    int count(const std::string& prefix) const;
    bool failStop = false;

  private:
    void add(const std::string& s);
    mutable std::mutex lock_;
    std::vector<std::string> log_;
};

struct ShownFrame {
    int pane = 0;
    uint16_t coding = 0;
    CDataHdr hdr;
    size_t length = 0;
    uint8_t firstByte = 0;
};

class FakeOutput : public playback::PlaybackOutput {
  public:
    void putFrame(int paneIndex, uint16_t coding, const CDataHdr& hdr, uint8_t* payload,
                  size_t length) override;
    void statusChanged(const playback::PlaybackStatus& s) override;
    void report(const std::string& text) override;

    std::vector<ShownFrame> frames() const;
    std::vector<playback::PlaybackStatus> statuses() const;
    std::vector<std::string> reports() const;
    void clear();

  private:
    mutable std::mutex lock_;
    std::vector<ShownFrame> frames_;
    std::vector<playback::PlaybackStatus> statuses_;
    std::vector<std::string> reports_;
};

// A timer that never ticks by itself: the test calls the control's tick.
class ManualTimer : public playback::TickTimer {
  public:
    bool start(unsigned, std::function<void()>) override {
        running_ = true;
        ++starts;
        return true;
    }
    void stop() override { running_ = false; }
    bool running() const override { return running_; }
    int starts = 0;

  private:
    bool running_ = false;
};

struct FrameSpec {
    uint32_t seconds = 0;
    uint32_t micros = 0;
    uint8_t type = 0x02;  // 0x01 key
    uint8_t res = 0;
    uint32_t size = 16;
    uint8_t ips = 0;  // frame-rate code (0: 30 frames a second)
};

// A compact GOP block of channel `ch` (the layout of models 1 to 3). Each
// payload is `size` bytes of the frame's index.
Bytes compactBlock(uint8_t ch, const std::vector<FrameSpec>& frames, uint16_t event = 0);
// A padded GOP block (models 4 to 9) of the same frames.
Bytes paddedBlock(uint8_t ch, const std::vector<FrameSpec>& frames, uint16_t event = 0);
// `count` frames of one second: a key frame then P frames, all stamped with
// the same time.
std::vector<FrameSpec> secondOfFrames(uint32_t seconds, int count, uint8_t res = 0,
                                      uint8_t ips = 0);

}  // namespace pbtest

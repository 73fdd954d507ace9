#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/DateTime.h"
#include "media/CodeTables.h"

// The 40-byte header that travels with every video or audio frame, live or
// recorded. Its multi-byte fields are little-endian in every byte form.
class CDataHdr {
  public:
    static constexpr size_t kSize = 40;

    CDataHdr() = default;

    // Reads the 40-byte little-endian form; false when fewer than 40 bytes are given.
    bool parse(const uint8_t* data, size_t length);
    // The 40-byte little-endian form (bytes 38 and 39 zero).
    void serialize(uint8_t out[kSize]) const;

    uint8_t ch() const { return ch_; }
    uint8_t type() const { return type_; }
    uint8_t res() const { return res_; }
    uint8_t ips() const { return ips_; }
    uint16_t event() const { return event_; }
    uint16_t frameIdx() const { return frameIdx_; }
    uint32_t size() const { return size_; }
    uint32_t offset() const { return offset_; }
    uint32_t timeSeconds() const { return timeSeconds_; }
    uint32_t timeMicroseconds() const { return timeMicroseconds_; }
    int32_t tz() const { return tz_; }
    uint32_t ts() const { return ts_; }
    int32_t posOffset() const { return posOffset_; }
    uint16_t codec() const { return codec_; }

    void setCh(uint8_t v) { ch_ = v; }
    void setType(uint8_t v) { type_ = v; }
    void setRes(uint8_t v) { res_ = v; }
    void setIps(uint8_t v) { ips_ = v; }
    void setEvent(uint16_t v) { event_ = v; }
    void setFrameIdx(uint16_t v) { frameIdx_ = v; }
    void setSize(uint32_t v) { size_ = v; }
    void setOffset(uint32_t v) { offset_ = v; }
    void setTime(uint32_t seconds, uint32_t microseconds) {
        timeSeconds_ = seconds;
        timeMicroseconds_ = microseconds;
    }
    void setTz(int32_t v) { tz_ = v; }
    void setTs(uint32_t v) { ts_ = v; }
    void setPosOffset(int32_t v) { posOffset_ = v; }
    void setCodec(uint16_t v) { codec_ = v; }

    bool isKeyFrame() const { return type_ & media::kFrameKey; }
    bool hasAudio() const { return type_ & media::kFrameAudio; }

    // The capture time as one date-time value.
    Zu::DateTime time() const {
        return Zu::DateTime(int32_t(timeSeconds_), int32_t(timeMicroseconds_));
    }
    // Capture time in milliseconds (64-bit).
    int64_t timeMs() const { return int64_t(timeSeconds_) * 1000 + timeMicroseconds_ / 1000; }
    // True when this header's time in milliseconds is smaller than the other's.
    bool earlierThan(const CDataHdr& other) const { return timeMs() < other.timeMs(); }
    // The picture size named by `res`.
    media::FrameSize frameSize() const { return media::frameSize(res_); }

    // Trace of every field on standard output.
    void print() const;

    bool operator==(const CDataHdr&) const = default;

  private:
    uint8_t ch_ = 0;
    uint8_t type_ = 0;
    uint8_t res_ = 0;
    uint8_t ips_ = 0;
    uint16_t event_ = 0;
    uint16_t frameIdx_ = 0;
    uint32_t size_ = 0;
    uint32_t offset_ = 0;
    uint32_t timeSeconds_ = 0;
    uint32_t timeMicroseconds_ = 0;
    int32_t tz_ = 0;
    uint32_t ts_ = 0;
    int32_t posOffset_ = 0;
    uint16_t codec_ = 0;
};

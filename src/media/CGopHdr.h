#pragma once

#include <cstddef>
#include <cstdint>

namespace Zu {
class ByteReader;
class ByteWriter;
}  // namespace Zu

// The 52-byte head of a GOP buffer. Multi-byte fields are little-endian. The
// recorder sends the same fields in a second order (the compact GOP header);
// both forms are read and written here.
class CGopHdr {
  public:
    static constexpr size_t kSize = 52;
    // Size of a GOP block in the compact layout with no payload: the header
    // and thirty 40-byte frame header slots.
    static constexpr uint32_t kEmptyBlockSize = 1252;

    CGopHdr() = default;

    // All zero except `size`, which is 1252.
    void clear();

    // Reads the buffer form from `length` bytes; a padded block carries only
    // the first 50 bytes of it, so 50 are enough. False when fewer are given.
    bool parse(const uint8_t* data, size_t length);
    // Reads the 52-byte compact form. False when fewer bytes are given.
    bool parseCompact(const uint8_t* data, size_t length);
    // The 52-byte buffer form (bytes 50 and 51 zero).
    void serialize(uint8_t out[kSize]) const;
    // The 52-byte compact form (bytes 6 and 7 zero).
    void serializeCompact(uint8_t out[kSize]) const;

    uint16_t event() const { return event_; }
    uint16_t framerate() const { return framerate_; }
    uint32_t start() const { return start_; }
    uint32_t end() const { return end_; }
    // Only the low 16 bits of the two timestamps count.
    uint16_t startTs() const { return uint16_t(startTs_); }
    uint16_t endTs() const { return uint16_t(endTs_); }
    uint8_t I() const { return i_; }
    uint8_t P() const { return p_; }
    uint8_t B() const { return b_; }
    uint8_t A() const { return a_; }
    uint32_t size() const { return size_; }
    uint32_t diskNo() const { return diskNo_; }
    uint32_t blkGrpNo() const { return blkGrpNo_; }
    uint32_t blkNo() const { return blkNo_; }
    uint32_t offset() const { return offset_; }
    uint16_t interval() const { return interval_; }
    uint8_t completed() const { return completed_; }
    uint8_t hasAudio() const { return hasAudio_; }
    uint8_t ch() const { return ch_; }
    uint8_t resolution() const { return resolution_; }

    // Frames in the GOP: I + P + B + A.
    int frameCount() const { return int(i_) + p_ + b_ + a_; }
    // Video frames: I + P + B.
    int videoCount() const { return int(i_) + p_ + b_; }

    void setEvent(uint16_t v) { event_ = v; }
    void setFramerate(uint16_t v) { framerate_ = v; }
    void setStart(uint32_t v) { start_ = v; }
    void setEnd(uint32_t v) { end_ = v; }
    void setStartTs(uint32_t v) { startTs_ = v; }
    void setEndTs(uint32_t v) { endTs_ = v; }
    void setCounts(uint8_t i, uint8_t p, uint8_t b, uint8_t a) {
        i_ = i;
        p_ = p;
        b_ = b;
        a_ = a;
    }
    void setSize(uint32_t v) { size_ = v; }
    void setDiskNo(uint32_t v) { diskNo_ = v; }
    void setBlkGrpNo(uint32_t v) { blkGrpNo_ = v; }
    void setBlkNo(uint32_t v) { blkNo_ = v; }
    void setOffset(uint32_t v) { offset_ = v; }
    void setInterval(uint16_t v) { interval_ = v; }
    void setCompleted(uint8_t v) { completed_ = v; }
    void setHasAudio(uint8_t v) { hasAudio_ = v; }
    void setCh(uint8_t v) { ch_ = v; }
    void setResolution(uint8_t v) { resolution_ = v; }

    // Trace of every field on standard output.
    void print() const;

    bool operator==(const CGopHdr&) const = default;

  private:
    void readCommon(Zu::ByteReader& r);
    void writeCommon(Zu::ByteWriter& w) const;

    uint16_t event_ = 0;
    uint16_t framerate_ = 0;
    uint32_t start_ = 0;
    uint32_t end_ = 0;
    uint32_t startTs_ = 0;
    uint32_t endTs_ = 0;
    uint8_t i_ = 0;
    uint8_t p_ = 0;
    uint8_t b_ = 0;
    uint8_t a_ = 0;
    uint32_t size_ = kEmptyBlockSize;
    uint32_t diskNo_ = 0;
    uint32_t blkGrpNo_ = 0;
    uint32_t blkNo_ = 0;
    uint32_t offset_ = 0;
    uint16_t interval_ = 0;
    uint8_t completed_ = 0;
    uint8_t hasAudio_ = 0;
    uint8_t ch_ = 0;
    uint8_t resolution_ = 0;
};

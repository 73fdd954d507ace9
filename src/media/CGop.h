#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "media/CDataHdr.h"
#include "media/CGopHdr.h"

// A group of pictures from search data, kept in one buffer:
//   bytes 0..51      the CGopHdr
//   bytes 52..1251   thirty 40-byte frame header slots, slot i at 52 + 40 i
//   bytes 1252..     the payloads, frame after frame in slot order
// A CGop is filled by one thread and then handed whole to a queue; it carries
// no lock of its own.
class CGop {
  public:
    static constexpr int kMaxFrames = 30;
    static constexpr size_t kSlotsOffset = CGopHdr::kSize;              // 52
    static constexpr size_t kPayloadOffset = CGopHdr::kEmptyBlockSize;  // 1252
    // Padded GOP blocks: 512-byte header, thirty 512-byte frame header slots.
    static constexpr size_t kPaddedSlotSize = 512;
    static constexpr size_t kPaddedPayloadOffset = 31 * kPaddedSlotSize;  // 15872

    // A zeroed buffer of `capacity` bytes (at least 1252) with a cleared header.
    explicit CGop(size_t capacity);
    CGop(const CGop&) = delete;
    CGop& operator=(const CGop&) = delete;

    // A CGop from a compact GOP block (52-byte compact header, thirty 40-byte
    // slots, payloads from byte 1252). Null when the block is refused: shorter
    // than 1252 bytes, more than 30 frames, a channel of 16 or more, or a frame
    // whose payload would pass the block's end.
    static std::unique_ptr<CGop> fromCompactBlock(const uint8_t* block, size_t length);
    // A CGop from a padded GOP block (512-byte header, thirty 512-byte slots,
    // payloads from byte 15872). Refused as the compact form.
    static std::unique_ptr<CGop> fromPaddedBlock(const uint8_t* block, size_t length);

    // Appends one frame: its header into the next slot and `hdr.size()` bytes
    // of `payload` at `dataPos`, and counts it in the GOP header. Returns 0, or
    // -1 (nothing changed) when the payload does not fit the buffer, when
    // fewer than `hdr.size()` bytes are given, or when the GOP already holds 30
    // video frames or all 30 slots are in use.
    int add(const CDataHdr& hdr, const uint8_t* payload, size_t payloadLength);

    const CGopHdr& header() const { return hdr_; }
    // Frames of the GOP header (I + P + B + A).
    int frameCount() const { return hdr_.frameCount(); }
    // Slots written (by `add`, or by the block a builder took over).
    int slotsUsed() const { return int((headerPos_ - kSlotsOffset) / CDataHdr::kSize); }
    // Where the next payload goes: 1252 + the payload sizes of the frames.
    size_t dataPos() const { return dataPos_; }
    size_t capacity() const { return capacity_; }
    const uint8_t* data() const { return buffer_.get(); }

    // Copy of slot `i`; false for `i` outside 0..29.
    bool frameHeader(int i, CDataHdr* out) const;
    // Offset of frame `i`'s payload: 1252 + the sizes in slots 0..i-1. 0 for
    // `i` outside 0..29.
    uint64_t frameOffset(int i) const;
    // Header and payload of frame `i` below `frameCount()`; false when `i` is
    // out of range or its payload does not lie inside the buffer.
    bool frame(int i, CDataHdr* hdr, const uint8_t** payload) const;
    // The same with a payload the holder may write into (the frame path puts
    // coding-5 parameter sets into its picture header area).
    bool frame(int i, CDataHdr* hdr, uint8_t** payload);

    // Same header, slots in use and payload bytes (capacity may differ).
    bool operator==(const CGop& other) const;

    void print() const;

  private:
    static bool checkBlock(const char* name, bool compact, const uint8_t* block, size_t length,
                           CGopHdr* h, uint64_t* payloads);
    bool update(const CDataHdr& hdr);
    void storeHeader();

    std::unique_ptr<uint8_t[]> buffer_;
    size_t capacity_;
    CGopHdr hdr_;
    size_t headerPos_ = kSlotsOffset;
    size_t dataPos_ = kPayloadOffset;
};

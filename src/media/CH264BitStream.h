#pragma once

#include <cstddef>
#include <cstdint>

// Bit writer over a 128-byte buffer, most significant bit first. Bits are
// gathered in a 32-bit word that is stored big-endian when it is full. A write
// that would pass the buffer is dropped and latches `overflow`.
class CH264BitStream {
  public:
    static constexpr size_t kCapacity = 128;

    CH264BitStream() { reset(); }

    // Zeroes the buffer and starts again at its first bit.
    void reset();
    // Appends the low `bits` bits (1..32) of `value`.
    void write(int bits, uint32_t value);
    // A 1 bit, then zero bits up to the next byte boundary.
    void trailingBits();
    // Copies the bytes written so far to `out` (room for `capacity` bytes) and
    // returns their count; -1 after an overflow or when `out` is too small.
    int finish(uint8_t* out, size_t capacity);

    bool overflow() const { return overflow_; }
    // Bits written since the last reset.
    size_t bitCount() const { return wordIndex_ * 32 + size_t(bitsUsed_); }

  private:
    void storeWord();

    uint8_t buffer_[kCapacity];
    size_t wordIndex_ = 0;  // completed words
    uint32_t word_ = 0;     // the word being filled, high bits first
    int bitsUsed_ = 0;      // 0..31
    bool overflow_ = false;
};

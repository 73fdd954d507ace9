#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Bit-level reading and writing of H.264 syntax (most significant bit first,
// Exp-Golomb codes) and the byte-level NAL unit helpers around it.
namespace dvrsim {

class BitWriter {
  public:
    void bits(int count, uint32_t value);  // the low `count` bits, 0..32
    void bit(bool b) { bits(1, b ? 1 : 0); }
    void ue(uint32_t v);
    void se(int32_t v);
    // A stop bit, then zeros to the next byte boundary.
    void trailing();
    size_t bitCount() const { return bitCount_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

  private:
    std::vector<uint8_t> bytes_;
    size_t bitCount_ = 0;
};

// Reads bits from a byte range; reading past the end latches the error and
// yields zeros.
class BitReader {
  public:
    BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint32_t bits(int count);
    bool bit() { return bits(1) != 0; }
    uint32_t ue();
    int32_t se();
    bool ok() const { return ok_; }
    size_t position() const { return pos_; }  // in bits

  private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

struct NalUnit {
    const uint8_t* data = nullptr;  // from the NAL header byte, start code excluded
    size_t size = 0;
    int type() const { return size ? data[0] & 0x1F : -1; }
    int refIdc() const { return size ? (data[0] >> 5) & 3 : 0; }
};

// The NAL units of an Annex B stream (3- and 4-byte start codes).
std::vector<NalUnit> splitAnnexB(const uint8_t* data, size_t size);
// Payload bytes without emulation prevention (after the header byte).
std::vector<uint8_t> toRbsp(const uint8_t* data, size_t size);
// Adds emulation prevention bytes to a raw payload.
std::vector<uint8_t> toEbsp(const std::vector<uint8_t>& rbsp);

}  // namespace dvrsim

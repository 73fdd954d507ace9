/*
 * Packs and unpacks H.264 bit fields and converts between byte streams, NAL units and raw
 * payloads. BitWriter and BitReader mirror each other, with the signed codes built on the unsigned
 * ones. Reader errors are latched, so a caller can parse several fields and check ok() once
 * afterwards.
 */
#include "dvrsim/BitStream.h"

namespace dvrsim {

void BitWriter::bits(int count, uint32_t value) {
    for (int i = count - 1; i >= 0; --i) {
        // A new zero byte is added only on a byte boundary, so just the 1 bits need setting:
        // bits(3, 5) on an empty writer gives 0xA0.
        if (bitCount_ % 8 == 0) bytes_.push_back(0);
        if ((value >> i) & 1) bytes_.back() |= uint8_t(0x80 >> (bitCount_ % 8));
        ++bitCount_;
    }
}

void BitWriter::ue(uint32_t v) {
    // 64 bits hold v + 1 even for the largest v. For v = 3 the code is 100 in binary, written
    // after two zeros as 00100.
    const uint64_t code = uint64_t(v) + 1;
    int length = 0;
    while ((code >> (length + 1)) != 0)
        ++length;
    bits(length, 0);
    for (int i = length; i >= 0; --i)
        bit(((code >> i) & 1) != 0);
}

// Maps 1, -1, 2, -2 to 1, 2, 3, 4, with 0 staying 0.
void BitWriter::se(int32_t v) {
    const int64_t magnitude = v < 0 ? -int64_t(v) : int64_t(v);
    ue(uint32_t(v > 0 ? 2 * magnitude - 1 : 2 * magnitude));
}

void BitWriter::trailing() {
    // The stop bit is written even when already aligned, which then adds a whole 0x80 byte.
    bit(true);
    while (bitCount_ % 8 != 0)
        bit(false);
}

uint32_t BitReader::bits(int count) {
    uint32_t v = 0;
    for (int i = 0; i < count; ++i) {
        if (pos_ >= size_ * 8) {
            ok_ = false;
            return 0;
        }
        v = (v << 1) | ((data_[pos_ / 8] >> (7 - pos_ % 8)) & 1);
        ++pos_;
    }
    return v;
}

uint32_t BitReader::ue() {
    int zeros = 0;
    while (ok_ && !bit()) {
        // More than 31 leading zeros is an error, which keeps the result within 32 bits.
        if (++zeros > 31) {
            ok_ = false;
            return 0;
        }
    }
    if (!ok_) return 0;
    return uint32_t((uint64_t(1) << zeros) - 1 + bits(zeros));
}

int32_t BitReader::se() {
    const uint32_t k = ue();
    return (k & 1) ? int32_t((k + 1) / 2) : -int32_t(k / 2);
}

// The units point into the caller's buffer, which must outlive them. Bytes before the first start
// code are skipped.
std::vector<NalUnit> splitAnnexB(const uint8_t* data, size_t size) {
    std::vector<NalUnit> units;
    size_t i = 0;
    size_t start = size;  // first byte of the current unit
    while (i + 3 <= size) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            if (start < size) {
                size_t end = i;
                while (end > start && data[end - 1] == 0)
                    --end;  // the zero of a 4-byte start code, trailing zeros
                units.push_back({data + start, end - start});
            }
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < size) units.push_back({data + start, size - start});
    return units;
}

std::vector<uint8_t> toRbsp(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    out.reserve(size);
    int zeros = 0;
    for (size_t i = 0; i < size; ++i) {
        // Drops the 3 in 00 00 03, so 00 00 03 01 becomes 00 00 01.
        if (zeros >= 2 && data[i] == 3) {
            zeros = 0;
            continue;
        }
        out.push_back(data[i]);
        zeros = data[i] == 0 ? zeros + 1 : 0;
    }
    return out;
}

std::vector<uint8_t> toEbsp(const std::vector<uint8_t>& rbsp) {
    std::vector<uint8_t> out;
    out.reserve(rbsp.size() + rbsp.size() / 64 + 4);
    int zeros = 0;
    for (uint8_t b : rbsp) {
        // The count restarts after an inserted 3: four zeros become 00 00 03 00 00.
        if (zeros >= 2 && b <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        out.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return out;
}

}  // namespace dvrsim

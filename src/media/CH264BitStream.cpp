/*
 * Packs values of 1 to 32 bits into big-endian 32-bit words. Full words go to the buffer, while
 * the unfinished one stays in `word_` until finish copies its whole bytes. Call trailingBits
 * before finish, since bits short of a byte are not copied.
 */
#include "media/CH264BitStream.h"

#include <cstring>

void CH264BitStream::reset() {
    std::memset(buffer_, 0, sizeof buffer_);
    wordIndex_ = 0;
    word_ = 0;
    bitsUsed_ = 0;
    overflow_ = false;
}

void CH264BitStream::storeWord() {
    uint8_t* p = buffer_ + wordIndex_ * 4;
    p[0] = uint8_t(word_ >> 24);
    p[1] = uint8_t(word_ >> 16);
    p[2] = uint8_t(word_ >> 8);
    p[3] = uint8_t(word_);
    ++wordIndex_;
    word_ = 0;
    bitsUsed_ = 0;
}

void CH264BitStream::write(int bits, uint32_t value) {
    if (bits < 1 || bits > 32 || overflow_) return;
    if (bitCount() + size_t(bits) > kCapacity * 8) {
        overflow_ = true;
        return;
    }
    // A shift by 32 would be undefined, so a full-width value skips the mask.
    if (bits < 32) value &= (uint32_t(1) << bits) - 1;
    int room = 32 - bitsUsed_;
    if (bits < room) {
        word_ |= value << (room - bits);
        bitsUsed_ += bits;
        return;
    }
    // Fill the current word with the high `room` bits, carry the rest over.
    int rest = bits - room;
    // With 30 bits used, the 5-bit value 22 (10110) splits into 10 here and 110 at the top of the
    // next word.
    word_ |= rest < 32 ? uint32_t(uint64_t(value) >> rest) : 0;
    storeWord();
    if (rest > 0) {
        word_ = value << (32 - rest);
        bitsUsed_ = rest;
    }
}

void CH264BitStream::trailingBits() {
    write(1, 1);
    int pad = (8 - bitsUsed_ % 8) % 8;
    if (pad) write(pad, 0);
}

int CH264BitStream::finish(uint8_t* out, size_t capacity) {
    if (overflow_) return -1;
    size_t partial = size_t(bitsUsed_) / 8;
    size_t length = wordIndex_ * 4 + partial;
    if (length > capacity) return -1;
    std::memcpy(out, buffer_, wordIndex_ * 4);
    for (size_t k = 0; k < partial; ++k)
        out[wordIndex_ * 4 + k] = uint8_t(word_ >> (24 - 8 * k));
    return int(length);
}

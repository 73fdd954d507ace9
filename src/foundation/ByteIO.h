#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Zu {

// Bounded reader over a byte range. Wire fields are big-endian (`u16be`,
// `u32be`), media records little-endian (`u16le`, `u32le`). A read past the end
// latches the error flag and yields zeros; check `ok()` once after a group of
// reads. `sub` gives a reader that cannot run past the bytes it was given.
class ByteReader {
  public:
    ByteReader(const void* data, size_t size)
        : p_(static_cast<const uint8_t*>(data)), size_(size) {}

    bool ok() const { return ok_; }
    size_t position() const { return pos_; }
    size_t remaining() const { return size_ - pos_; }
    size_t size() const { return size_; }

    uint8_t u8() {
        if (!need(1)) return 0;
        return p_[pos_++];
    }
    uint16_t u16be() {
        if (!need(2)) return 0;
        uint16_t v = uint16_t(p_[pos_] << 8 | p_[pos_ + 1]);
        pos_ += 2;
        return v;
    }
    uint32_t u32be() {
        if (!need(4)) return 0;
        uint32_t v = uint32_t(p_[pos_]) << 24 | uint32_t(p_[pos_ + 1]) << 16 |
                     uint32_t(p_[pos_ + 2]) << 8 | uint32_t(p_[pos_ + 3]);
        pos_ += 4;
        return v;
    }
    uint16_t u16le() {
        if (!need(2)) return 0;
        uint16_t v = uint16_t(p_[pos_] | p_[pos_ + 1] << 8);
        pos_ += 2;
        return v;
    }
    uint32_t u32le() {
        if (!need(4)) return 0;
        uint32_t v = uint32_t(p_[pos_]) | uint32_t(p_[pos_ + 1]) << 8 |
                     uint32_t(p_[pos_ + 2]) << 16 | uint32_t(p_[pos_ + 3]) << 24;
        pos_ += 4;
        return v;
    }
    // Copies n bytes; false (and zeros) past the end.
    bool bytes(void* out, size_t n) {
        if (!need(n)) {
            if (n) std::memset(out, 0, n);
            return false;
        }
        std::memcpy(out, p_ + pos_, n);
        pos_ += n;
        return true;
    }
    // A fixed text field of n bytes: the text up to its first NUL, or all n
    // bytes when it has none.
    std::string text(size_t n) {
        if (!need(n)) return {};
        const char* s = reinterpret_cast<const char*>(p_ + pos_);
        size_t len = strnlen(s, n);
        pos_ += n;
        return std::string(s, len);
    }
    bool skip(size_t n) {
        if (!need(n)) return false;
        pos_ += n;
        return true;
    }
    // A reader over the next n bytes; the error flag latches here when they
    // are not all there.
    ByteReader sub(size_t n) {
        if (!need(n)) return ByteReader(nullptr, 0, false);
        ByteReader r(p_ + pos_, n);
        pos_ += n;
        return r;
    }
    const uint8_t* current() const { return p_ + pos_; }

  private:
    ByteReader(const uint8_t* p, size_t n, bool ok) : p_(p), size_(n), ok_(ok) {}
    bool need(size_t n) {
        if (!ok_ || n > size_ - pos_) {
            ok_ = false;
            return false;
        }
        return true;
    }

    const uint8_t* p_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Appends fields to a growing byte vector.
class ByteWriter {
  public:
    explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}

    void u8(uint8_t v) { out_.push_back(v); }
    void u16be(uint16_t v) {
        out_.push_back(uint8_t(v >> 8));
        out_.push_back(uint8_t(v));
    }
    void u32be(uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            out_.push_back(uint8_t(v >> s));
    }
    void u16le(uint16_t v) {
        out_.push_back(uint8_t(v));
        out_.push_back(uint8_t(v >> 8));
    }
    void u32le(uint32_t v) {
        for (int s = 0; s <= 24; s += 8)
            out_.push_back(uint8_t(v >> s));
    }
    void bytes(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        out_.insert(out_.end(), b, b + n);
    }
    // A fixed text field of n bytes, NUL-padded; at most n - 1 characters are
    // copied so the field always keeps its NUL.
    void text(const std::string& s, size_t n) {
        size_t len = s.size() < n ? s.size() : (n ? n - 1 : 0);
        out_.insert(out_.end(), s.begin(), s.begin() + long(len));
        out_.insert(out_.end(), n - len, 0);
    }
    void zeros(size_t n) { out_.insert(out_.end(), n, 0); }
    size_t size() const { return out_.size(); }

  private:
    std::vector<uint8_t>& out_;
};

}  // namespace Zu

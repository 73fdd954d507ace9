#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace media {

// The picture memory of one pane: rows of 24-bit BGR or 32-bit BGRA pixels,
// top-down, `pitch` = width x bytes per pixel. It starts without memory at
// 0 x 0. Guarded by the owning pane's lock.
class PanePicture {
  public:
    explicit PanePicture(int bitsPerPixel = 24) : bitsPerPixel_(bitsPerPixel == 32 ? 32 : 24) {}

    // Makes the picture `width` x `height` (1..4096 each), zeroed. The memory
    // is kept when it is large enough already. False (picture unchanged) for
    // a size out of range or when the memory cannot be had.
    bool resize(int width, int height);
    // Zeroes the picture.
    void clear();
    // Frees the memory; the picture is 0 x 0 again.
    void release();

    uint8_t* data() { return bytes_.get(); }
    const uint8_t* data() const { return bytes_.get(); }
    // Bytes the memory holds (at least pitch x height).
    size_t capacity() const { return capacity_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int pitch() const { return pitch_; }
    int bitsPerPixel() const { return bitsPerPixel_; }

  private:
    std::unique_ptr<uint8_t[]> bytes_;
    size_t capacity_ = 0;
    int width_ = 0;
    int height_ = 0;
    int pitch_ = 0;
    int bitsPerPixel_;
};

}  // namespace media

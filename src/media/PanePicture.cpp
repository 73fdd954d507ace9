/*
 * Manages a pixel buffer that grows when a size needs more and otherwise stays until release, so a
 * smaller picture allocates nothing.
 */
#include "media/PanePicture.h"

#include <cstring>
#include <new>

namespace media {

namespace {
constexpr int kMaxSide = 4096;
}

bool PanePicture::resize(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
    const int pitch = width * (bitsPerPixel_ / 8);
    const size_t needed = size_t(pitch) * size_t(height);
    if (needed > capacity_) {
        // The old block is replaced only once this succeeds, so a failure leaves the picture
        // intact.
        std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[needed]);
        if (!bytes) return false;
        bytes_ = std::move(bytes);
        capacity_ = needed;
    }
    width_ = width;
    height_ = height;
    pitch_ = pitch;
    clear();
    return true;
}

void PanePicture::clear() {
    // Covers the whole block, even beyond pitch x height.
    if (bytes_) std::memset(bytes_.get(), 0, capacity_);
}

void PanePicture::release() {
    bytes_.reset();
    capacity_ = 0;
    width_ = height_ = pitch_ = 0;
}

}  // namespace media

#pragma once

#include <cstddef>
#include <cstdint>

// Decodes one complete JPEG stream into a picture of 24-bit BGR or 32-bit
// BGRA rows, `pitch` bytes apart, through libjpeg-turbo. Grey pictures come
// out with the grey value in all three colours. Not thread-safe: its owner
// calls it under the owner's lock.
class CJpegDecoder {
  public:
    CJpegDecoder() = default;
    ~CJpegDecoder();
    CJpegDecoder(const CJpegDecoder&) = delete;
    CJpegDecoder& operator=(const CJpegDecoder&) = delete;

    // Reads the size from the stream's header; false when it cannot be read.
    bool readSize(const uint8_t* stream, size_t length, int* width, int* height);

    // Decodes when the picture is exactly `width` x `height` and fits: rows of
    // `pitch` bytes (at least width x bitsPerPixel / 8), `capacity` bytes in
    // all. False (nothing written) for another size, a header that cannot be
    // read, a format other than 24 or 32 bits, or corrupt data. A scan that
    // merely ends early is a warning, not a failure: the rows it leaves out are
    // filled as libjpeg fills them.
    bool decode(const uint8_t* stream, size_t length, int width, int height, int bitsPerPixel,
                int pitch, uint8_t* picture, size_t capacity);

    // Size of the last picture decoded.
    int decodedWidth() const { return decodedWidth_; }
    int decodedHeight() const { return decodedHeight_; }

  private:
    void* handle_ = nullptr;  // tjhandle, made on first use
    int decodedWidth_ = 0;
    int decodedHeight_ = 0;
};

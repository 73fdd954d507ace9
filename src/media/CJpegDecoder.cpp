/*
 * Wraps a TurboJPEG decompressor whose handle is created on first use, reused for later pictures
 * and released with the object. Decoding checks the target buffer first, then the size in the
 * stream's header, and only then writes pixels. The remembered size changes only on success, so a
 * failed call leaves the previous one.
 */
#include "media/CJpegDecoder.h"

#include <climits>
#include <cstdio>

#include <turbojpeg.h>

CJpegDecoder::~CJpegDecoder() {
    if (handle_) tjDestroy(handle_);
}

bool CJpegDecoder::readSize(const uint8_t* stream, size_t length, int* width, int* height) {
    if (!handle_) handle_ = tjInitDecompress();
    // TurboJPEG takes the length as unsigned long, which is 32 bits on some platforms.
    if (!handle_ || !stream || length == 0 || length > ULONG_MAX) return false;
    int subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle_, stream, static_cast<unsigned long>(length), width, height,
                            &subsampling, &colorspace) != 0)
        return false;
    return *width > 0 && *height > 0;
}

bool CJpegDecoder::decode(const uint8_t* stream, size_t length, int width, int height,
                          int bitsPerPixel, int pitch, uint8_t* picture, size_t capacity) {
    int format = bitsPerPixel == 24 ? TJPF_BGR : bitsPerPixel == 32 ? TJPF_BGRA : -1;
    // The 64-bit products cannot overflow as int would. A 704 x 480 picture at 24 bits needs a
    // pitch of at least 2112, and so 1013760 bytes.
    if (format < 0 || !picture || width <= 0 || height <= 0 ||
        int64_t(pitch) < int64_t(width) * (bitsPerPixel / 8) ||
        uint64_t(pitch) * uint64_t(height) > capacity)
        return false;
    int w = 0, h = 0;
    if (!readSize(stream, length, &w, &h)) {
        printf("CJpegDecoder::decode header not readable: %s\n", tjGetErrorStr2(handle_));
        return false;
    }
    // tjDecompress2 can scale a picture down to fit the size it is given, so a different size is
    // turned away first.
    if (w != width || h != height) {
        printf("CJpegDecoder::decode picture %dx%d is not the expected %dx%d\n", w, h, width,
               height);
        return false;
    }
    int rc = tjDecompress2(handle_, stream, static_cast<unsigned long>(length), picture, width,
                           pitch, height, format, 0);
    if (rc != 0 && tjGetErrorCode(handle_) != TJERR_WARNING) {
        printf("CJpegDecoder::decode %s\n", tjGetErrorStr2(handle_));
        return false;
    }
    decodedWidth_ = w;
    decodedHeight_ = h;
    return true;
}

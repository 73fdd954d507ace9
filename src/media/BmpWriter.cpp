#include "media/BmpWriter.h"

#include "foundation/ByteIO.h"
#include "foundation/SafeFile.h"

namespace media {

namespace {

constexpr uint32_t kPixelOffset = 58;

}  // namespace

std::vector<uint8_t> encodeBmp(const uint8_t* pixels, int width, int height, int bitsPerPixel,
                               size_t stride) {
    std::vector<uint8_t> out;
    if (!pixels || width <= 0 || height <= 0 || (bitsPerPixel != 24 && bitsPerPixel != 32))
        return out;
    const uint64_t rowBytes = uint64_t(width) * uint64_t(bitsPerPixel / 8);
    // BMP readers expect each row padded to a multiple of 4 bytes. Every
    // picture size a recorder names (704 and 352 wide) needs no padding, so
    // those files are exactly the rows; other widths stay readable.
    const uint64_t fileRowBytes = (rowBytes + 3) / 4 * 4;
    const uint64_t imageSize = fileRowBytes * uint64_t(height);
    if (stride < rowBytes || imageSize + kPixelOffset > 0xFFFFFFFFull) return out;

    out.reserve(size_t(imageSize) + kPixelOffset);
    Zu::ByteWriter w(out);
    w.bytes("BM", 2);
    w.u32le(uint32_t(imageSize + kPixelOffset));
    w.u32le(0);
    w.u32le(kPixelOffset);
    // Bitmap information header: positive height, rows bottom-up.
    w.u32le(40);
    w.u32le(uint32_t(width));
    w.u32le(uint32_t(height));
    w.u16le(1);
    w.u16le(uint16_t(bitsPerPixel));
    w.u32le(0);  // no compression
    w.u32le(uint32_t(imageSize));
    w.zeros(16);
    w.zeros(4);
    for (int row = height - 1; row >= 0; --row) {
        w.bytes(pixels + size_t(row) * stride, size_t(rowBytes));
        w.zeros(size_t(fileRowBytes - rowBytes));
    }
    return out;
}

bool saveBmp(const std::string& path, const uint8_t* pixels, int width, int height,
             int bitsPerPixel, size_t stride, std::string* why) {
    if (path.empty()) return false;
    std::vector<uint8_t> bytes = encodeBmp(pixels, width, height, bitsPerPixel, stride);
    if (bytes.empty()) return false;
    const int error = Zu::SafeFile::writeAtomically(path, std::string(bytes.begin(), bytes.end()), 0644);
    if (error != 0 && why) *why = Zu::SafeFile::errorText(error);
    return error == 0;
}

}  // namespace media

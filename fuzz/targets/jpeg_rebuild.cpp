// Coding 4: the JPEG stream rebuilt from the 64-byte picture header and the
// scan data, and decoded as the frame path decodes it. The stream fits the
// given capacity or is refused; it starts with the rebuilt header and ends
// with an end-of-image marker.
#include <memory>

#include "FrameInput.h"
#include "media/CJpegDecoder.h"
#include "media/CJpegHeader.h"
#include "media/PayloadLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    // The capacity of the stream buffer: the frame path's, or a smaller one.
    uint32_t capacity = in.u32() % (media::kJpegStreamCapacity + 1);
    if (capacity & 1) capacity = media::kJpegStreamCapacity;
    fuzz::FrameInput f = fuzz::takeFrame(in, size);
    f.hdr.setSize(uint32_t(f.payload.size()));
    media::PayloadParts parts;
    if (!media::splitPayload(media::kCodingJpeg, f.hdr, f.payload.data(), f.payload.size(), &parts))
        return 0;
    std::unique_ptr<uint8_t[]> stream(new uint8_t[capacity ? capacity : 1]);
    long n = media::rebuildJpegStream(f.payload.data(), parts, stream.get(), capacity);
    if (n < 0) return 0;
    if (uint64_t(n) > capacity || size_t(n) < CJpegHeader::kSize + 2)
        fuzz::fail("stream length outside its buffer");
    if (stream[0] != 0xFF || stream[1] != 0xD8 || stream[n - 2] != 0xFF || stream[n - 1] != 0xD9)
        fuzz::fail("stream without its start or end marker");

    media::FrameSize fs = media::jpegPictureSize(f.payload.data());
    CJpegDecoder decoder;
    int width = 0, height = 0;
    if (!decoder.readSize(stream.get(), size_t(n), &width, &height)) return 0;
    if (width != fs.width || height != fs.height) fuzz::fail("rebuilt header names another size");
    // Small pictures only: the size is the input's, the memory is not.
    if (uint64_t(width) * uint64_t(height) > 720 * 576) return 0;
    const int pitch = width * 3;
    std::unique_ptr<uint8_t[]> picture(new uint8_t[size_t(pitch) * size_t(height)]);
    decoder.decode(stream.get(), size_t(n), width, height, 24, pitch, picture.get(),
                   size_t(pitch) * size_t(height));
    return 0;
}

// Splitting a frame's payload into video and sound by coding, and the coding-5
// parameter sets written in front of a key frame's slices: every part lies
// inside the payload's size, whatever the header and payload say.
#include <vector>

#include "FrameInput.h"
#include "media/PayloadLayout.h"

namespace {

void inside(const uint8_t* base, size_t size, const uint8_t* p, size_t n, const char* what) {
    if (!p) {
        if (n) fuzz::fail(what);
        return;
    }
    if (p < base || uint64_t(p - base) > size || n > size - size_t(p - base)) fuzz::fail(what);
    volatile uint8_t touch = n ? p[0] ^ p[n - 1] : 0;
    (void)touch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    fuzz::FrameInput f = fuzz::takeFrame(in, size);
    // Exactly the payload's bytes, so that a read past them is seen.
    std::vector<uint8_t>& payload = f.payload;
    uint8_t* p = payload.empty() ? nullptr : payload.data();
    media::PayloadParts parts;
    if (!media::splitPayload(f.coding, f.hdr, p, payload.size(), &parts)) return 0;
    if (f.hdr.size() > payload.size()) fuzz::fail("a payload shorter than its size was taken");
    inside(p, f.hdr.size(), parts.video, parts.videoLength, "video part outside the payload");
    inside(p, f.hdr.size(), parts.audio, parts.audioLength, "audio part outside the payload");
    if (f.coding == media::kCodingH264Slice) {
        const uint8_t* slice = nullptr;
        size_t sliceLength = 0;
        if (media::prepareSliceData(f.hdr, p, parts, &slice, &sliceLength))
            inside(p, f.hdr.size(), slice, sliceLength, "slice data outside the payload");
    }
    return 0;
}

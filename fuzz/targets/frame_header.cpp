// The 40-byte frame header and the 52-byte GOP header in both of its orders:
// any bytes read without fault, and what was read is written back to the same
// fields.
#include "FuzzSupport.h"
#include "media/CDataHdr.h"
#include "media/CGopHdr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CDataHdr frame;
    if (frame.parse(data, size)) {
        uint8_t out[CDataHdr::kSize];
        frame.serialize(out);
        CDataHdr back;
        if (!back.parse(out, sizeof out) || !(back == frame)) fuzz::fail("frame header round trip");
        frame.timeMs();
        frame.frameSize();
        frame.time();
    } else if (size >= CDataHdr::kSize) {
        fuzz::fail("a whole frame header was refused");
    }

    CGopHdr gop;
    if (gop.parse(data, size)) {
        uint8_t out[CGopHdr::kSize];
        gop.serialize(out);
        CGopHdr back;
        if (!back.parse(out, sizeof out) || !(back == gop)) fuzz::fail("GOP header round trip");
        gop.frameCount();
    }
    CGopHdr compact;
    if (compact.parseCompact(data, size)) {
        uint8_t out[CGopHdr::kSize];
        compact.serializeCompact(out);
        CGopHdr back;
        if (!back.parseCompact(out, sizeof out) || !(back == compact))
            fuzz::fail("compact GOP header round trip");
        // The two orders carry the same fields.
        compact.serialize(out);
        CGopHdr other;
        if (!other.parse(out, sizeof out) || !(other == compact))
            fuzz::fail("compact and buffer forms differ");
    }
    return 0;
}

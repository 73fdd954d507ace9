#pragma once

#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "media/CDataHdr.h"

namespace fuzz {

// One frame as the payload targets take it from an input: a coding selector,
// a flag byte, the 40-byte frame header and the payload. The selector's low
// three bits pick coding 0, 1, 2, 4, 5 or (6, 7) a 16-bit coding of the input;
// flag bit 0 makes the header's size the payload's length (else the header's
// own size stands, so short payloads are tried too).
struct FrameInput {
    uint16_t coding = 0;
    CDataHdr hdr;
    std::vector<uint8_t> payload;
};

inline FrameInput takeFrame(Input& in, size_t payloadLength) {
    static constexpr uint16_t kCodings[] = {0, 1, 2, 4, 5, 0, 0, 0};
    FrameInput f;
    uint8_t selector = in.u8();
    uint8_t flags = in.u8();
    f.coding = kCodings[selector & 7];
    if ((selector & 7) >= 5) f.coding = in.u16();
    uint8_t raw[CDataHdr::kSize] = {};
    for (auto& b : raw)
        b = in.u8();
    f.hdr.parse(raw, sizeof raw);
    size_t n = payloadLength < in.remaining() ? payloadLength : in.remaining();
    f.payload.assign(in.rest(), in.rest() + n);
    in.skip(n);
    if (flags & 1) f.hdr.setSize(uint32_t(f.payload.size()));
    return f;
}

}  // namespace fuzz

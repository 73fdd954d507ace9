// A compact GOP block of search data (type 48): refused, or taken with every
// frame inside the buffer; a frame added after it goes behind the last one.
#include "gop_block.inc"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto gop = CGop::fromCompactBlock(data, size);
    if (!gop) return 0;
    checkGop(*gop);
    CDataHdr extra;
    extra.setType(media::kFrameP);
    extra.setSize(4);
    const uint8_t payload[4] = {1, 2, 3, 4};
    if (gop->add(extra, payload, sizeof payload) == 0) checkGop(*gop);
    return 0;
}

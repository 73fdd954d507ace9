// A padded GOP block (512-byte header and slots): refused, or taken with
// every frame inside the buffer.
#include "gop_block.inc"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto gop = CGop::fromPaddedBlock(data, size);
    if (gop) checkGop(*gop);
    return 0;
}

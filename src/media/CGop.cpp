/*
 * Holds a group of frames in one buffer: the group's header, a fixed area of frame header slots,
 * then the payloads back to back. headerPos_ and dataPos_ mark where add writes the next slot and
 * payload. hdr_ is the working copy of the group's header, and storeHeader must follow each change
 * to it so that the buffer agrees. Whole blocks enter through fromCompactBlock, which copies them
 * as they are, or fromPaddedBlock, which repacks them frame by frame; both go through checkBlock
 * first.
 */
#include "media/CGop.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kMaxChannels = 16;

// Sum of the payload sizes named by the first `count` frame headers of a block,
// the headers `stride` bytes apart from `slots`. False when a payload starting
// at `payloadStart` would pass `length`.
bool payloadsFit(const uint8_t* slots, size_t stride, int count, uint64_t payloadStart,
                 uint64_t length, uint64_t* total) {
    uint64_t pos = payloadStart;
    for (int i = 0; i < count; ++i) {
        CDataHdr h;
        h.parse(slots + size_t(i) * stride, CDataHdr::kSize);
        // pos is tested first so that length - pos cannot wrap below zero. With 100 bytes left, a
        // size of 100 passes and 101 fails.
        if (pos > length || h.size() > length - pos) return false;
        pos += h.size();
    }
    *total = pos - payloadStart;
    return true;
}

}  // namespace

// A capacity too small for the header and slot area is raised to kPayloadOffset, so storeHeader
// and the slot reads stay inside the buffer. The memory starts zeroed, so an unused slot reads as
// a header of size 0.
CGop::CGop(size_t capacity)
    : buffer_(new uint8_t[capacity < kPayloadOffset ? kPayloadOffset : capacity]()),
      capacity_(capacity < kPayloadOffset ? kPayloadOffset : capacity) {
    storeHeader();
}

void CGop::storeHeader() {
    hdr_.serialize(buffer_.get());
}

// Reads a block's GOP header (in the form `compact` says) and checks that its
// frames can be taken: at most 30, a channel below 16, every payload inside
// the block. `payloads` gets the sum of their sizes.
bool CGop::checkBlock(const char* name, bool compact, const uint8_t* block, size_t length,
                      CGopHdr* h, uint64_t* payloads) {
    // In the padded form the group's header fills the first slot-sized piece, so the frame headers
    // begin one kPaddedSlotSize into the block.
    const size_t slots = compact ? kSlotsOffset : kPaddedSlotSize;
    const size_t stride = compact ? CDataHdr::kSize : kPaddedSlotSize;
    const size_t payloadStart = compact ? kPayloadOffset : kPaddedPayloadOffset;
    // The length must cover the whole slot area before payloadsFit reads headers from it.
    if (!block || length < payloadStart ||
        !(compact ? h->parseCompact(block, length) : h->parse(block, length))) {
        printf("CGop::%s short block length:%zu\n", name, length);
        return false;
    }
    // The frame count is limited before payloadsFit runs, because that count decides how many
    // slots it reads.
    if (h->frameCount() > kMaxFrames || h->ch() >= kMaxChannels ||
        !payloadsFit(block + slots, stride, h->frameCount(), payloadStart, length, payloads)) {
        printf("CGop::%s bad block ch:%d frames:%d length:%zu\n", name, h->ch(), h->frameCount(),
               length);
        return false;
    }
    return true;
}

// Takes a block that already has this class's layout, so one copy is enough. The result's capacity
// is the block's length: a later add succeeds only if the block had spare bytes after its last
// payload.
std::unique_ptr<CGop> CGop::fromCompactBlock(const uint8_t* block, size_t length) {
    CGopHdr h;
    uint64_t payloads = 0;
    if (!checkBlock("fromCompactBlock", true, block, length, &h, &payloads)) return nullptr;
    auto gop = std::make_unique<CGop>(length);
    std::memcpy(gop->buffer_.get(), block, length);
    gop->hdr_ = h;
    gop->storeHeader();
    // The write positions follow the frames taken over, so that a later add
    // appends instead of overwriting frame 0.
    gop->headerPos_ = kSlotsOffset + size_t(h.frameCount()) * CDataHdr::kSize;
    gop->dataPos_ = kPayloadOffset + payloads;
    return gop;
}

// Reads each frame from its padded slot and lets add place it in the compact layout. pos walks the
// source payloads, which lie back to back without their own offsets.
std::unique_ptr<CGop> CGop::fromPaddedBlock(const uint8_t* block, size_t length) {
    CGopHdr h;
    uint64_t payloads = 0;
    if (!checkBlock("fromPaddedBlock", false, block, length, &h, &payloads)) return nullptr;
    auto gop = std::make_unique<CGop>(length);
    size_t pos = kPaddedPayloadOffset;
    for (int i = 0; i < h.frameCount(); ++i) {
        CDataHdr f;
        f.parse(block + kPaddedSlotSize * size_t(i + 1), CDataHdr::kSize);
        // The checks above leave add nothing to refuse; should it refuse all
        // the same, the block's counts would claim a frame that is not there.
        if (gop->add(f, block + pos, length - pos) != 0) return nullptr;
        pos += f.size();
    }
    // Replaces the header that add built up with the block's own, so the times, counts and other
    // values it came with are kept.
    gop->hdr_ = h;
    gop->storeHeader();
    return gop;
}

// Changes nothing despite its name: it tells whether one more frame with this header would fit,
// both in payload bytes and in slots.
bool CGop::update(const CDataHdr& hdr) {
    if (hdr.size() > capacity_ - dataPos_) {
        printf("CGop::update gop buffer full ch:%d dataPos:%d addLen:%d\n", hdr.ch(), int(dataPos_),
               int(hdr.size()));
        return false;
    }
    // An audio frame takes a slot as well, so the slots are tested besides the video count.
    if (hdr_.videoCount() >= kMaxFrames || slotsUsed() >= kMaxFrames) {
        hdr.print();
        printf("CGop::update gop interval overflow videoCount:%d interval:%d\n", hdr_.videoCount(),
               kMaxFrames);
        print();
        return false;
    }
    return true;
}

// Appends one frame and folds its values into the group's header. Both refusals come before the
// first write, so a result of -1 leaves the group unchanged. A null payload is accepted for a
// frame of size 0.
int CGop::add(const CDataHdr& hdr, const uint8_t* payload, size_t payloadLength) {
    if (!update(hdr)) return -1;
    if (hdr.size() > payloadLength || (!payload && hdr.size() > 0)) {
        printf("CGop::add short payload ch:%d size:%d given:%zu\n", hdr.ch(), int(hdr.size()),
               payloadLength);
        return -1;
    }
    hdr.serialize(buffer_.get() + headerPos_);
    if (hdr.size() > 0) std::memcpy(buffer_.get() + dataPos_, payload, hdr.size());

    hdr_.setCh(hdr.ch());
    uint8_t i = hdr_.I(), p = hdr_.P(), b = hdr_.B(), a = hdr_.A();
    // The first matching flag decides, so a key frame that also carries audio is counted once, as
    // I.
    if (hdr.type() & media::kFrameKey)
        ++i;
    else if (hdr.type() & media::kFrameP)
        ++p;
    else if (hdr.type() & media::kFrameAudio)
        ++a;
    hdr_.setCounts(i, p, b, a);
    // Zero means not set yet: the first nonzero time stays as the start, while the end follows
    // every frame added.
    if (hdr_.start() == 0) hdr_.setStart(hdr.timeSeconds());
    hdr_.setEnd(hdr.timeSeconds());
    if (hdr_.startTs() == 0) hdr_.setStartTs(hdr.ts());
    hdr_.setEndTs(hdr.ts());
    hdr_.setSize(hdr_.size() + hdr.size());
    hdr_.setResolution(hdr.res());
    hdr_.setFramerate(hdr.ips());
    hdr_.setInterval(uint16_t(hdr_.videoCount()));
    storeHeader();

    headerPos_ += CDataHdr::kSize;
    dataPos_ += hdr.size();
    return 0;
}

// Accepts any slot index up to the fixed maximum, not just the frames in use; frame applies the
// tighter limit.
bool CGop::frameHeader(int i, CDataHdr* out) const {
    if (i < 0 || i >= kMaxFrames) return false;
    return out->parse(buffer_.get() + kSlotsOffset + size_t(i) * CDataHdr::kSize, CDataHdr::kSize);
}

// Payload positions are not stored but summed from the sizes before them: after frames of 100 and
// 50 bytes, frame 2 starts at kPayloadOffset + 150. Changing a stored size would therefore shift
// all later frames.
uint64_t CGop::frameOffset(int i) const {
    if (i < 0 || i >= kMaxFrames) return 0;
    uint64_t offset = kPayloadOffset;
    for (int k = 0; k < i; ++k) {
        CDataHdr h;
        frameHeader(k, &h);
        offset += h.size();
    }
    return offset;
}

bool CGop::frame(int i, CDataHdr* hdr, const uint8_t** payload) const {
    if (i < 0 || i >= frameCount() || !frameHeader(i, hdr)) return false;
    uint64_t offset = frameOffset(i);
    // The sizes come from the buffer's own slots, so the range is checked again before a pointer
    // is given out. That pointer refers to this object's buffer and lasts only as long as it does.
    if (offset > capacity_ || hdr->size() > capacity_ - offset) return false;
    *payload = buffer_.get() + offset;
    return true;
}

// The const overload does the checks, and its offset is then applied to the writable buffer.
bool CGop::frame(int i, CDataHdr* hdr, uint8_t** payload) {
    const uint8_t* p = nullptr;
    if (!static_cast<const CGop*>(this)->frame(i, hdr, &p)) return false;
    *payload = buffer_.get() + (p - buffer_.get());
    return true;
}

// Compares only the bytes in use. The gap between the last used slot and the payloads, the space
// after the last payload and the capacity may differ. The positions must match first, since they
// give the lengths for both comparisons.
bool CGop::operator==(const CGop& other) const {
    if (!(hdr_ == other.hdr_) || headerPos_ != other.headerPos_ || dataPos_ != other.dataPos_)
        return false;
    const uint8_t* a = buffer_.get();
    const uint8_t* b = other.buffer_.get();
    return std::memcmp(a, b, headerPos_) == 0 &&
           std::memcmp(a + kPayloadOffset, b + kPayloadOffset, dataPos_ - kPayloadOffset) == 0;
}

void CGop::print() const {
    printf("CGop::print -----------------------------------------\n");
    hdr_.print();
    printf("CGop::print count:%d used:%d\n", frameCount(), int(dataPos_));
    printf("------------------------------------------------------\n");
}

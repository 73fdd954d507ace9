/*
 * Converts a GOP header between its fields and two 52-byte little-endian layouts. Both layouts
 * share one 44-byte run of fields, handled by a single pair of helpers, and differ in where they
 * put the other four fields. That run starts at byte 4 in the buffer form and at byte 8 in the
 * compact form, so a change to it moves both. Its reader and writer must keep the same field
 * order.
 */
#include "media/CGopHdr.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "foundation/ByteIO.h"
#include "foundation/DateTime.h"

// Assigning a fresh object restores the member defaults, which is how the size returns to 1252 and
// not to 0.
void CGopHdr::clear() {
    *this = CGopHdr();
}

// The fields from `start` to `hasAudio`, in the same order in both forms.
void CGopHdr::readCommon(Zu::ByteReader& r) {
    start_ = r.u32le();
    end_ = r.u32le();
    startTs_ = r.u32le();
    endTs_ = r.u32le();
    i_ = r.u8();
    p_ = r.u8();
    b_ = r.u8();
    a_ = r.u8();
    size_ = r.u32le();
    diskNo_ = r.u32le();
    blkGrpNo_ = r.u32le();
    blkNo_ = r.u32le();
    offset_ = r.u32le();
    interval_ = r.u16le();
    completed_ = r.u8();
    hasAudio_ = r.u8();
}

void CGopHdr::writeCommon(Zu::ByteWriter& w) const {
    w.u32le(start_);
    w.u32le(end_);
    w.u32le(startTs_);
    w.u32le(endTs_);
    w.u8(i_);
    w.u8(p_);
    w.u8(b_);
    w.u8(a_);
    w.u32le(size_);
    w.u32le(diskNo_);
    w.u32le(blkGrpNo_);
    w.u32le(blkNo_);
    w.u32le(offset_);
    w.u16le(interval_);
    w.u8(completed_);
    w.u8(hasAudio_);
}

bool CGopHdr::parse(const uint8_t* data, size_t length) {
    if (length < 50) return false;
    // The reader is limited to 2 + 2 + 44 + 1 + 1 = 50 bytes, which leaves out the two zero bytes
    // that serialize appends.
    Zu::ByteReader r(data, 50);
    event_ = r.u16le();
    framerate_ = r.u16le();
    readCommon(r);
    ch_ = r.u8();
    resolution_ = r.u8();
    return r.ok();
}

bool CGopHdr::parseCompact(const uint8_t* data, size_t length) {
    if (length < kSize) return false;
    Zu::ByteReader r(data, kSize);
    ch_ = r.u8();
    resolution_ = r.u8();
    event_ = r.u16le();
    framerate_ = r.u16le();
    // Bytes 6 and 7 are padding; skipping them puts the common run at byte 8.
    r.skip(2);
    readCommon(r);
    return r.ok();
}

void CGopHdr::serialize(uint8_t out[kSize]) const {
    std::vector<uint8_t> bytes;
    bytes.reserve(kSize);
    Zu::ByteWriter w(bytes);
    w.u16le(event_);
    w.u16le(framerate_);
    writeCommon(w);
    w.u8(ch_);
    w.u8(resolution_);
    w.zeros(2);
    // The copy takes as many bytes as were written, so the field widths must add up to exactly 52,
    // or `out` is overrun or left partly unset.
    std::copy(bytes.begin(), bytes.end(), out);
}

void CGopHdr::serializeCompact(uint8_t out[kSize]) const {
    std::vector<uint8_t> bytes;
    bytes.reserve(kSize);
    Zu::ByteWriter w(bytes);
    w.u8(ch_);
    w.u8(resolution_);
    w.u16le(event_);
    w.u16le(framerate_);
    w.zeros(2);
    writeCommon(w);
    std::copy(bytes.begin(), bytes.end(), out);
}

void CGopHdr::print() const {
    printf("CGopHdr::print ch:%d --------------------------\n", ch_);
    printf("start: %s", Zu::DateTime(int32_t(start_), 0).toText(false).c_str());
    printf("end: %s", Zu::DateTime(int32_t(end_), 0).toText(false).c_str());
    // The accessors keep 16 bits, so a stored 0x12345 prints as 9029.
    printf("startTs:%ld endTs:%ld\n", long(startTs()), long(endTs()));
    printf("interval:%d\n", interval_);
    printf("completed:%d\n", completed_);
    printf("hasAudio:%d\n", hasAudio_);
    printf("resolution:%d event:0x%08X framerate:%d\n", resolution_, unsigned(event_), framerate_);
    printf("V:%d(I:%d P:%d B:%d) A:%d\n", videoCount(), i_, p_, b_, a_);
    printf("size:%d\n", int(size_));
    printf("diskNo:%ld blkGrpNo:%ld blkNo:%ld offset:%ld\n", long(diskNo_), long(blkGrpNo_),
           long(blkNo_), long(offset_));
    printf("------------------------------------------------\n");
}

/*
 * Converts the frame header between its fields and the 40-byte form, and prints it. parse and
 * serialize must keep the same field order and widths, since the layout exists only in their
 * sequence of calls.
 */
#include "media/CDataHdr.h"

#include <cstdio>

#include <algorithm>
#include <vector>

#include "foundation/ByteIO.h"

bool CDataHdr::parse(const uint8_t* data, size_t length) {
    // Tested before any field is assigned, so short input leaves the header as it was. Bytes
    // beyond the first 40 are ignored.
    if (length < kSize) return false;
    Zu::ByteReader r(data, kSize);
    ch_ = r.u8();
    type_ = r.u8();
    res_ = r.u8();
    ips_ = r.u8();
    event_ = r.u16le();
    frameIdx_ = r.u16le();
    size_ = r.u32le();
    offset_ = r.u32le();
    timeSeconds_ = r.u32le();
    timeMicroseconds_ = r.u32le();
    // Signed fields travel as their 32-bit pattern: -60 is stored as 0xFFFFFFC4 and comes back as
    // -60.
    tz_ = int32_t(r.u32le());
    ts_ = r.u32le();
    posOffset_ = int32_t(r.u32le());
    codec_ = r.u16le();
    return r.ok();
}

void CDataHdr::serialize(uint8_t out[kSize]) const {
    std::vector<uint8_t> bytes;
    bytes.reserve(kSize);
    Zu::ByteWriter w(bytes);
    w.u8(ch_);
    w.u8(type_);
    w.u8(res_);
    w.u8(ips_);
    w.u16le(event_);
    w.u16le(frameIdx_);
    w.u32le(size_);
    w.u32le(offset_);
    w.u32le(timeSeconds_);
    w.u32le(timeMicroseconds_);
    w.u32le(uint32_t(tz_));
    w.u32le(ts_);
    w.u32le(uint32_t(posOffset_));
    w.u16le(codec_);
    // The fields end at byte 38; these two bytes complete the 40 that the caller's array must
    // hold.
    w.zeros(2);
    std::copy(bytes.begin(), bytes.end(), out);
}

void CDataHdr::print() const {
    printf("CDataHdr::print ------------------------------\n");
    printf("ch:%d type:0x%02X res:%d ips:%d event:0x%04X frameIdx:%d size:%d offset:%ld\n", ch_,
           type_, res_, ips_, event_, frameIdx_, int(size_), long(offset_));
    printf("time: %s", time().toText(false).c_str());
    printf("tz:%ld posOffset:%ld\n", long(tz_), long(posOffset_));
    printf("ts:%ld\n", long(ts_));
    printf("codec:%d\n", codec_);
    printf("-----------------------------------------------\n");
}

/*
 * Builds three search replies as byte vectors. Each function reserves the full message size, then
 * appends a fixed header and the payload through a writer bound to the vector it returns, so the
 * order of the writes is the wire layout.
 */
#include "dvrsim/ArchiveMessages.h"

#include "foundation/ByteIO.h"

namespace dvrsim::msg {

Bytes calendarReply(uint16_t year, uint16_t month, const std::array<uint8_t, 31>& days) {
    Bytes out;
    out.reserve(38);
    Zu::ByteWriter w(out);
    w.u8(kCalendarReply);
    w.u8(0);
    w.u8(0);
    w.u16be(year);
    w.u16be(month);
    w.bytes(days.data(), days.size());
    return out;
}

Bytes minuteMapReply(uint8_t channel1Based, uint16_t year, uint16_t month, uint16_t day,
                     const std::vector<uint8_t>& records) {
    Bytes out;
    out.reserve(17290);
    Zu::ByteWriter w(out);
    w.u8(kMinuteMapReply);
    w.u8(0);
    w.u8(channel1Based);
    w.u8(0);
    w.u16be(year);
    w.u16be(month);
    w.u16be(day);
    // Longer input is cut and shorter input zero-filled, so the reply is 10 + 17280 = 17290 bytes
    // for any record count.
    const size_t n = records.size() < 17280 ? records.size() : 17280;
    w.bytes(records.data(), n);
    w.zeros(17280 - n);
    return out;
}

Bytes searchDataReply(uint8_t status, uint8_t channel, const std::vector<uint8_t>& block) {
    Bytes out;
    out.reserve(8 + block.size());
    Zu::ByteWriter w(out);
    w.u8(kSearchDataReply);
    w.u8(status);
    w.u8(channel);
    w.u8(0);
    // Counts the block alone, without the 8 header bytes.
    w.u32be(uint32_t(block.size()));
    w.bytes(block.data(), block.size());
    return out;
}

}  // namespace dvrsim::msg

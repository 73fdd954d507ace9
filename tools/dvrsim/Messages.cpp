/*
 * Builds the recorder's outgoing messages as byte vectors, field by field in wire order, and gives
 * the fixed sizes needed to cut both directions of the stream into messages. Requests are sized by
 * one table and replies by another; the login request is also parsed here. The functions keep no
 * state, so they can run on different threads as long as each has its own buffer. A layout change
 * in a builder must be matched in the reply size table.
 */
#include "dvrsim/Messages.h"

#include "foundation/ByteIO.h"

namespace dvrsim::msg {

// Sizes include the two header bytes, so 2 means a bare header. A configuration upload has 6: the
// header plus a 4-byte length, after which that many bytes follow. An unlisted type gives 0, and a
// caller must not take that as a message of no length, or it would make no progress through the
// stream.
RequestShape requestShape(uint8_t type) {
    switch (type) {
        case kLoginAck:
        case kConfigRequest:
        case kKeepAlive:
        case kKeepAliveReply:
        case kEventReportStart:
        case kAlarmOutRequest:
        case kAlarmInRequest:
        case kBackupEnd:
            return {2, false};
        case kLogin:
            return {kLoginSize, false};
        case kConfigUpload:
            return {6, true};
        case kLiveStart:
        case kLiveStop:
        case kLiveFrameAck:
        case kSearchStop:
        case kSearchSpeed:
            return {3, false};
        case kCalendar:
            return {7, false};
        case kMinuteMap:
            return {10, false};
        case kSearchStart:
            return {20, false};
        case kSearchData:
        case kAlarmOutSet:
            return {4, false};
        case kPtz:
        case kUpgradeStart:
            return {14, false};
        case kImageAdjust:
            return {6, false};
        case kBackupSearch:
            return {12, false};
        case kBackupData:
            return {11, false};
        default:
            return {0, false};
    }
}

// Only the fixed part counts, so for messages with a variable part the rest must be found from
// their length fields. Each size is the sum of what the builder writes: the server description is
// 2 + 20 + 4 + 2 + 2 + 1 + 1 + 2 + 10 = 44.
size_t replyFixedSize(uint8_t type) {
    switch (type) {
        case kServerInfo:
            return 44;
        case kLoginResult:
            return 28;
        case kConfig:
        case kServerText:
            return 6;
        case kConfigSaved:
        case kLiveStartResult:
        case kLiveStopResult:
        case kSearchStopReply:
        case kSearchSpeedReply:
        case kUpgradeResult:
            return 3;
        case kKeepAlive:
        case kKeepAliveReply:
        case kBackupClosed:
            return 2;
        case kLiveFrame:
            return 25;
        case kAudioData:
            return 19;
        case kCalendarReply:
            return 38;
        case kMinuteMapReply:
            return 17290;
        case kSearchStartReply:
            return 21;
        case kSearchDataReply:
        case kBackupList:
            return 8;
        case kPtzReply:
        case kAlarmOutSetReply:
            return 5;
        case kEventNotice:
            return 22;
        case kImageAdjustReply:
            return 6;
        case kAlarmOutState:
            return 4;
        case kAlarmInState:
        case kBackupFile:
            return 20;
        default:
            return 0;
    }
}

// The fields add up to 1 + 1 + 20 + 20 + 4 = 46 bytes. Short input is noticed once, at the end,
// through the reader's state. The fields of *out are assigned before that check, so they mean
// nothing when the result is false.
bool parseLogin(const uint8_t* data, size_t size, LoginRequest* out) {
    Zu::ByteReader r(data, size);
    const uint8_t type = r.u8();
    r.u8();
    out->user = r.text(kNameField);
    out->password = r.text(kNameField);
    out->loginId = r.u32be();
    return r.ok() && type == kLogin;
}

Bytes serverDescription(const ServerDescription& d) {
    Bytes out;
    out.reserve(64);
    Zu::ByteWriter w(out);
    w.u8(kServerInfo);
    w.u8(0);
    w.text(d.name, kNameField);
    w.u32be(d.model);
    w.u16be(d.protocolVersion);
    w.u16be(d.port);
    w.u8(d.videoStandard);
    w.u8(d.variant);
    w.u16be(d.value);
    w.text(d.firmware, kFirmwareField);
    return out;
}

// A refusal sends login id 0 whatever the caller passed, and an acceptance sends refusal 0, so the
// two outcomes cannot be mixed in one message.
Bytes loginResult(const std::string& user, bool accepted, uint8_t refusal, uint32_t loginId) {
    Bytes out;
    out.reserve(64);
    Zu::ByteWriter w(out);
    w.u8(kLoginResult);
    w.u8(0);
    w.text(user, kNameField);
    w.u8(accepted ? 1 : 0);
    w.u8(accepted ? 0 : refusal);
    w.u32be(accepted ? loginId : 0);
    return out;
}

// The length counts the document alone, not the 6 bytes before it: a 10-byte document makes a
// 16-byte message whose length field is 10.
Bytes configuration(const std::string& document) {
    Bytes out;
    out.reserve(6 + document.size());
    Zu::ByteWriter w(out);
    w.u8(kConfig);
    w.u8(0);
    w.u32be(uint32_t(document.size()));
    w.bytes(document.data(), document.size());
    return out;
}

Bytes headerOnly(uint8_t type, uint8_t status) {
    return Bytes{type, status};
}

Bytes oneByte(uint8_t type, uint8_t status, uint8_t value) {
    return Bytes{type, status, value};
}

// Appends without clearing, so a caller that reuses its buffer must empty it first, as LiveSession
// does. The second byte holds the frame rate code where other messages have their status.
void appendLiveFrame(Bytes& out, const LiveFrameHeader& h, const uint8_t* payload1, size_t size1,
                     const uint8_t* payload2, size_t size2) {
    Zu::ByteWriter w(out);
    w.u8(kLiveFrame);
    w.u8(h.frameRateCode);
    w.u8(h.channel);
    w.u8(h.typeBits);
    w.u8(h.resolutionCode);
    w.u16be(h.coding);
    w.u16be(h.eventBits);
    w.u32be(h.seconds);
    w.u32be(h.microseconds);
    w.u32be(h.timeZone);
    // One length covers both parts: 1000 picture bytes and a 164-byte tail give 1164. The header
    // does not say where the tail begins.
    w.u32be(uint32_t(size1 + size2));
    // An empty part is skipped, so its pointer may be null, as it is for a frame without sound.
    if (size1) w.bytes(payload1, size1);
    if (size2) w.bytes(payload2, size2);
}

// Both lengths stand in the fixed part, ahead of both bodies, so a reader knows the full size
// after 22 bytes: text of 5 bytes and an empty second part make 27.
Bytes eventNotice(uint16_t eventClass, uint16_t code, uint32_t time, uint32_t value,
                  const std::string& text, const Bytes& second) {
    Bytes out;
    out.reserve(64);
    Zu::ByteWriter w(out);
    w.u8(kEventNotice);
    w.u8(0);
    w.u16be(eventClass);
    w.u16be(code);
    w.u32be(time);
    w.u32be(value);
    w.u32be(uint32_t(text.size()));
    w.u32be(uint32_t(second.size()));
    w.bytes(text.data(), text.size());
    w.bytes(second.data(), second.size());
    return out;
}

Bytes alarmOutState(uint8_t index, uint8_t state) {
    return Bytes{kAlarmOutState, 0, index, state};
}

// Only type, index and state are set; the status byte and the last 16 bytes stay zero.
Bytes alarmInState(uint8_t index, uint8_t state) {
    Bytes out(20, 0);
    out[0] = kAlarmInState;
    out[2] = index;
    out[3] = state;
    return out;
}

Bytes alarmOutSetReply(uint8_t index, uint8_t state, uint8_t result) {
    return Bytes{kAlarmOutSetReply, 0, index, state, result};
}

Bytes audioData(uint8_t channel, uint32_t seconds, uint32_t microseconds, uint32_t sampleRate,
                const uint8_t* data, size_t size) {
    Bytes out;
    out.reserve(19 + size);
    Zu::ByteWriter w(out);
    w.u8(kAudioData);
    w.u8(0);
    w.u8(channel);
    w.u32be(seconds);
    w.u32be(microseconds);
    w.u32be(sampleRate);
    w.u32be(uint32_t(size));
    if (size) w.bytes(data, size);
    return out;
}

// The 31 zero bytes are written whatever the month, so the size stays 7 + 31 = 38 even for
// February.
Bytes calendarReply(uint16_t year, uint16_t month) {
    Bytes out;
    out.reserve(64);
    Zu::ByteWriter w(out);
    w.u8(kCalendarReply);
    w.u8(0);
    w.u8(0);
    w.u16be(year);
    w.u16be(month);
    w.zeros(31);
    return out;
}

// The 10 bytes of header, channel and date are followed by 17280 zero bytes. Reserving the exact
// total avoids repeated growth of this large message.
Bytes minuteMapReply(uint8_t channel1Based, uint16_t year, uint16_t month, uint16_t day) {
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
    w.zeros(17280);
    return out;
}

// position must point to six values, which fill bytes 4 to 15; the seventh 16-bit field is sent as
// 0. The noData mark is byte 19, the last but one.
Bytes searchStartReply(uint8_t status, const uint16_t position[6], bool noData) {
    Bytes out;
    out.reserve(64);
    Zu::ByteWriter w(out);
    w.u8(kSearchStartReply);
    w.u8(status);
    w.u8(0);
    w.u8(0);
    for (int i = 0; i < 6; ++i)
        w.u16be(position[i]);
    w.u16be(0);
    w.u8(0);
    w.u8(noData ? 1 : 0);
    w.u8(0);
    return out;
}

Bytes searchDataReply(uint8_t status, uint8_t channel) {
    Bytes out;
    out.reserve(64);
    Zu::ByteWriter w(out);
    w.u8(kSearchDataReply);
    w.u8(status);
    w.u8(channel);
    w.u8(0);
    w.u32be(0);
    return out;
}

Bytes ptzReply(uint8_t channel, uint8_t command, uint8_t result) {
    return Bytes{kPtzReply, 0, channel, command, result};
}

Bytes imageAdjustReply(uint8_t channel, uint8_t saturation, uint8_t contrast, uint8_t brightness) {
    return Bytes{kImageAdjustReply, 0, channel, saturation, contrast, brightness};
}

// The status goes in byte 3 and the header's own status byte stays 0. count is only announced
// here: a caller that passes more than 0 has to send the entries itself.
Bytes backupList(uint8_t status, uint32_t count) {
    Bytes out;
    out.reserve(64);
    Zu::ByteWriter w(out);
    w.u8(kBackupList);
    w.u8(0);
    w.u8(0);
    w.u8(status);
    w.u32be(count);
    return out;
}

// This is the header alone. The two lengths promise data that the caller must send next, or the
// reader will take the following message for file content.
Bytes backupFile(uint8_t status, uint32_t id1, uint32_t id2, uint32_t dataLength,
                 uint32_t indexLength) {
    Bytes out;
    out.reserve(64);
    Zu::ByteWriter w(out);
    w.u8(kBackupFile);
    w.u8(0);
    w.u8(0);
    w.u8(status);
    w.u32be(id1);
    w.u32be(id2);
    w.u32be(dataLength);
    w.u32be(indexLength);
    return out;
}

Bytes serverText(const std::string& text) {
    Bytes out;
    out.reserve(64);
    Zu::ByteWriter w(out);
    w.u8(kServerText);
    w.u8(0);
    w.u32be(uint32_t(text.size()));
    w.bytes(text.data(), text.size());
    return out;
}

// The high half of a byte comes first, so 0x1A gives "1a". With a limit of 64, 100 bytes give 128
// digits, and nothing in the text shows that it was cut.
std::string hexHead(const uint8_t* data, size_t size, size_t limit) {
    static const char kDigits[] = "0123456789abcdef";
    const size_t n = size < limit ? size : limit;
    std::string out;
    out.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 15];
    }
    return out;
}

}  // namespace dvrsim::msg

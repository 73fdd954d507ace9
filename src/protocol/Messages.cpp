/*
 * Turns the recorder's message bodies into plain structs and builds the messages made of a header
 * or a login. Each reader takes its fields from a bounded reader in wire order, so moving one read
 * shifts every field after it. Success is asked for once, after the last field; on false the
 * struct may be partly filled and must not be used. Nothing is kept between calls.
 */
#include "protocol/Messages.h"

#include "protocol/MessageTypes.h"

namespace protocol {

bool readServerInfo(Zu::ByteReader& r, ServerInfo& out) {
    out.name = r.text(20);
    out.modelCode = r.u32be();
    out.protocolVersion = r.u16be();
    out.port = r.u16be();
    out.videoStandard = r.u8();
    out.variant = r.u8();
    out.value = r.u16be();
    out.firmware = r.text(10);
    return r.ok();
}

bool readLoginResult(Zu::ByteReader& r, LoginResult& out) {
    out.text = r.text(20);
    out.accepted = r.u8() != 0;
    out.refusalCode = r.u8();
    out.loginId = r.u32be();
    return r.ok();
}

bool readMonthData(Zu::ByteReader& r, MonthData& out) {
    out.value = r.u8();
    out.year = r.u16be();
    out.month = r.u16be();
    r.bytes(out.days.data(), out.days.size());
    return r.ok();
}

bool readRecordMap(Zu::ByteReader& r, RecordMap& out) {
    out.channel = r.u8();
    out.value = r.u8();
    out.year = r.u16be();
    out.month = r.u16be();
    out.day = r.u16be();
    // The 8 bytes read so far and the 17280 of the map make up kRecordMapBody, 17288. The skip
    // then checks that the whole map is present, so `map` may be used only when the result is
    // true.
    out.map = r.current();
    return r.skip(kRecordMapBytes);
}

bool readSearchStartResult(Zu::ByteReader& r, SearchStartResult& out) {
    out.channel = r.u8();
    out.value = r.u8();
    // Counted from the message header, the seven 16-bit fields fill bytes 4 to 17, which puts the
    // next three reads at bytes 18, 19 and 20.
    for (auto& f : out.fields)
        f = r.u16be();
    out.value18 = r.u8();
    out.noData = r.u8();
    out.value20 = r.u8();
    return r.ok();
}

bool readEventNoticeFixed(Zu::ByteReader& r, EventNoticeFixed& out) {
    out.eventClass = r.u16be();
    out.code = r.u16be();
    out.time = r.u32be();
    out.value = r.u32be();
    out.textLength = r.u32be();
    out.extraLength = r.u32be();
    return r.ok();
}

EventNotice eventNoticeFrom(uint8_t status, const EventNoticeFixed& fixed) {
    EventNotice notice;
    notice.status = status;
    notice.eventClass = fixed.eventClass;
    notice.code = fixed.code;
    notice.time = fixed.time;
    notice.value = fixed.value;
    return notice;
}

bool readAlarmInState(Zu::ByteReader& r, AlarmInState& out) {
    out.index = r.u8();
    out.active = r.u8() != 0;
    r.bytes(out.extra.data(), out.extra.size());
    return r.ok();
}

bool readAlarmOutState(Zu::ByteReader& r, AlarmOutState& out) {
    out.index = r.u8();
    out.on = r.u8() != 0;
    return r.ok();
}

bool readLiveFrameHeader(Zu::ByteReader& r, CDataHdr& out, uint32_t& payloadLength) {
    // Starts from a fresh header, so fields that the wire does not carry keep no value of an
    // earlier frame.
    out = CDataHdr();
    out.setCh(r.u8());
    out.setType(r.u8());
    out.setRes(r.u8());
    out.setCodec(r.u16be());
    out.setEvent(r.u16be());
    uint32_t seconds = r.u32be();
    uint32_t micros = r.u32be();
    out.setTime(seconds, micros);
    out.setTz(int32_t(r.u32be()));
    payloadLength = r.u32be();
    out.setSize(payloadLength);
    return r.ok();
}

bool buildLoginRequest(const std::string& userName, const std::string& password, uint32_t loginId,
                       std::vector<uint8_t>& out) {
    auto fits = [](const std::string& s) {
        return s.size() <= kLoginTextMax && s.find('\0') == std::string::npos;
    };
    // A text of 19 characters passes and leaves one NUL in its 20-byte field; one of 20 is
    // refused. An inner NUL is refused too, because a padded field would end there.
    if (!fits(userName) || !fits(password)) return false;
    std::vector<uint8_t> msg;
    msg.reserve(kLoginRequestSize);
    Zu::ByteWriter w(msg);
    w.u8(type::kLogin);
    w.u8(0);
    w.text(userName, kLoginFieldSize);
    w.text(password, kLoginFieldSize);
    w.u32be(loginId);
    out = std::move(msg);
    return true;
}

std::vector<uint8_t> headerMessage(uint8_t type, uint8_t status) {
    return {type, status};
}

}  // namespace protocol

#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ByteIO.h"
#include "media/CDataHdr.h"

// The records the recorder sends, read field by field from the wire, and the
// builder of the login request. Every reader takes a bounded reader over the
// bytes after the 2-byte header and reports a short message through its
// result; fixed text fields are copied bounded.
namespace protocol {

struct MessageHeader {
    uint8_t type = 0;
    uint8_t status = 0;
};

// Type 2, also the discovery answer.
struct ServerInfo {
    uint8_t status = 0;
    std::string name;  // char[20]
    uint32_t modelCode = 0;
    uint16_t protocolVersion = 0;  // must be 1
    uint16_t port = 0;
    uint8_t videoStandard = 0;  // 0 NTSC, 1 PAL
    uint8_t variant = 0;
    uint16_t value = 0;    // kept in the server entry
    std::string firmware;  // char[10]
};

// Type 4 on every connection.
struct LoginResult {
    uint8_t status = 0;
    std::string text;  // char[20]
    bool accepted = false;
    uint8_t refusalCode = 0;  // 1 invalid password, 2 invalid ID, 4 search mode, 5 backup mode
    uint32_t loginId = 0;
};

// Type 42.
struct MonthData {
    uint8_t status = 0;
    uint8_t value = 0;
    uint16_t year = 0;
    uint16_t month = 0;
    std::array<uint8_t, 31> days{};  // not 0: recordings exist that day
};

// Type 44. `map` points at the day's 17 280-byte minute map; valid only during
// the hook that receives it.
struct RecordMap {
    uint8_t channel = 0;  // 1-based
    uint8_t value = 0;
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    const uint8_t* map = nullptr;
};

// Type 46.
struct SearchStartResult {
    uint8_t status = 0;  // 0 accepted, 1 too many search connections, 2 invalid parameter
    uint8_t channel = 0;
    uint8_t value = 0;
    std::array<uint16_t, 7> fields{};
    uint8_t value18 = 0;
    uint8_t noData = 0;  // not 0: nothing recorded
    uint8_t value20 = 0;
};

// Type 82 on the command and the event connection.
struct EventNotice {
    uint8_t status = 0;
    uint16_t eventClass = 0;  // 0 a camera event, anything else a log entry
    uint16_t code = 0;
    uint32_t time = 0;           // seconds since 1970
    uint32_t value = 0;          // carried by the event list
    std::string text;            // the first part, cut at its first NUL
    std::vector<uint8_t> extra;  // the second part
};

// Types 120 and 124.
struct AlarmOutState {
    uint8_t index = 0;  // 0 to 3
    bool on = false;
};
struct AlarmInState {
    uint8_t index = 0;  // 0 to 15
    bool active = false;
    std::array<uint8_t, 16> extra{};
};

// Type 108.
struct Message108 {
    uint32_t time = 0;
    uint32_t value1 = 0;
    uint32_t value2 = 0;
};

// The fixed part of an event notice as it arrives, before its two texts.
struct EventNoticeFixed {
    uint16_t eventClass = 0;
    uint16_t code = 0;
    uint32_t time = 0;
    uint32_t value = 0;
    uint32_t textLength = 0;   // N1
    uint32_t extraLength = 0;  // N2
};

// Readers over the bytes after the header; false when the bytes are short.
bool readServerInfo(Zu::ByteReader& r, ServerInfo& out);
bool readLoginResult(Zu::ByteReader& r, LoginResult& out);
bool readMonthData(Zu::ByteReader& r, MonthData& out);
// The minute map stays in the reader's bytes; `out.map` points at it.
bool readRecordMap(Zu::ByteReader& r, RecordMap& out);
bool readSearchStartResult(Zu::ByteReader& r, SearchStartResult& out);
bool readEventNoticeFixed(Zu::ByteReader& r, EventNoticeFixed& out);
bool readAlarmInState(Zu::ByteReader& r, AlarmInState& out);
bool readAlarmOutState(Zu::ByteReader& r, AlarmOutState& out);

// A notice with the status byte and the fixed fields; its two parts still empty.
EventNotice eventNoticeFrom(uint8_t status, const EventNoticeFixed& fixed);

// The 23 bytes after the header of a live frame (type 26) as a frame header
// (channel, frame type, resolution, codec, event bits, capture time, time-zone
// value, size; frameIdx, offset, ts and posOffset 0) and its payload length.
// The frame-rate code travels in the status byte: the live connection sets it
// with `setIps`, the command connection leaves it 0.
bool readLiveFrameHeader(Zu::ByteReader& r, CDataHdr& out, uint32_t& payloadLength);

// The 46-byte login request. False (and `out` untouched) when the user name or
// the password has more than 19 characters or holds a NUL: it would not fit its
// 20-byte field.
bool buildLoginRequest(const std::string& userName, const std::string& password, uint32_t loginId,
                       std::vector<uint8_t>& out);
// A 2-byte message.
std::vector<uint8_t> headerMessage(uint8_t type, uint8_t status = 0);

}  // namespace protocol

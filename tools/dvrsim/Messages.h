#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The recorder's message framing: every message starts with a type byte and a
// status byte; the rest is a fixed part (implied by the type) and, for some
// types, a variable part whose length is a 32-bit field of the fixed part.
// Multi-byte fields are big-endian and packed.
namespace dvrsim::msg {

using Bytes = std::vector<uint8_t>;

// Message types of both directions.
enum : uint8_t {
    kLoginAck = 1,
    kServerInfo = 2,
    kLogin = 3,
    kLoginResult = 4,
    kConfigRequest = 5,
    kConfig = 6,
    kConfigUpload = 7,
    kConfigSaved = 8,
    kKeepAlive = 9,
    kKeepAliveReply = 10,
    kLiveStart = 21,
    kLiveStartResult = 22,
    kLiveStop = 23,
    kLiveStopResult = 24,
    kLiveFrameAck = 25,
    kLiveFrame = 26,
    kAudioData = 28,
    kCalendar = 41,
    kCalendarReply = 42,
    kMinuteMap = 43,
    kMinuteMapReply = 44,
    kSearchStart = 45,
    kSearchStartReply = 46,
    kSearchData = 47,
    kSearchDataReply = 48,
    kSearchStop = 49,
    kSearchStopReply = 50,
    kSearchSpeed = 51,
    kSearchSpeedReply = 52,
    kPtz = 61,
    kPtzReply = 62,
    kEventReportStart = 81,
    kEventNotice = 82,
    kImageAdjust = 101,
    kImageAdjustReply = 102,
    kUpgradeStart = 103,
    kUpgradeResult = 104,
    kAlarmOutRequest = 119,
    kAlarmOutState = 120,
    kAlarmOutSet = 121,
    kAlarmOutSetReply = 122,
    kAlarmInRequest = 123,
    kAlarmInState = 124,
    kBackupSearch = 139,
    kBackupList = 140,
    kBackupData = 141,
    kBackupFile = 142,
    kBackupEnd = 143,
    kBackupClosed = 144,
    kServerText = 202,
};

constexpr size_t kLoginSize = 46;
constexpr size_t kNameField = 20;      // user name, password and server name fields
constexpr size_t kFirmwareField = 10;  // firmware version text of the server description

// What the client may send on the command connection: the whole size of the
// fixed part (header included), and whether a 32-bit length at offset 2 is
// followed by that many bytes. fixedSize 0: the type is not a request.
struct RequestShape {
    size_t fixedSize = 0;
    bool hasLength = false;
};
RequestShape requestShape(uint8_t type);

// The fixed size (header included) of a message the recorder sends; 0 for a
// type it never sends.
size_t replyFixedSize(uint8_t type);

struct LoginRequest {
    std::string user;      // up to the first NUL of its 20 bytes
    std::string password;  // the same
    uint32_t loginId = 0;
};
// Reads a 46-byte login request. False when it is short or not type 3.
bool parseLogin(const uint8_t* data, size_t size, LoginRequest* out);

struct ServerDescription {
    std::string name;
    uint32_t model = 6;
    uint16_t protocolVersion = 1;
    uint16_t port = 5000;
    uint8_t videoStandard = 0;  // 0 NTSC, 1 PAL
    uint8_t variant = 0;
    uint16_t value = 0;
    std::string firmware;
};
Bytes serverDescription(const ServerDescription& d);  // type 2, 44 bytes

// Type 4, 28 bytes. refusal is 0 when accepted.
Bytes loginResult(const std::string& user, bool accepted, uint8_t refusal, uint32_t loginId);

Bytes configuration(const std::string& document);  // type 6
Bytes headerOnly(uint8_t type, uint8_t status = 0);
Bytes oneByte(uint8_t type, uint8_t status, uint8_t value);  // types 8, 22, 24, 50, 52, 104

struct LiveFrameHeader {
    uint8_t frameRateCode = 0;
    uint8_t channel = 0;  // 0-based
    uint8_t typeBits = 0;
    uint8_t resolutionCode = 0;
    uint16_t coding = 0;
    uint16_t eventBits = 0;
    uint32_t seconds = 0;
    uint32_t microseconds = 0;
    uint32_t timeZone = 0;
};
// Type 26: the 25-byte frame header, then payload1 and payload2 (the second
// part is the audio tail, or empty).
void appendLiveFrame(Bytes& out, const LiveFrameHeader& h, const uint8_t* payload1, size_t size1,
                     const uint8_t* payload2, size_t size2);

// Type 82: class, code, time, value, then the text and a second part.
Bytes eventNotice(uint16_t eventClass, uint16_t code, uint32_t time, uint32_t value,
                  const std::string& text, const Bytes& second = {});
Bytes alarmOutState(uint8_t index, uint8_t state);                     // type 120
Bytes alarmInState(uint8_t index, uint8_t state);                      // type 124
Bytes alarmOutSetReply(uint8_t index, uint8_t state, uint8_t result);  // type 122

// Type 28 on the audio connection.
Bytes audioData(uint8_t channel, uint32_t seconds, uint32_t microseconds, uint32_t sampleRate,
                const uint8_t* data, size_t size);

Bytes calendarReply(uint16_t year, uint16_t month);  // type 42: no day has recordings
Bytes minuteMapReply(uint8_t channel1Based, uint16_t year, uint16_t month, uint16_t day);  // 44
// Type 46; the seven 16-bit fields carry the asked position, noData marks an
// empty archive.
Bytes searchStartReply(uint8_t status, const uint16_t position[6], bool noData);
Bytes searchDataReply(uint8_t status, uint8_t channel);            // type 48 with no block
Bytes ptzReply(uint8_t channel, uint8_t command, uint8_t result);  // type 62
Bytes imageAdjustReply(uint8_t channel, uint8_t saturation, uint8_t contrast,
                       uint8_t brightness);        // type 102
Bytes backupList(uint8_t status, uint32_t count);  // type 140 without entries
Bytes backupFile(uint8_t status, uint32_t id1, uint32_t id2, uint32_t dataLength,
                 uint32_t indexLength);     // type 142 header
Bytes serverText(const std::string& text);  // type 202

// Hex text of the first `limit` bytes.
std::string hexHead(const uint8_t* data, size_t size, size_t limit = 64);

}  // namespace dvrsim::msg

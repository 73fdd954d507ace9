#pragma once

#include <cstddef>
#include <cstdint>

// Message types, sizes and receive capacities of the recorders' protocol.
// Every message starts with a 2-byte header (type, status); all 16- and 32-bit
// fields are big-endian and packed.
namespace protocol {

namespace type {
// Client to recorder.
constexpr uint8_t kLoginAck = 1;
constexpr uint8_t kDiscoveryRequest = 1;  // on UDP port 5100
constexpr uint8_t kLogin = 3;
constexpr uint8_t kConfigRequest = 5;
constexpr uint8_t kConfigUpload = 7;
constexpr uint8_t kKeepAlive = 9;
constexpr uint8_t kLiveStart = 21;
constexpr uint8_t kLiveStop = 23;
constexpr uint8_t kLiveFrameAck = 25;
constexpr uint8_t kCalendarRequest = 41;
constexpr uint8_t kRecordMapRequest = 43;
constexpr uint8_t kSearchStart = 45;
constexpr uint8_t kSearchDataRequest = 47;
constexpr uint8_t kSearchStop = 49;
constexpr uint8_t kSearchSpeed = 51;
constexpr uint8_t kPtz = 61;
constexpr uint8_t kEventReportStart = 81;
constexpr uint8_t kImageAdjust = 101;
constexpr uint8_t kUpgradeStart = 103;
constexpr uint8_t kAlarmOutStateRequest = 119;
constexpr uint8_t kAlarmOutSet = 121;
constexpr uint8_t kAlarmInStateRequest = 123;
constexpr uint8_t kBackupSearch = 139;
constexpr uint8_t kBackupData = 141;
constexpr uint8_t kBackupEnd = 143;

// Recorder to client.
constexpr uint8_t kServerInfo = 2;
constexpr uint8_t kLoginResult = 4;
constexpr uint8_t kConfiguration = 6;
constexpr uint8_t kConfigSaved = 8;
constexpr uint8_t kKeepAliveReply = 10;
constexpr uint8_t kLiveStartResult = 22;
constexpr uint8_t kLiveStopResult = 24;
constexpr uint8_t kLiveFrame = 26;
constexpr uint8_t kAudioData = 28;
constexpr uint8_t kMonthData = 42;
constexpr uint8_t kRecordMap = 44;
constexpr uint8_t kSearchStartResult = 46;
constexpr uint8_t kSearchData = 48;
constexpr uint8_t kSearchStopResult = 50;
constexpr uint8_t kSearchSpeedResult = 52;
constexpr uint8_t kPtzResult = 62;
constexpr uint8_t kEventNotice = 82;
constexpr uint8_t kMessage92 = 92;
constexpr uint8_t kMessage102 = 102;
constexpr uint8_t kUpgradeResult = 104;
constexpr uint8_t kMessage106 = 106;
constexpr uint8_t kMessage108 = 108;
constexpr uint8_t kMessage110 = 110;
constexpr uint8_t kAlarmOutState = 120;
constexpr uint8_t kAlarmOutSetResult = 122;
constexpr uint8_t kAlarmInState = 124;
constexpr uint8_t kBackupClosed = 144;
constexpr uint8_t kServerText = 202;
}  // namespace type

constexpr size_t kHeaderSize = 2;
constexpr size_t kLoginRequestSize = 46;
constexpr size_t kLoginFieldSize = 20;  // user name and password, NUL-padded
constexpr size_t kLoginTextMax = 19;    // characters that fit a login field with its NUL

// Bytes after the header of the fixed parts that the client reads.
constexpr size_t kServerInfoBody = 42;
constexpr size_t kLoginResultBody = 26;
constexpr size_t kLengthBody = 4;  // types 6, 106, 202: a 32-bit length
constexpr size_t kLiveFrameBody = 23;
constexpr size_t kAudioDataBody = 17;
constexpr size_t kMonthDataBody = 36;
constexpr size_t kRecordMapBody = 17288;
constexpr size_t kRecordMapBytes = 17280;  // 1440 minutes of 12 bytes
constexpr size_t kSearchStartResultBody = 19;
constexpr size_t kSearchDataBody = 6;
constexpr size_t kEventNoticeBody = 20;
constexpr size_t kAlarmInStateBody = 18;
constexpr size_t kAlarmOutStateBody = 2;

// Discovery: a 2-byte request to UDP port 5100, answered with the 44-byte
// server description.
constexpr int kDiscoveryPort = 5100;
constexpr size_t kDiscoveryAnswerSize = kHeaderSize + kServerInfoBody;

// Receive capacities of the variable parts. A declared length beyond its
// capacity ends the connection.
constexpr uint64_t kConfigurationCapacity = 102410;
constexpr uint64_t kLiveFrameCapacity = 414720;  // one 720 x 576 picture
constexpr uint64_t kAudioDataCapacity = 102400;
constexpr uint64_t kSearchDataCapacity = 1048576;  // the command connection's payload buffer
constexpr uint64_t kEventNoticeCapacity = 512000;  // text and second part together
constexpr uint64_t kMessage106Capacity = 414720;
constexpr uint64_t kServerTextCapacity = 1029;  // plus the terminating NUL

// The highest channel byte (1-based) the recorder may name in types 44, 46, 48, 50.
constexpr uint8_t kMaxChannelByte = 16;
constexpr int kMaxChannels = 16;

// Ports of the secondary connections, relative to the command port.
constexpr int kLivePortOffset = 1;
constexpr int kAudioPortOffset = 2;
constexpr int kEventPortOffset = 3;
constexpr int kBackupPortOffset = 4;
constexpr int kDefaultPort = 5000;

}  // namespace protocol

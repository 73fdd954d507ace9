// The command connection's request operations. Each builds one message and
// writes it whole under the send lock; any thread may call them.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "foundation/ByteIO.h"
#include "protocol/MessageTypes.h"
#include "protocol/SocketClient.h"

namespace type = protocol::type;

namespace {

// A message of a type and status byte followed by the bytes `fill` writes.
template <class Fill>
std::vector<uint8_t> message(uint8_t messageType, uint8_t status, Fill fill) {
    std::vector<uint8_t> out;
    out.reserve(64);  // every request but the upload is small; also keeps GCC 12's
                      // bounds analysis from seeing an empty vector grow
    Zu::ByteWriter w(out);
    w.u8(messageType);
    w.u8(status);
    // Runs here, before the return, so the callers' lambdas may capture their arguments by
    // reference.
    fill(w);
    return out;
}

}  // namespace

bool SocketClient::sendConfigurationRequest() {
    return sendHeaderOnly(type::kConfigRequest);
}

bool SocketClient::sendConfiguration(const std::string& document) {
    // The length field below is 32 bits wide. A longer document would be announced with a cut-off
    // length, so it is refused before anything is sent.
    if (document.size() > UINT32_MAX) return false;
    auto msg = message(type::kConfigUpload, 0, [&](Zu::ByteWriter& w) {
        // The length goes first, high byte first, then the bytes without a terminator: a 5-byte
        // document gives 00 00 00 05 and its five bytes, 11 bytes in all with the type and status.
        w.u32be(uint32_t(document.size()));
        w.bytes(document.data(), document.size());
    });
    // Begun before the send, so it is already in place when an answer can arrive. A failed send
    // hands `previous` back; after a successful one the long request stays open on return.
    LongRequest previous = beginLongRequest(limits_.uploadMs);
    if (sendRequest(msg)) return true;
    endLongRequest(previous);
    return false;
}

bool SocketClient::sendConfiguration(const DVR::Config& configuration) {
    std::string text;
    int saved = configuration.saveText(&text);
    // Any other result means `text` may be incomplete, so nothing is sent and the code is printed.
    if (saved != DVR::Config::kSaved) {
        printf("SocketClient::sendConfiguration the document cannot be written (%d)\n", saved);
        return false;
    }
    // The size check and the long request are in the other overload, so false can also come from
    // there.
    return sendConfiguration(text);
}

bool SocketClient::sendImageAdjust(uint8_t channel, uint8_t saturation, uint8_t contrast,
                                   uint8_t brightness) {
    return sendRequest(message(type::kImageAdjust, 0, [&](Zu::ByteWriter& w) {
        w.u8(channel);
        w.u8(saturation);
        w.u8(contrast);
        w.u8(brightness);
    }));
}

bool SocketClient::sendUpgradeStart(uint32_t size1, uint32_t size2, uint32_t size3) {
    // Holds the guard for this one message. A caller that must keep other requests out for longer
    // makes its own guard and uses the overload that takes it.
    SendGuard guard(*this);
    return sendUpgradeStart(guard, size1, size2, size3);
}

bool SocketClient::sendUpgradeStart(SendGuard& guard, uint32_t size1, uint32_t size2,
                                    uint32_t size3) {
    auto msg = message(type::kUpgradeStart, 0, [&](Zu::ByteWriter& w) {
        w.u32be(size1);
        w.u32be(size2);
        w.u32be(size3);
    });
    // As with the configuration upload, begun before the send and ended here only when the send
    // fails. The message goes through the caller's guard, which the caller still holds after the
    // return.
    LongRequest previous = beginLongRequest(-1);
    if (guard.send(msg)) return true;
    endLongRequest(previous);
    return false;
}

bool SocketClient::sendLiveStart(uint8_t channel) {
    return sendLiveRequest(type::kLiveStart, channel, true);
}

bool SocketClient::sendLiveStop(uint8_t channel) {
    return sendLiveRequest(type::kLiveStop, channel, false);
}

bool SocketClient::sendLiveRequest(uint8_t messageType, uint8_t channel, bool requested) {
    if (!sendRequest(message(messageType, 0, [&](Zu::ByteWriter& w) { w.u8(channel); })))
        return false;
    // Reached only after a successful send, so a failed one leaves the flags as they were. Channel
    // numbers start at 1 and 0 stands for all of them: channel 3 changes index 2, channel 0
    // changes every index.
    for (int c = 1; c <= protocol::kMaxChannels; ++c)
        if (channel == 0 || channel == c) liveRequested_[size_t(c - 1)] = requested;
    return true;
}

bool SocketClient::sendLiveFrameAck(uint8_t channel) {
    return sendRequest(message(type::kLiveFrameAck, 0, [&](Zu::ByteWriter& w) { w.u8(channel); }));
}

bool SocketClient::sendCalendarRequest(uint16_t year, uint16_t month) {
    return sendRequest(message(type::kCalendarRequest, 0, [&](Zu::ByteWriter& w) {
        w.u8(0);
        // The numbers go high byte first: the year 2024 is sent as 07 E8.
        w.u16be(year);
        w.u16be(month);
    }));
}

bool SocketClient::sendRecordMapRequest(uint16_t year, uint16_t month, uint16_t day) {
    auto msg = message(type::kRecordMapRequest, 0, [&](Zu::ByteWriter& w) {
        w.u8(0);
        w.u8(0);
        w.u16be(year);
        w.u16be(month);
        w.u16be(day);
    });
    LongRequest previous = beginLongRequest(limits_.recordMapMs);
    if (sendRequest(msg)) return true;
    endLongRequest(previous);
    return false;
}

bool SocketClient::sendSearchStart(uint8_t kind, const Zu::DateTime& position, bool backward) {
    const bool utc = false;  // the recorder takes the PC's local time
    auto msg = message(type::kSearchStart, 0, [&](Zu::ByteWriter& w) {
        w.u8(0);
        w.u8(kind);
        w.u16be(0);
        w.u16be(uint16_t(position.year(utc)));
        w.u16be(uint16_t(position.month(utc)));
        w.u16be(uint16_t(position.day(utc)));
        w.u16be(uint16_t(position.hour(utc)));
        w.u16be(uint16_t(position.minute(utc)));
        w.u16be(uint16_t(position.second(utc)));
        w.u8(backward ? 1 : 0);
        w.u8(0);
    });
    searchAccepted_ = false;
    searchGate_.reset();
    return sendRequest(msg);
}

bool SocketClient::sendSearchDataRequest(uint8_t direction, uint8_t channel) {
    if (!searchAccepted_) return false;
    const int answers = channel != 0 ? 1 : channelCount_.load();
    // Beyond the requests with the recorder it waits for an answer.
    if (!searchGate_.admit({direction, channel, answers}, steadyMs())) return true;
    return writeSearchDataRequest(direction, channel);
}

// Any thread: one admitted search data request onto the wire.
bool SocketClient::writeSearchDataRequest(uint8_t direction, uint8_t channel) {
    auto msg = message(type::kSearchDataRequest, 0, [&](Zu::ByteWriter& w) {
        w.u8(channel);
        w.u8(direction);
    });
    if (!sendRequest(msg)) {
        searchGate_.sendFailed();
        return false;
    }
    dataRequested_ += channel != 0 ? 1 : channelCount_.load();
    return true;
}

bool SocketClient::sendSearchStop() {
    // Set before the send, and left set when the send fails.
    searchStopped_ = true;
    return sendRequest(message(type::kSearchStop, 0, [](Zu::ByteWriter& w) { w.u8(0); }));
}

bool SocketClient::sendSearchSpeed(uint8_t speed) {
    return sendRequest(message(type::kSearchSpeed, 0, [&](Zu::ByteWriter& w) { w.u8(speed); }));
}

bool SocketClient::sendPtz(uint8_t channel, uint8_t command,
                           const std::array<uint8_t, 10>& parameters) {
    return sendRequest(message(type::kPtz, 0, [&](Zu::ByteWriter& w) {
        w.u8(channel);
        w.u8(command);
        // The parameter block has a fixed size, so the message is 14 bytes whatever the command:
        // type, status, channel, command and ten parameters.
        w.bytes(parameters.data(), parameters.size());
    }));
}

bool SocketClient::sendEventReportStart() {
    return sendHeaderOnly(type::kEventReportStart);
}

bool SocketClient::sendAlarmOutStateRequest() {
    return sendHeaderOnly(type::kAlarmOutStateRequest);
}

bool SocketClient::sendAlarmOutSet(uint8_t index, bool on) {
    return sendRequest(message(type::kAlarmOutSet, 0, [&](Zu::ByteWriter& w) {
        w.u8(index);
        w.u8(on ? 1 : 0);
    }));
}

bool SocketClient::sendAlarmInStateRequest() {
    return sendHeaderOnly(type::kAlarmInStateRequest);
}

bool SocketClient::sendBackupSearch(uint8_t daylightSaving, uint32_t start, uint32_t end) {
    // The message is 12 bytes: type, status, a zero, the daylight saving byte and two 4-byte
    // numbers, high byte first.
    return sendRequest(message(type::kBackupSearch, 0, [&](Zu::ByteWriter& w) {
        w.u8(0);
        w.u8(daylightSaving);
        w.u32be(start);
        w.u32be(end);
    }));
}

bool SocketClient::sendBackupDataRequest(uint32_t fileId1, uint32_t fileId2) {
    return sendRequest(message(type::kBackupData, 0, [&](Zu::ByteWriter& w) {
        w.u8(0);
        w.u32be(fileId1);
        w.u32be(fileId2);
    }));
}

bool SocketClient::sendBackupEnd() {
    return sendHeaderOnly(type::kBackupEnd);
}

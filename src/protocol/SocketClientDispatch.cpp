// The command connection's dispatch: what the receive loop reads for each
// message type and which hook it calls. Everything here runs on the
// connection's thread.
#include <cstdio>
#include <cstring>
#include <optional>

#include "foundation/ScopedLock.h"
#include "protocol/MessageTypes.h"
#include "protocol/ProtocolTexts.h"
#include "protocol/ServerModel.h"
#include "protocol/SocketClient.h"

using protocol::MessageHeader;
namespace type = protocol::type;

// Reads a body of exactly N bytes through receiveFixed. False means the bytes did not arrive whole
// or could not be copied out; callers pass that on and the receive loop ends. Callers leave `out`
// uninitialised, so it may be read only after true.
template <size_t N>
bool SocketClient::receiveArray(std::array<uint8_t, N>& out) {
    auto r = receiver_.receiveFixed(N);
    return r && r->bytes(out.data(), N);
}

// The result steers run(): true goes on to the next header, false leaves the loop, closes the
// socket and calls onDisconnected. Each case that returns true must have consumed its message's
// whole body, since the next receiveHeader starts at the very next byte and would take leftovers
// for a header.
bool SocketClient::dispatch(const MessageHeader& h) {
    switch (h.type) {
        case type::kServerInfo:
            return handleServerInfo(h);
        case type::kLoginResult:
            return handleLoginResult(h);
        case type::kConfiguration:
            return handleConfiguration(h);
        case type::kConfigSaved:
            return handleConfigurationSaved();
        case type::kKeepAlive:
            return handleKeepAliveFromServer(h);
        case type::kKeepAliveReply:
            return handleKeepAliveReply();
        case type::kLiveStartResult:
        case type::kLiveStopResult:
        case type::kSearchSpeedResult:
        // These four replies share a one-byte body, so it is read once and the type is tested
        // again to pick the hook.
        case type::kMessage110: {
            std::array<uint8_t, 1> v;
            if (!receiveArray(v)) return false;
            if (h.type == type::kLiveStartResult) onLiveStartResult(v[0]);
            if (h.type == type::kLiveStopResult) onLiveStopResult(v[0]);
            if (h.type == type::kSearchSpeedResult) onSearchSpeedResult(v[0]);
            if (h.type == type::kMessage110) onMessage110(v[0]);
            return true;
        }
        case type::kLiveFrame:
            return handleLiveFrame();
        case type::kMonthData:
            return handleMonthData(h);
        case type::kRecordMap:
            return handleRecordMap();
        case type::kSearchStartResult:
            return handleSearchStartResult(h);
        case type::kSearchData:
            return handleSearchData(h);
        case type::kSearchStopResult:
            return handleSearchStopResult();
        case type::kPtzResult:
        case type::kAlarmOutSetResult: {
            std::array<uint8_t, 3> v;
            if (!receiveArray(v)) return false;
            if (h.type == type::kPtzResult)
                onPtzResult(v);
            else
                onAlarmOutSetResult(v);
            return true;
        }
        case type::kEventNotice:
            return handleEventNotice(h);
        case type::kMessage92:
        case type::kMessage102: {
            std::array<uint8_t, 4> v;
            if (!receiveArray(v)) return false;
            if (h.type == type::kMessage92)
                onMessage92(v);
            else
                onMessage102(v);
            return true;
        }
        case type::kUpgradeResult:
            return handleUpgradeResult();
        case type::kMessage106:
            return handleMessage106(h);
        case type::kMessage108: {
            // Three big-endian 32-bit values, 3 x 4 = 12 bytes, taken in wire order.
            auto r = receiver_.receiveFixed(12);
            if (!r) return false;
            protocol::Message108 m;
            m.time = r->u32be();
            m.value1 = r->u32be();
            m.value2 = r->u32be();
            onMessage108(m);
            return true;
        }
        case type::kAlarmOutState: {
            auto s =
                receiver_.receiveRecord(protocol::kAlarmOutStateBody, &protocol::readAlarmOutState);
            if (s) onAlarmOutState(*s);
            return s.has_value();
        }
        case type::kAlarmInState: {
            auto s =
                receiver_.receiveRecord(protocol::kAlarmInStateBody, &protocol::readAlarmInState);
            if (s) onAlarmInState(*s);
            return s.has_value();
        }
        // No body is read for this type, and the connection stays open.
        case type::kBackupClosed:
            onBackupClosed();
            return true;
        case type::kServerText:
            return handleServerText(h);
        // The body length of an unknown type cannot be told, so the start of the next header could
        // not be found.
        default:
            printf("SocketClient::run unexpected message type:%d; ending the connection\n",
                   int(h.type));
            return false;
    }
}

// The hook runs before channelCount_ and variant_ are updated, so an override must take the new
// values from `info`; the accessors still give the earlier ones. The configuration request goes
// out last, and its answer returns through dispatch to handleConfiguration.
bool SocketClient::handleServerInfo(const MessageHeader& h) {
    auto r = receiver_.receiveFixed(protocol::kServerInfoBody);
    if (!r) return false;
    protocol::ServerInfo info;
    info.status = h.status;
    protocol::readServerInfo(*r, info);
    onServerInfo(info);
    if (info.protocolVersion != 1) {
        printf("SocketClient::onServerInfo %s (%d)\n", protocol::text::kInvalidProtocolVersion,
               int(info.protocolVersion));
        return false;
    }
    // An unknown model is only logged; the steps below run as for a known one.
    if (!protocol::modelCounts(info.modelCode, info.variant).known)
        printf("SocketClient::onServerInfo Unsupported Model %u\n", info.modelCode);
    channelCount_ = protocol::channelCountForModel(info.modelCode, channelCount_);
    variant_ = info.variant;
    sendHeaderOnly(type::kConfigRequest);
    return true;
}

bool SocketClient::handleLoginResult(const MessageHeader& h) {
    auto r = receiver_.receiveFixed(protocol::kLoginResultBody);
    if (!r) return false;
    protocol::LoginResult result;
    result.status = h.status;
    protocol::readLoginResult(*r, result);
    if (result.accepted) {
        // The id is stored before the flag, so a thread that sees isLoggedIn() true does not read
        // the id from before this login.
        loginId_ = result.loginId;
        loggedIn_ = true;
        sendHeaderOnly(type::kLoginAck);
    } else {
        const char* reason = protocol::text::loginRefusal(result.refusalCode);
        printf("SocketClient::onLoginResult login refused code:%d %s\n", int(result.refusalCode),
               reason ? reason : "");
    }
    // A connection being stopped reports no login: its session must not open
    // secondary connections any more.
    if (isStopRequested()) return false;
    onLoginResult(result);
    // A refusal reaches the hook first and then ends the loop.
    return result.accepted;
}

bool SocketClient::handleConfiguration(const MessageHeader& h) {
    auto length = receiver_.receiveSized(h.type, payload_.data(), protocol::kConfigurationCapacity);
    if (!length) return false;
    // Copied out because payload_ is shared by the handlers and overwritten by later messages.
    std::string text(reinterpret_cast<const char*>(payload_.data()), *length);
    // The document is read in memory. An empty one keeps the previous records
    // and counts as received; one without its end marker did not arrive whole.
    int loaded;
    {
        // One hold covers the load, the text and the camera values, so configuration() on another
        // thread cannot copy a half-loaded document. The block ends before onConfiguration because
        // a hook may call configuration() or configurationText(), which take this same
        // non-recursive mutex.
        Zu::ScopedLock<std::mutex> guard(configLock_);
        loaded = configuration_.loadText(text);
        // Other outcomes keep the text of the last document that loaded.
        if (loaded == DVR::Config::kLoaded) configurationText_ = std::move(text);
        for (size_t i = 0; i < cameraValue_.size(); ++i)
            cameraValue_[i] = uint16_t(configuration_.camera(int(i))->fps);
    }
    if (loaded == DVR::Config::kBadFile) return false;
    onConfiguration();
    sendHeaderOnly(type::kAlarmOutStateRequest);
    sendHeaderOnly(type::kAlarmInStateRequest);
    // Cleared last, so isInitialising() is still true inside onConfiguration. When an earlier
    // return ends the loop, run() clears it.
    initialising_ = false;
    return true;
}

// The long request is finished before the body is read: the byte is then awaited under the normal
// limit, not the upload's, and the hook sees isBusy() false. Finishing after the hook would wipe
// the busy mark of a new long request begun inside it.
bool SocketClient::handleConfigurationSaved() {
    finishLongReply(true);
    std::array<uint8_t, 1> v;
    if (!receiveArray(v)) return false;
    onConfigurationSaved(v[0]);
    return true;
}

bool SocketClient::handleKeepAliveFromServer(const MessageHeader& h) {
    // The recorder's probe is answered with its own header, unchanged.
    if (!sender_.send(protocol::headerMessage(h.type, h.status))) return false;
    onKeepAliveEcho();
    return true;
}

// Only this reply clears the flag. Other messages refresh lastReceived_ but leave it set, and
// run() ends the connection at the next silent wait while it is set.
bool SocketClient::handleKeepAliveReply() {
    if (!probeOutstanding_) {
        printf("SocketClient::run keep-alive reply without a probe; ending the connection\n");
        return false;
    }
    probeOutstanding_ = false;
    return true;
}

// The acknowledgement precedes the hook, so the time spent in onLiveFrame does not delay it. A
// JPEG frame with an empty payload is acknowledged too, though the hook is not called.
bool SocketClient::handleLiveFrame() {
    CDataHdr header;
    auto length = receiver_.receiveLiveFrame(header, payload_.data());
    if (!length) return false;
    // JPEG frames are acknowledged one by one, with the channel as received.
    if (header.codec() == media::kCodingJpeg) sendLiveFrameAck(header.ch());
    if (*length != 0) onLiveFrame(header, header.codec(), payload_.data(), *length);
    return true;
}

bool SocketClient::handleMonthData(const MessageHeader& h) {
    auto r = receiver_.receiveFixed(protocol::kMonthDataBody);
    if (!r) return false;
    protocol::MonthData m;
    m.status = h.status;
    protocol::readMonthData(*r, m);
    onMonthData(m);
    return true;
}

// Busy and the wait limit are reset before the body is read, as in handleConfigurationSaved.
// Channel 0 is consumed and the loop goes on; a channel above kMaxChannelByte ends it.
bool SocketClient::handleRecordMap() {
    finishLongReply(true);
    if (!receiver_.receive(payload_.data(), protocol::kRecordMapBody)) return false;
    Zu::ByteReader r(payload_.data(), protocol::kRecordMapBody);
    protocol::RecordMap m;
    protocol::readRecordMap(r, m);
    if (m.channel > protocol::kMaxChannelByte) {
        printf("SocketClient::onRecordMap channel:%d; ending the connection\n", int(m.channel));
        return false;
    }
    // Channel 0 names none of the 16 minute maps.
    if (m.channel != 0) onRecordMap(m);
    return true;
}

bool SocketClient::handleSearchStartResult(const MessageHeader& h) {
    auto r = receiver_.receiveFixed(protocol::kSearchStartResultBody);
    if (!r) return false;
    protocol::SearchStartResult s;
    s.status = h.status;
    protocol::readSearchStartResult(*r, s);
    if (s.channel > protocol::kMaxChannelByte) return false;
    onSearchStartResult(s);
    searchGate_.reset();
    searchAccepted_ = s.status == 0 && s.noData == 0;
    dataRequested_ = 0;
    dataReceived_ = 0;
    searchStopped_ = false;
    return true;
}

bool SocketClient::handleSearchData(const MessageHeader& h) {
    auto r = receiver_.receiveFixed(protocol::kSearchDataBody);
    if (!r) return false;
    uint8_t channel = r->u8();
    r->u8();
    uint32_t length = r->u32be();
    if (channel > protocol::kMaxChannelByte) return false;
    ++dataReceived_;
    // An answer makes room for the request that waited for one.
    if (const auto next = searchGate_.answered(h.status, steadyMs()); next && searchAccepted_)
        writeSearchDataRequest(next->direction, next->channel);
    if (length > 0) {
        if (!receiver_.receiveVariable(h.type, payload_.data(), length,
                                       protocol::kSearchDataCapacity))
            return false;
        if (searchStopped_) return true;
    }
    onSearchData(h.status, channel, length ? payload_.data() : nullptr, length);
    return true;
}

bool SocketClient::handleSearchStopResult() {
    std::array<uint8_t, 1> v;
    if (!receiveArray(v)) return false;
    // Checked before the hook, so overrides receive no channel above kMaxChannelByte.
    if (v[0] > protocol::kMaxChannelByte) return false;
    onSearchStopResult(v[0]);
    return true;
}

bool SocketClient::handleEventNotice(const MessageHeader& h) {
    auto notice = receiver_.receiveEventNotice(h);
    if (!notice) return false;
    onEventNotice(*notice);
    return true;
}

bool SocketClient::handleUpgradeResult() {
    finishLongReply(false);
    std::array<uint8_t, 1> v;
    // A result that does not arrive whole is not acted on.
    if (!receiveArray(v)) return false;
    // Counted before the hook: a firmware stream still going out stops at
    // the next piece (see upgradeResults).
    ++upgradeResults_;
    onUpgradeResult(v[0]);
    return true;
}

bool SocketClient::handleMessage106(const MessageHeader& h) {
    auto length = receiver_.receiveSized(h.type, payload_.data(), protocol::kMessage106Capacity);
    if (!length) return false;
    // The pointer leads into payload_, so an override that needs the data later must copy it.
    onMessage106(payload_.data(), *length);
    return true;
}

bool SocketClient::handleServerText(const MessageHeader& h) {
    auto length = receiver_.receiveSized(h.type, payload_.data(), protocol::kServerTextCapacity);
    if (!length) return false;
    const char* text = reinterpret_cast<const char*>(payload_.data());
    // The text ends at the first zero byte or at the received length, whichever comes first: 8
    // bytes holding "abc" and a zero give 3 characters. Without a zero, the bound keeps the scan
    // off older bytes in payload_.
    onServerText(std::string(text, strnlen(text, *length)));
    return true;
}

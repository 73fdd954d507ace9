#include "protocol/EmergencyCall.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "foundation/DateTime.h"
#include "protocol/ProtocolTexts.h"

namespace protocol {

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// The number at the start of `text` as the recorder's texts are read: leading
// blanks and a sign allowed, digits up to the first other character, 0 when
// there are none.
int numberOf(const std::string& text) {
    return Zu::StringUtil::leadingInt(text);
}

// The channel: the number formed by (at most) the first two characters of the
// part after "(" of `piece`; empty when `piece` does not split in two there.
std::optional<int> channelAfterParenthesis(const std::string& piece) {
    std::vector<std::string> parts = split(piece, '(');
    if (parts.size() != 2) return std::nullopt;
    return numberOf(parts[1].substr(0, 2));
}

// The number in the part before ")" of `piece` after dropping its first `skip`
// characters (nothing is left of a shorter part); empty when `piece` does not
// split in two there.
std::optional<int> numberBeforeParenthesis(const std::string& piece, size_t skip) {
    std::vector<std::string> parts = split(piece, ')');
    if (parts.size() != 2) return std::nullopt;
    return numberOf(parts[0].size() > skip ? parts[0].substr(skip) : std::string());
}

}  // namespace

EmergencyContext emergencyContextFrom(const DVR::Config& configuration, int cameraCount) {
    EmergencyContext context;
    context.serverType = configuration.network.netServer.emergencySvr;
    context.cameraCount = cameraCount;
    for (int i = 0; i < DVR::Config::kChannels; ++i) {
        const DVR::EmergencySetting& e = configuration.camera(i)->emergency;
        context.settings[size_t(i)] = {e.layout, e.popup};
    }
    return context;
}

std::vector<int> emergencyGroup(int index, int layout, int cameraCount) {
    std::vector<int> cameras;
    if (index < 0) return cameras;
    int first = index;
    int64_t count = 1;
    if (layout > 1) {
        first = index / 4 * 4;
        count = int64_t(layout) * layout;
    }
    for (int64_t i = first; i < first + count && i < cameraCount; ++i)
        cameras.push_back(int(i));
    return cameras;
}

std::optional<EmergencyCall> parseEmergencyCall(uint16_t code, const std::string& text,
                                                const EmergencyContext& context) {
    if (code != kEmergencyCallStarted && code != kEmergencyCallEnded) return std::nullopt;
    std::vector<std::string> pieces = split(text, ',');
    if (pieces.size() != 3) return std::nullopt;

    EmergencyCall call;
    call.started = code == kEmergencyCallStarted;
    std::optional<int> channel;
    if (context.serverType == "PNL_4100") {
        channel = channelAfterParenthesis(pieces[1]);
        if (!channel) return std::nullopt;
        const std::string& unit = pieces[0];
        std::string tail = unit.size() > 11 ? unit.substr(unit.size() - 11) : unit;
        call.caption = std::string(text::kEmergencyCall) + "\n" + tail;
    } else if (context.serverType == "Marrowind") {
        channel = channelAfterParenthesis(pieces[2]);
        if (!channel) return std::nullopt;
        std::optional<int> building = numberBeforeParenthesis(pieces[0], call.started ? 21 : 22);
        if (!building) return std::nullopt;
        std::optional<int> unit = numberBeforeParenthesis(pieces[1], 2);
        if (!unit) return std::nullopt;
        char caption[160];
        snprintf(caption, sizeof caption, "%s\n[%d]Dong, [%d]Ho, Channel[%d]", text::kEmergencyCall,
                 *building, *unit, *channel);
        call.caption = caption;
    } else {
        return std::nullopt;
    }
    if (*channel < 1 || *channel > 16) return std::nullopt;

    call.channel = *channel;
    const EmergencyReaction& setting = context.settings[size_t(call.channel - 1)];
    call.layout = setting.layout;
    call.popup = setting.popup;
    call.cameras =
        emergencyGroup(call.channel - 1, setting.layout, std::min(context.cameraCount, 16));
    return call;
}

}  // namespace protocol

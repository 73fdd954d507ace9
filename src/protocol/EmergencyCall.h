#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/Config.h"

// Emergency calls: event notices of class 1 with code 119 (a call started) or
// 120 (it ended) whose text names the calling unit and the camera channel.
namespace protocol {

constexpr uint16_t kEmergencyCallStarted = 119;
constexpr uint16_t kEmergencyCallEnded = 120;

// What a camera's emergency reaction (the configuration's EMERGENCY+n) says
// about its panes.
struct EmergencyReaction {
    int layout = 0;      // L: show an L x L group of panes (0 or 1: one pane)
    bool popup = false;  // put the caption on the panes
};

// What the event connection needs from the server's configuration and model.
struct EmergencyContext {
    std::string serverType = "None";  // NETSERVER "emergencySvr": "PNL_4100", "Marrowind", ...
    int cameraCount = 16;             // the server's cameras (from its model code)
    std::array<EmergencyReaction, 16> settings{};
};

struct EmergencyCall {
    bool started = false;  // code 119; 120 ended
    int channel = 0;       // 1 to 16
    std::string caption;
    int layout = 0;
    bool popup = false;
    // Camera indices (0-based) of the L x L group, in order, all below the
    // server's camera count.
    std::vector<int> cameras;
};

// The context of a server from its configuration and its camera count (from
// the model code).
EmergencyContext emergencyContextFrom(const DVR::Config& configuration, int cameraCount);

// Reads an emergency-call notice. Empty when the code is not 119 or 120, the
// text does not split as the server type expects, the server type is neither
// "PNL_4100" nor "Marrowind", or the channel is outside 1 to 16.
std::optional<EmergencyCall> parseEmergencyCall(uint16_t code, const std::string& text,
                                                const EmergencyContext& context);

// The cameras of an L x L group around camera `index` (0-based): from `index`,
// or from the largest multiple of 4 not above it when L > 1; L x L cameras (one
// when L is 0 or 1), only those below `cameraCount`.
std::vector<int> emergencyGroup(int index, int layout, int cameraCount);

}  // namespace protocol

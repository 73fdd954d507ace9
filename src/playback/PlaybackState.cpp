#include "playback/PlaybackState.h"

#include <cstdio>

#include "protocol/ServerModel.h"

namespace playback {

const char* stateText(PlaybackState s) {
    switch (s) {
        case PlaybackState::Stopped:
            return "S";
        case PlaybackState::StepBackward:
            return "|<";
        case PlaybackState::PlayBackward:
            return "<";
        case PlaybackState::PlayForward:
            return ">";
        case PlaybackState::Paused:
            return "||";
        case PlaybackState::StepForward:
            return ">|";
    }
    // Reached only by a value outside the enum, such as a cast 4; the caller still gets a valid
    // string.
    return "";
}

std::string statusText(PlaybackState s, int speedIndex) {
    std::string text = stateText(s);
    if (s == PlaybackState::PlayForward || s == PlaybackState::PlayBackward) {
        char speed[16];
        // The mask keeps the shift within 0 to 7 for a negative or large index: index 3 gives "
        // x8", index 9 wraps to 1 and gives " x2".
        snprintf(speed, sizeof speed, " x%d", 1 << (speedIndex & 7));
        text += speed;
    }
    return text;
}

uint8_t searchKindFor(int speedIndex) {
    if (speedIndex == 3) return 4;
    if (speedIndex == 4) return 5;
    return 0;
}

uint16_t playbackCoding(int model) {
    return protocol::searchFrameCoding(model);
}

int gopLayout(int model) {
    return protocol::searchBlockLayout(model);
}

}  // namespace playback

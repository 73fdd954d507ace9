#pragma once

#include <cstdint>
#include <string>

namespace playback {

// The playback control's states, with the values the control stores (4 is
// not used).
enum class PlaybackState : int {
    Stopped = 0,       // nothing plays; the tick timer is not running
    StepBackward = 1,  // one frame backward per command
    PlayBackward = 2,  // continuous backward play
    PlayForward = 3,   // continuous forward play
    Paused = 5,        // the clock stands still; buffering goes on
    StepForward = 6,   // one frame forward per command
};

// The reverse states: searches and the clock run backward in them.
inline bool isReverse(PlaybackState s) {
    return s == PlaybackState::StepBackward || s == PlaybackState::PlayBackward;
}
inline bool isStep(PlaybackState s) {
    return s == PlaybackState::StepBackward || s == PlaybackState::StepForward;
}

// "S", "|<", "<", ">", "||", ">|".
const char* stateText(PlaybackState s);
// The status text shown in the panes: the state's text, and in PlayForward
// and PlayBackward " x%d" with the speed factor 1, 2, 4, 8 or 16.
std::string statusText(PlaybackState s, int speedIndex);

// The search kind of a speed index: 0 for x1, x2 and x4 (the client makes the
// speed), 4 for x8 and 5 for x16 (the recorder's fast searches).
uint8_t searchKindFor(int speedIndex);

// Payload coding of played frames by the recorder's model code: 2 for models
// 1 to 3, 5 for models 4 to 9, 0 (not shown) for any other.
uint16_t playbackCoding(int model);
// GOP block layout of search data by model code: 1 (padded) for models 4 to 9,
// 0 (compact) for any other.
int gopLayout(int model);

}  // namespace playback

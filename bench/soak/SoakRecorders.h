#pragma once

// The recorders of the soak: one simulator per fault mode of each connection
// kind, and the recorders around them (restarting, mute, one byte a second,
// down at start, healthy, and the slow one that plays back), each with the
// scenario text it is started with.

#include <string>
#include <vector>

namespace soak {

enum class Role {
    kFault,        // one fault mode on one connection kind
    kRestart,      // the whole recorder restarts now and then
    kMute,         // takes the connection and never says a word
    kBytePerSecond,// answers one byte a second
    kDownAtStart,  // comes up only after the program has started
    kHealthy,      // no trouble at all: must receive nothing of the others'
    kPlayback,     // 16 channels played back while held to 5 % of a core
};

struct Recorder {
    std::string name;      // the server entry's name
    std::string kind;      // the connection kind the fault is on ("live", ...), or the role
    std::string mode;      // the fault mode ("cut", ...), empty for the others
    std::string scenario;  // the simulator's scenario text
    Role role = Role::kFault;
    int model = 1;
    // Its camera 1 is in a pane of the wall; and is expected to show
    // pictures (a recorder whose live connection never answers its login
    // shows none, and its pane must say so).
    bool pictures = true;
    bool expectPictures = true;
};

// Every recorder of the soak, in wall order (recorder i's camera 1 in pane i).
std::vector<Recorder> recorders();

// The types of the messages the client sent on the command connection after
// `fromSeconds` (the simulator's journal times), except the keep-alive
// echoes (type 9), from the journal file at `path`.
std::vector<int> requestsAfter(const std::string& path, double fromSeconds);

}  // namespace soak

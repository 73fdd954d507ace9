#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dvrsim/ArchiveSettings.h"
#include "dvrsim/Journal.h"
#include "dvrsim/MaintenancePlan.h"

namespace dvrsim {

constexpr int kChannels = 16;

struct ChannelSettings {
    std::string name;        // camera name in the configuration document
    bool enable = true;      // a disabled camera sends no frames
    int coding = 0;          // 0, 2, 4 or 5
    int resolution = 0;      // resolution code
    int frameRate = 0;       // frame-rate code
    bool audio = false;      // frames carry audio tails
    double tone = 0;         // Hz of the channel's test tone
    int quality = 2;         // JPEG quality code 1..4 (coding 4)
    std::string hiddenFrom;  // a user from whom the document hides the channel
};

struct AlarmSettings {
    std::string name;
    bool enable = true;
    int state = 0;  // initial state
};

enum class EventKind { Camera, Log, AlarmIn, AlarmOut, Emergency };

// One scripted happening, at seconds after the command login of a session.
struct ScriptEvent {
    int number = 0;  // n of its [EVENT+n] section
    double at = 0;
    double every = 0;  // repeat interval; 0: once
    int times = 1;     // occurrences when repeating (0: no limit)
    EventKind kind = EventKind::Camera;
    int channel = 1;      // camera, emergency: 1-based
    int code = 1;         // camera: event bits; log: log code
    int eventClass = 1;   // log: class (any value but 0)
    std::string text;     // log: message text
    int index = 0;        // alarm in/out: 0-based
    int state = 1;        // alarm in/out: new state; emergency: 1 started, 0 ended
    double duration = 5;  // camera: seconds the bits stay on the channel's frames
    int building = 101;   // emergency
    int unit = 1203;      // emergency
};

// A burst of event notices on the event connection, bounded in count and time.
struct FloodPlan {
    double at = 0;
    int count = 0;  // 0: no flood
    double seconds = 10;
};

// Faults injected on one connection, each off unless given.
struct FaultPlan {
    long long closeAfter = -1;    // close after this many messages sent
    long long silenceAfter = -1;  // then send nothing for silenceSeconds
    double silenceSeconds = 0;
    long long halfHeaderAfter = -1;   // then half the next message's fixed part, then silence
    long long oversizeAfter = -1;     // then a message whose length field is oversizeLength
    long long oversizeLength = -1;    // -1: one more than the client's receive capacity
    long long unknownTypeAfter = -1;  // then a header of an unknown type (unknownType)
    int unknownType = 203;
    long long slowBytesPerSecond = 0;  // 0: full speed
    long long cutAfter = -1;           // then half of the next message, and the connection ends
    long long garbageAfter = -1;       // then garbageBytes of noise (then on as usual)
    long long garbageBytes = 64;
    long long stopReadingAfter = -1;  // once this many messages were read: nothing read or sent
    double stopReadingSeconds = 0;    // for that long, then the end (0: until stop or restart)
    bool any() const;
};

struct Scenario {
    // [GENERAL]
    int videoStandard = 0;                 // 0 NTSC, 1 PAL
    int audioRate = 16000;                 // samples per second of G.726 sound (models 4..9)
    bool audioConnection = false;          // type-28 blocks on the audio connection
    double keepAliveProbe = 0;             // seconds of client silence before a probe; 0 off
    int configSaveResult = 1;              // result of type 8
    int deviceWord = 0;                    // bytes 32-33 of the server description
    int upgradeResult = 1;                 // result of type 104
    std::string emergencyServer = "None";  // emergencySvr of the document
    bool preEncode = false;                // build every channel's media at start
    double clipSeconds = 2;                // length of the looped media of a channel

    std::array<ChannelSettings, kChannels> channels;
    std::array<AlarmSettings, kChannels> alarmIns;
    std::array<AlarmSettings, kChannels> alarmOuts;
    std::vector<ScriptEvent> events;  // in [EVENT+n] order
    FloodPlan flood;
    BackupPlan backup;    // [BACKUP]
    UpgradePlan upgrade;  // [UPGRADE]

    // [FAULTS]
    int protocolVersion = 1;    // of the server description
    int modelCode = 0;          // sent in the server description instead of --model; 0: --model
    double restartEvery = 0;    // seconds between restarts of the whole recorder; 0: none
    double restartSeconds = 1;  // how long each restart keeps the recorder away
    std::array<FaultPlan, 6> faults;  // by ConnKind

    // [ARCHIVE], [RECORD+n]: the recorded archive that searches find.
    ArchiveSettings archive;
    const FaultPlan& faultsOf(ConnKind kind) const { return faults[size_t(kind)]; }
};

// The scenario without a file: every channel enabled, coding 0, 704x480 at 30
// frames per second, no audio, no script, no faults.
Scenario defaultScenario();
// Reads an INI scenario. False with a one-line reason naming the section and
// key at fault.
bool parseScenario(const std::string& text, Scenario* out, std::string* error);
bool loadScenario(const std::string& path, Scenario* out, std::string* error);

}  // namespace dvrsim

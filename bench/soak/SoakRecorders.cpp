#include "SoakRecorders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace soak {

namespace {

// What every recorder serves: channel 1 small and at 7.5 frames a second
// with sound (also on the audio connection), a log event every 2 s on the
// event connection, and a probe of its own on the command connection after
// 3 s of silence, so that every connection carries messages for its faults
// to count.
const char* const kCommon =
    "[GENERAL]\nclipSeconds = 1\naudioConnection = 1\nkeepAliveProbe = 3\n"
    "[CHANNEL+1]\nresolution = 2\nframeRate = 2\naudio = 1\n"
    "[EVENT+1]\nkind = log\nat = 0.5\nevery = 2\ntimes = 0\n";

struct Kind {
    const char* name;
    int after;        // messages that go out before the fault (a few seconds' worth)
    int readsBefore;  // client messages read before the recorder stops reading
};

// Backup connections carry nothing but their login result unless a backup
// is asked for: the faults that change a message to come strike at it (so
// that connection never logs in), the others follow it.
const Kind kKinds[] = {
    {"command", 12, 8}, {"live", 100, 1}, {"audio", 30, 1}, {"event", 8, 1}, {"backup", 1, 1},
};

std::string faultText(const Kind& k, const std::string& mode) {
    const std::string p = std::string(k.name) + ".";
    const bool atLogin = std::string(k.name) == "backup" &&
                         (mode == "silence" || mode == "half" || mode == "cut");
    const std::string n = std::to_string(atLogin ? 0 : k.after);
    if (mode == "close") return p + "closeAfter = " + n + "\n";
    if (mode == "silence") return p + "silenceAfter = " + n + "\n" + p + "silenceSeconds = 25\n";
    if (mode == "half") return p + "halfHeaderAfter = " + n + "\n";
    if (mode == "oversize") return p + "oversizeAfter = " + n + "\n";
    if (mode == "unknown") return p + "unknownTypeAfter = " + n + "\n";
    if (mode == "trickle") return p + "slowBytesPerSecond = 4000\n";
    if (mode == "cut") return p + "cutAfter = " + n + "\n";
    if (mode == "garbage") return p + "garbageAfter = " + n + "\n" + p + "garbageBytes = 64\n";
    if (mode == "deaf")
        return p + "stopReadingAfter = " + std::to_string(k.readsBefore) + "\n" + p +
               "stopReadingSeconds = 20\n";
    return {};
}

}  // namespace

std::vector<Recorder> recorders() {
    std::vector<Recorder> out;
    const char* const modes[] = {"close", "silence", "half",    "oversize", "unknown",
                                 "trickle", "cut",   "garbage", "deaf"};
    for (const Kind& k : kKinds)
        for (const char* mode : modes) {
            Recorder r;
            r.kind = k.name;
            r.mode = mode;
            r.name = r.kind.substr(0, 4) + "-" + r.mode;
            r.scenario = std::string(kCommon) + "[FAULTS]\n" + faultText(k, mode);
            // Its live connections stop reading at their login: never a picture.
            r.expectPictures = !(r.kind == "live" && r.mode == "deaf");
            out.push_back(r);
        }
    auto add = [&out](const char* name, Role role, const std::string& scenario, bool pictures,
                      int model = 1) {
        Recorder r;
        r.name = name;
        r.kind = name;
        r.role = role;
        r.scenario = scenario;
        r.pictures = pictures;
        r.expectPictures = pictures;
        r.model = model;
        out.push_back(r);
    };
    add("restart", Role::kRestart, std::string(kCommon) + "[FAULTS]\nrestartEvery = 30\nrestartSeconds = 3\n", true);
    add("mute", Role::kMute,
        std::string(kCommon) + "[FAULTS]\ncommand.silenceAfter = 0\ncommand.silenceSeconds = 3600\n", false);
    add("byte-a-second", Role::kBytePerSecond,
        std::string(kCommon) + "[FAULTS]\ncommand.slowBytesPerSecond = 1\n", false);
    add("down-at-start", Role::kDownAtStart, kCommon, true);
    add("healthy-1", Role::kHealthy, kCommon, true);
    add("healthy-2", Role::kHealthy, kCommon, true);
    // The archive's pictures repeat one coded GOP of each camera's live
    // picture, coded before the recorder is held back, so that its 5 % go to
    // serving, not to coding.
    std::string playback = "[GENERAL]\nclipSeconds = 1\npreEncode = 1\n";
    for (int c = 1; c <= 16; ++c) playback += "[CHANNEL+" + std::to_string(c) + "]\nresolution = 2\n";
    add("playback", Role::kPlayback, playback + "[ARCHIVE]\nstampedPictures = 0\n", false, 3);
    return out;
}

std::vector<int> requestsAfter(const std::string& path, double fromSeconds) {
    std::ifstream in(path);
    std::string line;
    std::vector<int> types;
    while (std::getline(in, line)) {
        if (line.find("\"conn\": \"command\"") == std::string::npos) continue;
        if (line.find("\"dir\": \"in\"") == std::string::npos) continue;
        const size_t t = line.find("\"t\": ");
        const size_t type = line.find("\"type\": ");
        if (t == std::string::npos || type == std::string::npos) continue;
        if (std::atof(line.c_str() + t + 5) < fromSeconds) continue;
        const int kind = std::atoi(line.c_str() + type + 8);
        if (kind != 9) types.push_back(kind);  // not the echo of its own probe
    }
    return types;
}

}  // namespace soak

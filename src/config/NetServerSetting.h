/*
 * Holds the network service values as plain members that start with usable defaults; load replaces
 * all of them, and comparison goes member by member.
 */
#pragma once

#include <array>
#include <string>

#include "foundation/IniFile.h"

namespace DVR {

// The recorder's network services (section "NETSERVER"): its ports, client
// limits, network stream profile, web server and event push servers.
struct NetServerSetting {
    static constexpr int kPushServers = 10;
    static constexpr int kMaxConnect = 10;
    static constexpr int kMaxSearch = 3;

    int tcpPort = 5000;
    int udpPort = 5100;
    int maxConnect = kMaxConnect;
    int maxSearch = kMaxSearch;
    int size = 2;
    int fps = 0;
    int quality = 2;
    int useBandWidth = 0;
    int bandWidth = 10000;
    int webSvrPort = 8080;
    int emergencyDur = 1;
    int includeEventGOP = 1;
    int eventImageInterval = 10;
    // Entry i here belongs to entry i of the port array.
    std::array<std::string, kPushServers> eventPushServer{};
    // All ten ports are written out because a shorter list would leave the remaining ones 0.
    std::array<int, kPushServers> eventPushServerPort{6000, 6000, 6000, 6000, 6000,
                                                      6000, 6000, 6000, 6000, 6000};
    int broadcast = -256;
    std::string emergencySvr = "None";

    // Missing keys do not keep the values above: quality, for example, becomes 0, while webSvrPort
    // returns to 8080.
    void load(const Zu::IniFile& store);
    void save(Zu::IniFile& store) const;
    bool operator==(const NetServerSetting&) const = default;
};

}  // namespace DVR

#pragma once

#include <cstdint>

#include "DdnsSetting.h"
#include "Encoding.h"
#include "NetServerSetting.h"
#include "foundation/IniFile.h"

namespace DVR {

// The recorder's own network interface (section "NETWORK") with its DDNS and
// network-service sections. Addresses hold the first octet in the most
// significant byte.
struct NetworkSetting {
    uint32_t ip = ipv4(192, 168, 0, 100);
    uint32_t gateway = ipv4(192, 168, 0, 1);
    uint32_t subnet = ipv4(255, 255, 255, 0);
    uint32_t dns1 = ipv4(192, 168, 0, 1);
    uint32_t dns2 = 0;
    int usedhcp = 0;
    DdnsSetting ddns;
    NetServerSetting netServer;
    int useUpnpNatTraverse = 0;

    // Reads and writes NETWORK, then DDNS, then NETSERVER.
    void load(const Zu::IniFile& store);
    void save(Zu::IniFile& store) const;
    bool operator==(const NetworkSetting&) const = default;
};

}  // namespace DVR

#pragma once

#include <string>

#include "foundation/IniFile.h"

namespace DVR {

// The recorder's dynamic DNS account (section "DDNS"). The recorder keeps its
// password as plain text in the document; it is never printed.
struct DdnsSetting {
    bool useDdns = false;
    std::string server;
    std::string id;
    std::string password;
    std::string domain;
    std::string mac;

    void load(const Zu::IniFile& store);
    void save(Zu::IniFile& store) const;
    bool operator==(const DdnsSetting&) const = default;
};

}  // namespace DVR

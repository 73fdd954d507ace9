#pragma once

#include <array>
#include <string>

#include "foundation/IniFile.h"

namespace DVR {

// E-mail notification of events (section "EMAILNOTIFY"). The recorder keeps
// the mail password as plain text in the document; it is never printed.
struct EmailNotify {
    static constexpr int kChannels = 16;

    int notify = 0;
    std::string email1;
    std::string email2;
    std::string email3;
    int authentication = 1;
    std::string server;
    int smtpPort = 25;
    std::string id;
    std::string password;
    std::array<int, kChannels> alarmIn{};    // flag list
    std::array<int, kChannels> motion{};     // flag list
    std::array<int, kChannels> videoLoss{};  // flag list
    int powerUp = 0;
    int hdd = 0;
    int duration = 11;

    void load(const Zu::IniFile& store);
    void save(Zu::IniFile& store) const;
    bool operator==(const EmailNotify&) const = default;
};

}  // namespace DVR

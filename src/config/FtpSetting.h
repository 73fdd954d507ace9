#pragma once

#include <string>

#include "Encoding.h"
#include "foundation/IniFile.h"

namespace DVR {

// Where and when the recorder uploads to an FTP server (section "FTP"). The
// password is the one secret of the recorder-wide sections that the document
// holds enciphered.
struct FtpSetting {
    std::string address;
    std::string id;
    std::string password;  // clear text here, enciphered in the document
    std::string cycleType = "Daily";
    int cycleWeek = 0;
    int port = 21;
    int schedule = 0;
    int passive = 1;
    int cycleHour = 0;
    int cycleMin = 0;
    int cycleDate = 1;
    int duration = 1;

    // Missing address, id and password load empty; every other missing key
    // keeps its value. A port outside 1..65535 becomes 21, a duration outside
    // 1..99 becomes 1. A password that cannot be deciphered is kept as it was.
    void load(const Zu::IniFile& store);
    // False, and nothing written, when the password cannot be enciphered.
    bool save(Zu::IniFile& store, PasswordEncoder encode = &Zu::PasswordCipher::encode) const;
    bool operator==(const FtpSetting&) const = default;
};

}  // namespace DVR

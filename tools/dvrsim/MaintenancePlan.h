#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Zu {
class IniFile;
}

namespace dvrsim {

// [BACKUP]: the recording files the backup connection offers, and its faults.
struct BackupPlan {
    int files = 3;                                             // entries of the file list
    std::vector<uint32_t> sizes = {40960, 1048576, 12582912};  // data bytes, taken in turn
    uint32_t id1 = 3;                                          // file id 1 of every file
    uint32_t id2 = 12;                                         // file id 2 of the first file
    long long start = 0;        // start of the first file (seconds since 1970); 0: see firstStart
    int length = 600;           // seconds each file spans; the files follow one another
    int listStatus = 0;         // status byte of every list answer (1, 2: busy, no entries)
    int fileStatus = 0;         // status byte of every file answer (1, 2: busy, no parts)
    double answerDelay = 0;     // seconds before each answer (between messages)
    int stallFile = 0;          // the Nth file answer (1-based) pauses inside its data part
    long long stallAt = 0;      // after this many data bytes
    double stallSeconds = 1.5;  // below 2: the client waits 2 seconds for each part
    int cutFile = 0;            // the Nth file answer ends the connection inside its data part
    long long cutAt = 0;        // after this many data bytes
    int refuseLogin = 0;        // 0: the backup login is answered as any; else refused with it
    bool listen = true;         // false: nothing listens on the backup port
};

// [UPGRADE]: what happens after the upgrade result went out.
struct UpgradePlan {
    double rebootSeconds = 0;  // 0: none; else every connection ends and new ones are
                               // closed at once for this many seconds
    long long answerAfter = 0;  // 0: the result after every byte; else after this many
    double resultDelay = 0;     // seconds between the last upgrade byte and the result, as a
                                // recorder that writes its flash takes them
};

// Reads [BACKUP] or [UPGRADE]; false with "[SECTION] key why" in *error.
bool readBackupPlan(const Zu::IniFile& ini, BackupPlan* out, std::string* error);
bool readUpgradePlan(const Zu::IniFile& ini, UpgradePlan* out, std::string* error);

}  // namespace dvrsim

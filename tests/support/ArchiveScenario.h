#pragma once

// Recorded days for the simulator's scenario files: the [ARCHIVE] section and
// one [RECORD+n] section per recording, as the playback, search-window and
// simulator archive tests use them.

#include <cstdint>
#include <initializer_list>
#include <string>

namespace testsupport {

struct ArchiveRecord {
    int channel = 1;         // 1-based
    const char* from = "";   // hh:mm
    const char* to = "";     // hh:mm
    int type = 1;            // 1 continuous, 2 motion, 4 alarm
};

// The scenario text of recordings on one day (YYYY-MM-DD) at frame-rate code
// `frameRate` (2: 7.5 frames a second, GOPs of eight frames).
std::string archiveScenario(const char* day, std::initializer_list<ArchiveRecord> records,
                            int frameRate = 2);

// The day the playback tests play: on 2025-03-10 at 7.5 frames a second,
// camera 1 from 10:00 to 10:05 (continuous) and camera 2 from 10:01 to 10:03
// (motion); cameras 3 and 4 have nothing.
std::string twoCameraDay();

// Seconds since 1970 of a local time of that day (2025-03-10).
int64_t archiveDayAt(int hour, int minute, int second);

}  // namespace testsupport

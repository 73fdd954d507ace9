#pragma once

#include <string>
#include <vector>

namespace Zu {
class IniFile;
}

namespace dvrsim {

// A local calendar date.
struct LocalDate {
    int year = 1970;
    int month = 1;
    int day = 1;
    bool operator==(const LocalDate&) const = default;
};

// The local date `offsetDays` days from today (negative: before today).
LocalDate localDateFromToday(int offsetDays);

// One recorded stretch of the archive: on `day`, from minute `fromMinute` up
// to (not including) minute `toMinute` of the day (1440 is the day's end),
// with the record type bits `type` (1..15). Stretches may overlap: a minute
// holds the OR of the types that cover it.
struct RecordSegment {
    int channel = 0;  // 1-based; 0 every camera
    LocalDate day;
    int fromMinute = 0;
    int toMinute = 1440;
    int type = 1;
};

// [ARCHIVE] and [RECORD+n] of the scenario: what the recorder has recorded.
struct ArchiveSettings {
    bool enable = true;
    // The standard day pattern is recorded on `days` days from firstDay (every
    // fourth day from the third on stays empty); explicit [RECORD+n]
    // segments replace the pattern.
    LocalDate firstDay = localDateFromToday(-4);
    int days = 4;
    int resolution = -1;  // -1: CIF of the video standard (2 NTSC, 12 PAL)
    int frameRate = -1;   // -1: the video standard's full rate (0 NTSC, 20 PAL)
    // 1: every frame of one second carries that second's time (microseconds
    // 0), as recorders stamp recorded frames; 0: each frame its exact time.
    bool sameSecondTimes = true;
    // 1: each GOP is coded anew with the recorded time in its pictures; 0:
    // every GOP of a camera repeats one GOP of its live test picture (built
    // once; for load tests, where coding would cost more than serving).
    bool stampedPictures = true;
    std::vector<RecordSegment> records;
};

// True for the sections read by readArchiveSections: ARCHIVE and RECORD+n.
bool isArchiveSection(const std::string& section);
// Reads [ARCHIVE] and every [RECORD+n] (any n, taken in n order). Unknown
// keys and values out of range are refused with the section and key named.
bool readArchiveSections(const Zu::IniFile& ini, ArchiveSettings* out, std::string* error);

}  // namespace dvrsim

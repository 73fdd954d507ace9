#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dvrsim/ArchiveSettings.h"
#include "dvrsim/Scenario.h"

namespace dvrsim {

// What the recorder has recorded, per camera: disjoint stretches of local
// time with their record type bits (1 continuous, 2 motion, 4 alarm, 8 the
// fourth kind; a minute may hold several). Built once from the scenario and
// then only read. Times are seconds since 1970 (the C time count); days and
// minutes are the PC's local calendar, as the client asks in it.
class Archive {
  public:
    static constexpr int kMinuteRecordSize = 12;
    static constexpr int kMinutesPerDay = 1440;

    // The archive of `cameras` cameras (4, 8 or 16); an archive that is not
    // enabled holds nothing.
    Archive(const ArchiveSettings& settings, int cameras, int videoStandard);

    int cameras() const { return cameras_; }
    int resolutionCode() const { return resolution_; }
    int frameRateCode() const { return frameRate_; }
    double framesPerSecond() const;
    // Frames of one second's GOP: the frame rate rounded, at least 1.
    int framesPerGop() const;
    bool sameSecondTimes() const { return sameSecondTimes_; }
    bool stampedPictures() const { return stampedPictures_; }

    // One flag per day 1..31 of the month: 1 when any camera recorded on that
    // day. Days the month does not have stay 0.
    std::array<uint8_t, 31> monthMarks(int year, int month) const;
    // The day's 1440 minute records of camera `channel` (0-based), hour-major,
    // 12 bytes each: data flag, 0, hour, minute, six zeros, the type bits
    // (16-bit big-endian). A date that does not exist gives records without data.
    std::vector<uint8_t> minuteRecords(int channel, int year, int month, int day) const;
    // The type bits recorded at `second`; 0 when nothing.
    int typeAt(int channel, int64_t second) const;
    // The recorded second nearest to `from` in the direction, `from` itself
    // included, and its type. False when there is none.
    bool nextRecorded(int channel, int64_t from, bool backward, int64_t* second, int* type) const;
    // True when any camera has a recorded second from `from` in the direction.
    bool anyRecorded(int64_t from, bool backward) const;

    // The C time of a local date and minute of the day (1440: the next day's
    // start); -1 when it cannot be represented.
    static int64_t localTime(const LocalDate& day, int minuteOfDay);

  private:
    struct Span {
        int64_t begin = 0;  // first second
        int64_t end = 0;    // one past the last second
        int type = 0;
    };
    // The OR of the types over [begin, end) of one camera.
    int typeOver(int channel, int64_t begin, int64_t end) const;
    void addPattern(const ArchiveSettings& settings, std::vector<std::vector<Span>>* raw) const;

    int cameras_;
    int resolution_;
    int frameRate_;
    bool sameSecondTimes_;
    bool stampedPictures_;
    std::array<std::vector<Span>, kChannels> spans_;  // sorted, disjoint, per camera
};

}  // namespace dvrsim

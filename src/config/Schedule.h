#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "foundation/IniFile.h"

namespace DVR {

// A weekly grid of 8 rows by 24 hourly cells, each a small code (0 to 9) whose
// meaning belongs to the recorder. Kept under the key "schedule" of its
// owner's section.
class Schedule {
  public:
    static constexpr int kRows = 8;
    static constexpr int kHours = 24;
    static constexpr int kCells = kRows * kHours;

    virtual ~Schedule() = default;
    virtual void setIndex(int index) { index_ = index; }
    virtual const char* sectionPrefix() const = 0;

    int index() const { return index_; }
    std::string sectionName() const;

    // Out-of-range rows or hours read as 0 and are not written.
    uint8_t cell(int row, int hour) const;
    void setCell(int row, int hour, uint8_t value);

    // A digit list of 192 cells, row 0 first; a missing value keeps the grid.
    void load(const Zu::IniFile& store);
    void save(Zu::IniFile& store) const;

    bool operator==(const Schedule&) const = default;

    std::array<uint8_t, kCells> cells;

  protected:
    explicit Schedule(uint8_t fill) { cells.fill(fill); }
    Schedule(const Schedule&) = default;
    Schedule& operator=(const Schedule&) = default;

  private:
    int index_ = -1;
};

// The recording schedule of a camera (section "CAMERA+n"); every cell 1.
class RecSchedule : public Schedule {
  public:
    RecSchedule() : Schedule(1) {}
    const char* sectionPrefix() const override { return "CAMERA"; }
};

// The schedule of an alarm output (section "ALARMOUT+n"); every cell 0.
class AlmSchedule : public Schedule {
  public:
    AlmSchedule() : Schedule(0) {}
    const char* sectionPrefix() const override { return "ALARMOUT"; }
};

}  // namespace DVR

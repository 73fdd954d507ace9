#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/IniFile.h"

namespace DVR {

// Motion detection of one channel (section "MOTION+n"): a grid of up to
// 100 x 100 cells, the region mode that fills it, and the alarm outputs,
// durations and cameras that motion drives.
class MotionDetect {
  public:
    static constexpr int kMaxSide = 100;
    static constexpr int kGridCells = kMaxSide * kMaxSide;
    static constexpr int kChannels = 16;

    enum Region { kRegionNone = 0, kRegionAll = 1, kRegionGrid = 2 };

    MotionDetect();

    void setIndex(int index) { index_ = index; }
    int index() const { return index_; }
    std::string sectionName() const;

    bool enable = false;
    int sensitivity = 0;
    std::array<int, kChannels> alarm{};          // flag list
    std::array<int, kChannels> alarmDuration{};  // digit list, 3 each by default
    std::array<int, kChannels> camera{};         // flag list

    int region() const { return region_; }
    // Stores the mode and applies it to the maxRow x maxCol cells: none clears
    // them, all sets them, the grid mode leaves them.
    void setRegion(int region);

    int maxRow() const { return maxRow_; }
    int maxCol() const { return maxCol_; }
    // Held to 0..100 so that the cells in use never pass the grid.
    void setGridSize(int rows, int cols);
    int cellCount() const { return maxRow_ * maxCol_; }

    // Cell (row, col) is byte row * maxCol + col; cells outside maxRow x maxCol
    // read as false and are not written.
    bool cell(int row, int col) const;
    void setCell(int row, int col, bool active);

    void load(const Zu::IniFile& store);
    void save(Zu::IniFile& store) const;

    // Equal when every field and the maxRow x maxCol cells in use are equal.
    bool operator==(const MotionDetect& other) const;

  private:
    bool inGrid(int row, int col) const;

    int index_ = -1;
    int region_ = kRegionAll;
    int maxRow_ = 18;
    int maxCol_ = 15;
    std::vector<uint8_t> grid_;  // kGridCells bytes, 1 = active
};

}  // namespace DVR

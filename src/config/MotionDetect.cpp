/*
 * Converts a channel's motion settings to and from its section and guards a fixed buffer of which
 * only the first maxRow x maxCol bytes are in use. Cells are packed by the current column count,
 * so a new size gives the same bytes other positions. For that reason load sets the size first,
 * then reads the cells, and applies the region mode last, which may overwrite them.
 */
#include "MotionDetect.h"

#include <algorithm>

#include "Encoding.h"

namespace DVR {

namespace {
constexpr const char* kPrefix = "MOTION";

int clampSide(int value) {
    return std::clamp(value, 0, MotionDetect::kMaxSide);
}
}  // namespace

// The whole buffer starts at 1 to agree with the initial region mode, so cells that a larger size
// brings into use later are active unless written before.
MotionDetect::MotionDetect() : grid_(kGridCells, 1) {
    alarmDuration.fill(3);
}

std::string MotionDetect::sectionName() const {
    return DVR::sectionName(kPrefix, index_);
}

void MotionDetect::setRegion(int region) {
    region_ = region;
    // Just the cells in use are filled: at 18 x 15 these are bytes 0 to 269, and the bytes behind
    // them keep their values.
    const auto cells = grid_.begin() + cellCount();
    if (region == kRegionNone) std::fill(grid_.begin(), cells, uint8_t(0));
    if (region == kRegionAll) std::fill(grid_.begin(), cells, uint8_t(1));
}

void MotionDetect::setGridSize(int rows, int cols) {
    maxRow_ = clampSide(rows);
    maxCol_ = clampSide(cols);
}

bool MotionDetect::inGrid(int row, int col) const {
    return row >= 0 && row < maxRow_ && col >= 0 && col < maxCol_;
}

bool MotionDetect::cell(int row, int col) const {
    // The range test must come first, as it stops the index from being formed for a cell outside.
    // With 15 columns, cell (2, 3) is byte 33.
    return inGrid(row, col) && grid_[size_t(row * maxCol_ + col)] != 0;
}

void MotionDetect::setCell(int row, int col, bool active) {
    if (inGrid(row, col)) grid_[size_t(row * maxCol_ + col)] = active ? 1 : 0;
}

void MotionDetect::load(const Zu::IniFile& store) {
    const std::string section = sectionName();
    enable = readSwitch(store, section, "enable", false);
    // Held back until the cells are read; applied here, its fill would be overwritten by the block
    // text.
    const int region = store.getInt(section, "region", 0);
    sensitivity = store.getInt(section, "sensitivity", 0);
    // A recorder's value above 100, or a negative one, would reach past the grid.
    setGridSize(store.getInt(section, "maxRow", 0), store.getInt(section, "maxCol", 0));

    // "block": one character per cell, row after row; "1" sets a cell, any
    // other character clears it. A short value sets only its leading cells, a
    // long one is cut at maxRow x maxCol; a missing one keeps the grid.
    const std::string block = store.getString(section, "block", "");
    const size_t cells = std::min(block.size(), size_t(cellCount()));
    for (size_t i = 0; i < cells; ++i)
        grid_[i] = block[i] == '1' ? 1 : 0;

    readList(store, section, "alarm", ListKind::Flag, alarm);
    readList(store, section, "camera", ListKind::Flag, camera);
    readList(store, section, "alarmDuration", ListKind::Digit, alarmDuration);
    // Mode 0 or 1 replaces the cells just read, while the grid mode keeps them. A missing region
    // key counts as 0 and so clears them.
    setRegion(region);
}

void MotionDetect::save(Zu::IniFile& store) const {
    const std::string section = sectionName();
    store.setInt(section, "enable", enable ? 1 : 0);
    store.setInt(section, "region", region_);
    store.setInt(section, "sensitivity", sensitivity);
    store.setInt(section, "maxRow", maxRow_);
    store.setInt(section, "maxCol", maxCol_);
    // Starts with every cell clear, so the loop has to mark just the active ones: a 2 x 3 grid
    // with only cell (1, 0) active gives "000100".
    std::string block(size_t(cellCount()), '0');
    for (size_t i = 0; i < block.size(); ++i)
        if (grid_[i] != 0) block[i] = '1';
    store.setString(section, "block", block);
    store.setString(section, "alarm", listText(ListKind::Flag, alarm));
    store.setString(section, "camera", listText(ListKind::Flag, camera));
    store.setString(section, "alarmDuration", listText(ListKind::Digit, alarmDuration));
}

bool MotionDetect::operator==(const MotionDetect& other) const {
    // The sizes are compared before the cells, so std::equal runs over the same cell count and
    // layout in both grids.
    return index_ == other.index_ && enable == other.enable && region_ == other.region_ &&
           sensitivity == other.sensitivity && maxRow_ == other.maxRow_ &&
           maxCol_ == other.maxCol_ &&
           std::equal(grid_.begin(), grid_.begin() + cellCount(), other.grid_.begin()) &&
           alarm == other.alarm && alarmDuration == other.alarmDuration && camera == other.camera;
}

}  // namespace DVR

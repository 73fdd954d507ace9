#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One custom pane layout: an N x N grid in which a pane may span several
// cells.
struct CustomPaneLayout {
    static constexpr int kMaxGrid = 8;
    static constexpr int kEmptyCell = -1;

    int id = 0;        // running number in load order, from 0
    std::string name;  // the section name, shown in the live view's layout list
    int grid = 0;      // N, 3..8
    int count = 0;     // panes shown, 1..N x N; every one of them has a cell
    // Row-major pane numbers 1..count; any other number is an empty cell.
    // Cells beyond N x N hold kEmptyCell.
    std::array<std::array<int, kMaxGrid>, kMaxGrid> cells{};
};

// The custom layouts of "pane.txt": one section per layout with the keys
// "layout" ("3x3".."8x8"), "data" (N x N pane numbers separated by blanks,
// row-major) and "count". A layout value is 1..8 for an N x N grid and
// 9 + k for custom layout k.
class CPaneLayoutMgr {
  public:
    static constexpr int kMaxGridLayout = 8;
    static constexpr int kFirstCustomLayout = 9;

    // Far more than the custom layouts of a grid of 8 x 8 take.
    static constexpr uint64_t kMaxFileBytes = 1024 * 1024;

    // Reads the file and builds the list. No file gives an empty list (true:
    // there are no custom layouts); one that exists but cannot be read (or is
    // larger than kMaxFileBytes) gives an empty list, false, and "Failed to
    // open '<path>' (why)" in readError(). Sections that do not make a usable layout
    // are skipped with a diagnostic line.
    bool load(const std::string& path);
    const std::string& readError() const { return readError_; }
    // The same from the file's text.
    void parse(const std::string& text);

    const std::vector<CustomPaneLayout>& layouts() const { return layouts_; }
    int count() const { return int(layouts_.size()); }
    // The custom layout for a layout value of 9 or more, or null.
    const CustomPaneLayout* customLayout(int layout) const;
    // A layout value (from a file or a command) is 1..8, or 9..8 + count.
    bool validLayout(int layout) const;

  private:
    std::vector<CustomPaneLayout> layouts_;
    std::string readError_;
};

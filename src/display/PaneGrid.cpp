#include "display/PaneGrid.h"

#include "display/CPaneLayoutMgr.h"

namespace display {

namespace {

// One axis of the grid: cell size and the spare pixels at both ends.
struct Axis {
    int cell = 0;
    int firstSpare = 0;
    int lastSpare = 0;
    int n = 1;

    Axis(int length, int cells) : n(cells) {
        cell = length / n;
        const int spare = length - cell * n;
        firstSpare = spare / 2;
        lastSpare = spare - firstSpare;
    }
    int start(int i) const { return i * cell + (i > 0 ? firstSpare : 0); }
    // The length of a run of `span` cells from cell `i`: a run that starts in
    // the first cell takes the first spare, one that ends in the last cell the
    // last spare.
    int length(int i, int span) const {
        return cell * span + (i == 0 ? firstSpare : 0) + (i + span == n ? lastSpare : 0);
    }
};

}  // namespace

std::vector<PanePlacement> layoutPage(int width, int height, int grid, int firstPane,
                                      const CustomPaneLayout* custom, int paneCount) {
    std::vector<PanePlacement> out;
    if (custom) grid = custom->grid;
    if (width <= 0 || height <= 0 || grid < 1 || grid > CustomPaneLayout::kMaxGrid || firstPane < 0)
        return out;
    const Axis xs(width, grid), ys(height, grid);
    auto place = [&](int pane, int col, int row, int colSpan, int rowSpan) {
        if (pane >= paneCount) return;
        PanePlacement p;
        p.pane = pane;
        p.rect = {xs.start(col), ys.start(row), xs.length(col, colSpan), ys.length(row, rowSpan)};
        p.noLeftBorder = col == 0;
        p.noTopBorder = row == 0;
        out.push_back(p);
    };
    if (!custom) {
        for (int r = 0; r < grid; ++r)
            for (int c = 0; c < grid; ++c)
                place(firstPane + r * grid + c, c, r, 1, 1);
        return out;
    }
    auto cell = [&](int r, int c) { return custom->cells[size_t(r)][size_t(c)]; };
    for (int k = 1; k <= custom->count; ++k) {
        int row = -1, col = -1;
        for (int i = 0; i < grid * grid && row < 0; ++i)
            if (cell(i / grid, i % grid) == k) row = i / grid, col = i % grid;
        if (row < 0) continue;  // no cell: not placed
        int colSpan = 1, rowSpan = 1;
        while (col + colSpan < grid && cell(row, col + colSpan) == k)
            ++colSpan;
        while (row + rowSpan < grid && cell(row + rowSpan, col) == k)
            ++rowSpan;
        place(firstPane + k - 1, col, row, colSpan, rowSpan);
    }
    return out;
}

}  // namespace display

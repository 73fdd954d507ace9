#pragma once

#include <vector>

#include "display/PaneRect.h"

struct CustomPaneLayout;

namespace display {

// Where one pane of a page goes.
struct PanePlacement {
    int pane = 0;  // index in the pane list
    PaneRect rect;
    bool noLeftBorder = false;  // starts in the first column
    bool noTopBorder = false;   // starts in the first row

    bool operator==(const PanePlacement&) const = default;
};

// Lays out one page in a `width` x `height` area: an N x N grid (`custom`
// null, `grid` N) or the custom layout `custom`, starting at pane
// `firstPane`. Cells are width / N by height / N; the spare pixels go half
// (rounded down) to the first column or row and the rest to the last. Panes
// past `paneCount` - 1 are not placed.
std::vector<PanePlacement> layoutPage(int width, int height, int grid, int firstPane,
                                      const CustomPaneLayout* custom, int paneCount);

}  // namespace display

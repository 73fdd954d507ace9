#pragma once

namespace display {

// A rectangle in pane or manager pixels; `x`, `y` the top left corner.
struct PaneRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const PaneRect&) const = default;
};

}  // namespace display

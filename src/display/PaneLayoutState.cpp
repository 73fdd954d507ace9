/*
 * Turns layout commands and paging steps into the layout and first pane of the page shown.
 * nextPage and previousPage only work out a first pane and hand it to setLayout, the one place
 * that changes either value. A page size of 0 marks a layout that cannot be shown.
 */
#include "display/PaneLayoutState.h"

#include <algorithm>

#include "display/CPaneLayoutMgr.h"

namespace display {

int PaneLayoutState::pageSize(int layout) const {
    if (layout >= 1 && layout <= CPaneLayoutMgr::kMaxGridLayout) return layout * layout;
    const CustomPaneLayout* c = custom_ ? custom_->customLayout(layout) : nullptr;
    return c ? c->count : 0;
}

PaneLayoutState::Change PaneLayoutState::setLayout(int layout, int first) {
    const int size = pageSize(layout);
    if (size <= 0 || first < -1) return Change::kInvalid;
    if (layout == layout_ && first == firstPane_) return Change::kUnchanged;
    const int before = layout_;
    // Layout 2 steps through panes 0, 4, 8 and 12 and then back to 0, since 12 + 4 is past 15.
    if (layout == layout_ && first == -1) {
        // The same layout command once more pages on within the first 16.
        firstPane_ = firstPane_ + size > 15 ? 0 : firstPane_ + size;
    } else {
        // With 98 panes and 16 to a page, a first pane of 90 becomes 82.
        firstPane_ = first == -1 ? 0 : std::min(first, std::max(0, paneCount_ - size));
        layout_ = layout;
    }
    previousLayout_ = before;
    return Change::kChanged;
}

int PaneLayoutState::pageNumber() const {
    const int size = pageSize();
    // Rounds up, because a page may start off a multiple of its size: pane 5 with 4 to a page
    // gives page 3.
    return size > 0 ? (firstPane_ + size - 1) / size + 1 : 1;
}

int PaneLayoutState::pageCount() const {
    const int size = pageSize();
    if (size <= 0) return 1;
    int pages = 1;
    // With 16 to a page, a largest grid of 8 and 98 panes, the starts 16, 32 and 48 count and 64
    // is past 63: 4 pages.
    for (int next = size; next <= maximumGrid_ * maximumGrid_ - 1 && next + size - 1 <= paneCount_ - 1;
         next += size)
        ++pages;
    return pages;
}

PaneLayoutState::Change PaneLayoutState::nextPage() {
    const int size = pageSize();
    if (size <= 0) return Change::kUnchanged;
    // The next page must start within the largest grid and end inside the
    // pane list.
    const int next = firstPane_ + size;
    if (next > maximumGrid_ * maximumGrid_ - 1 || next + size - 1 > paneCount_ - 1)
        return Change::kUnchanged;
    return setLayout(layout_, next);
}

PaneLayoutState::Change PaneLayoutState::previousPage() {
    if (firstPane_ <= 0) return Change::kUnchanged;
    return setLayout(layout_, std::max(0, firstPane_ - std::max(1, pageSize())));
}

void PaneLayoutState::setMaximumGrid(int grid) {
    maximumGrid_ = std::clamp(grid, 1, CPaneLayoutMgr::kMaxGridLayout);
}

}  // namespace display

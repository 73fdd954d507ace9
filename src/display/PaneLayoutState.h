#pragma once

class CPaneLayoutMgr;

namespace display {

// The layout state of a pane manager: the layout (1..8 for an N x N grid,
// 9 + k for custom layout k), the layout before the last change, the first
// pane of the page and the largest grid the owner allows. Pages always lie
// inside the pane list.
class PaneLayoutState {
  public:
    static constexpr int kDefaultLayout = 4;

    enum class Change {
        kInvalid,    // refused: nothing changed
        kUnchanged,  // valid, but the page stays as it was
        kChanged,    // layout or first pane changed: lay out and notify
    };

    explicit PaneLayoutState(int paneCount) : paneCount_(paneCount) {}

    // The custom layouts (may be null: only grids are valid then).
    void setCustomLayouts(const CPaneLayoutMgr* custom) { custom_ = custom; }
    const CPaneLayoutMgr* customLayouts() const { return custom_; }

    // Shows layout `layout` from pane `first`. `first` -1: the same layout
    // once more pages on within the first 16 panes, another layout starts
    // at pane 0. A layout that is not 1..8 or 9..8 + custom count, or a
    // first pane below -1, is refused; a first pane whose page would run
    // past the pane list is moved back so the page ends at the last pane.
    Change setLayout(int layout, int first);
    // The next page, while it lies within the largest grid and the pane list.
    Change nextPage();
    // The previous page, not below pane 0.
    Change previousPage();

    int layout() const { return layout_; }
    int previousLayout() const { return previousLayout_; }
    int firstPane() const { return firstPane_; }
    // Panes of one page of `layout`: N x N, or the custom layout's count;
    // 0 for a layout that is not valid.
    int pageSize(int layout) const;
    int pageSize() const { return pageSize(layout_); }
    // The page shown, counted from 1, and how many pages the layout has
    // within the largest grid and the pane list (paging as nextPage does).
    int pageNumber() const;
    int pageCount() const;
    void setMaximumGrid(int grid);
    int maximumGrid() const { return maximumGrid_; }

  private:
    const int paneCount_;
    const CPaneLayoutMgr* custom_ = nullptr;
    int layout_ = kDefaultLayout;
    int previousLayout_ = kDefaultLayout;
    int firstPane_ = 0;
    int maximumGrid_ = 8;
};

}  // namespace display

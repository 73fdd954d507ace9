/*
 * Checks the two halves of paging through panes. layoutPage() turns an area, a grid or custom
 * layout and a first pane into pixel rectangles, and PaneLayoutState decides which layout and
 * first pane are current as layout and page commands arrive. Custom layouts come from
 * CPaneLayoutMgr and must be handed to the state before it accepts values from 9 up. The state
 * answers a command with a Change that tells a real change from a no-op or a refusal.
 */
#include <gtest/gtest.h>

#include <vector>

#include "display/CPaneLayoutMgr.h"
#include "display/PaneGrid.h"
#include "display/PaneLayoutState.h"

namespace {

using display::PaneLayoutState;
using display::PanePlacement;
using display::PaneRect;
using Change = PaneLayoutState::Change;

// Panes are numbered 0 to 97, so a full 8x8 page can start at 34 at the latest (98 - 64).
constexpr int kPanes = 98;

// Every pixel of the area is covered by exactly one placed pane.
void expectTiles(const std::vector<PanePlacement>& placed, int width, int height) {
    std::vector<int> cover(size_t(width) * size_t(height), 0);
    // The bounds are asserted before the pixels are counted, because a rectangle outside the area
    // would index past the end of cover.
    for (const auto& p : placed) {
        ASSERT_GE(p.rect.x, 0);
        ASSERT_GE(p.rect.y, 0);
        ASSERT_LE(p.rect.x + p.rect.width, width) << "pane " << p.pane;
        ASSERT_LE(p.rect.y + p.rect.height, height) << "pane " << p.pane;
        for (int y = p.rect.y; y < p.rect.y + p.rect.height; ++y)
            for (int x = p.rect.x; x < p.rect.x + p.rect.width; ++x)
                ++cover[size_t(y) * size_t(width) + size_t(x)];
    }
    // Bad pixels are summed first, so a broken layout gives two failures and not one for every
    // pixel.
    int gaps = 0, overlaps = 0;
    for (int c : cover) {
        gaps += c == 0;
        overlaps += c > 1;
    }
    EXPECT_EQ(gaps, 0);
    EXPECT_EQ(overlaps, 0);
}

CPaneLayoutMgr layoutsFrom(const std::string& text) {
    CPaneLayoutMgr mgr;
    mgr.parse(text);
    return mgr;
}

TEST(PageLayout, GridCellsGiveSparePixelsToFirstAndLastColumnAndRow) {
    // 641 is 2 x 320 + 1, and a single spare pixel goes to the last column; rows work the same way
    // with 481. The two flags say whether the pane touches the left edge and the top edge.
    const auto p = display::layoutPage(641, 481, 2, 0, nullptr, kPanes);
    const std::vector<PanePlacement> expected = {
        {0, {0, 0, 320, 240}, true, true},
        {1, {320, 0, 321, 240}, false, true},
        {2, {0, 240, 320, 241}, true, false},
        {3, {320, 240, 321, 241}, false, false},
    };
    EXPECT_EQ(p, expected);

    // 803 = 4 x 200 + 3: one spare pixel to the first column, two to the last.
    const auto q = display::layoutPage(803, 803, 4, 16, nullptr, kPanes);
    ASSERT_EQ(q.size(), 16u);
    EXPECT_EQ(q[0].pane, 16);
    EXPECT_EQ(q[0].rect, (PaneRect{0, 0, 201, 201}));
    EXPECT_EQ(q[1].rect, (PaneRect{201, 0, 200, 201}));
    EXPECT_EQ(q[3].rect, (PaneRect{601, 0, 202, 201}));
    EXPECT_EQ(q[15].rect, (PaneRect{601, 601, 202, 202}));
}

TEST(PageLayout, EveryGridTilesTheAreaExactly) {
    for (int n = 1; n <= 8; ++n)
        for (auto [w, h] : {std::pair{641, 481}, {97, 61}, {800, 600}, {13, 9}}) {
            // The smallest area, 13 x 9, leaves cells one pixel wide at 8x8 with five columns to
            // spare, the hardest case for rounding.
            SCOPED_TRACE(::testing::Message() << n << "x" << n << " in " << w << "x" << h);
            const auto p = display::layoutPage(w, h, n, 0, nullptr, kPanes);
            EXPECT_EQ(p.size(), size_t(n * n));
            expectTiles(p, w, h);
        }
}

TEST(PageLayout, CustomLayoutSpansAndTiles) {
    const CPaneLayoutMgr mgr = layoutsFrom(
        "[big]\nlayout = 4x4\ndata = 1 1 2 3 1 1 4 5 6 7 8 9 10 11 12 13\ncount = 13\n"
        "[wide]\nlayout = 3x3\ndata = 1 2 2 1 2 2 3 4 5\ncount = 5\n");
    // Stop here if a section was refused, since customLayout() would then give null for a value
    // used below.
    ASSERT_EQ(mgr.count(), 2);

    // The grid argument is 0 because the custom layout brings its own. Pane numbers in the data
    // start at 1 and are offset by the first pane, so data pane 13 becomes 20 + 12 = 32.
    const auto big = display::layoutPage(400, 400, 0, 20, mgr.customLayout(9), kPanes);
    ASSERT_EQ(big.size(), 13u);
    EXPECT_EQ(big[0], (PanePlacement{20, {0, 0, 200, 200}, true, true}));
    EXPECT_EQ(big[1], (PanePlacement{21, {200, 0, 100, 100}, false, true}));
    EXPECT_EQ(big[3], (PanePlacement{23, {200, 100, 100, 100}, false, false}));
    EXPECT_EQ(big[5], (PanePlacement{25, {0, 200, 100, 100}, true, false}));
    EXPECT_EQ(big[12], (PanePlacement{32, {300, 300, 100, 100}, false, false}));
    expectTiles(big, 400, 400);

    // A span that ends in the last column takes the last column's spare
    // pixels too, so the page has no gap.
    const auto wide = display::layoutPage(302, 302, 0, 0, mgr.customLayout(10), kPanes);
    // 302 is 3 x 100 + 2, so the columns are 101, 100 and 101 wide. The second pane spans the last
    // two columns, 100 + 101 = 201.
    ASSERT_EQ(wide.size(), 5u);
    EXPECT_EQ(wide[0].rect, (PaneRect{0, 0, 101, 201}));
    EXPECT_EQ(wide[1].rect, (PaneRect{101, 0, 201, 201}));
    EXPECT_EQ(wide[4].rect, (PaneRect{201, 201, 101, 101}));
    expectTiles(wide, 302, 302);
}

TEST(PageLayout, PanesPastTheListAreNotPlaced) {
    // An 8x8 page from 90 has 64 cells but just panes 90 to 97 exist. The start is not moved back
    // here; setLayout() does that.
    const auto p = display::layoutPage(800, 800, 8, 90, nullptr, kPanes);
    ASSERT_EQ(p.size(), 8u);
    EXPECT_EQ(p.back().pane, 97);
}

// Repeats the layout command and collects the first pane after each.
std::vector<int> repeated(PaneLayoutState& s, int layout, int times) {
    std::vector<int> firsts;
    for (int i = 0; i < times; ++i) {
        // A first pane of -1 means none was given, which lets a repeated layout step on. The
        // answer is kChanged even where the first pane ends up the same.
        EXPECT_EQ(s.setLayout(layout, -1), Change::kChanged);
        firsts.push_back(s.firstPane());
    }
    return firsts;
}

TEST(PageLayout, RepeatedLayoutCommandPagesWithinTheFirstSixteen) {
    PaneLayoutState s(kPanes);
    EXPECT_EQ(s.layout(), 4);
    EXPECT_EQ(repeated(s, 4, 2), (std::vector<int>{0, 0}));  // 0 + 16 > 15
    // The first call switches to 2x2 at pane 0, the next ones add 4, and 12 + 4 = 16 passes 15 and
    // wraps to 0. Just the first pane is tested: 3x3 may start at 9 although it then shows panes
    // up to 17.
    EXPECT_EQ(repeated(s, 2, 5), (std::vector<int>{0, 4, 8, 12, 0}));
    // Repeating a layout records that layout as the previous one too, while a call that answers
    // kUnchanged leaves the record alone.
    EXPECT_EQ(s.previousLayout(), 2);
    EXPECT_EQ(repeated(s, 3, 3), (std::vector<int>{0, 9, 0}));
    EXPECT_EQ(s.previousLayout(), 3);
    EXPECT_EQ(s.setLayout(5, 5), Change::kChanged);
    EXPECT_EQ(s.previousLayout(), 3);
    EXPECT_EQ(s.setLayout(5, 5), Change::kUnchanged);
    EXPECT_EQ(s.previousLayout(), 3);
}

TEST(PageLayout, NextAndPreviousPageStayInsideTheGridAndTheList) {
    const CPaneLayoutMgr mgr = layoutsFrom(
        "[big]\nlayout = 4x4\ndata = 1 1 2 3 1 1 4 5 6 7 8 9 10 11 12 13\ncount = 13\n");
    // A page may start below maxGrid x maxGrid, here 64 for a maximum of 8. Layout 9 steps by its
    // 13 panes and stops at 52, because 65 is past that limit. The repeated last value shows that
    // a further nextPage() stays put.
    struct Case {
        int layout, maxGrid;
        std::vector<int> firsts;  // after each nextPage until it stops
    } cases[] = {
        {4, 8, {16, 32, 48, 48}},
        {7, 8, {49, 49}},  // 49..97 is the last page of the list
        {8, 8, {0}},
        {9, 8, {13, 26, 39, 52, 52}},
        {2, 2, {0}},  // the owner allows 2 x 2 at most: panes 0..3
        {1, 3, {1, 2, 3, 4, 5, 6, 7, 8, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "layout " << c.layout << " max " << c.maxGrid);
        PaneLayoutState s(kPanes);
        s.setCustomLayouts(&mgr);
        s.setMaximumGrid(c.maxGrid);
        // Not compared with kChanged, because the state already starts in layout 4 and may have
        // nothing to change.
        ASSERT_NE(s.setLayout(c.layout, 0), Change::kInvalid);
        std::vector<int> firsts;
        for (size_t i = 0; i < c.firsts.size(); ++i) {
            s.nextPage();
            firsts.push_back(s.firstPane());
        }
        EXPECT_EQ(firsts, c.firsts);
        // Back to the start, never below 0.
        while (s.firstPane() > 0)
            ASSERT_EQ(s.previousPage(), Change::kChanged);
        EXPECT_EQ(s.previousPage(), Change::kUnchanged);
        EXPECT_EQ(s.firstPane(), 0);
    }
}

TEST(PageLayout, ThePageNumberAndCountFollowTheSteps) {
    PaneLayoutState s(kPanes);
    // The count is the largest grid's panes divided by the page size, rounded up: for 3x3, 64 / 9
    // gives 8 pages.
    const struct {
        int layout, pages;
    } cases[] = {{1, 64}, {2, 16}, {3, 8}, {4, 4}, {6, 2}, {7, 2}, {8, 1}};
    for (const auto& c : cases) {
        ASSERT_NE(s.setLayout(c.layout, 0), Change::kInvalid);
        EXPECT_EQ(s.pageCount(), c.pages) << c.layout;
        EXPECT_EQ(s.pageNumber(), 1);
        int steps = 1;
        while (s.nextPage() == Change::kChanged) ++steps;
        EXPECT_EQ(steps, c.pages) << "nextPage reaches each page " << c.layout;
        EXPECT_EQ(s.pageNumber(), c.pages);
    }
    s.setMaximumGrid(4);
    s.setLayout(2, 0);
    EXPECT_EQ(s.pageCount(), 4) << "within the largest grid";
}

TEST(PageLayout, InvalidLayoutOrFirstPaneChangesNothing) {
    const CPaneLayoutMgr mgr = layoutsFrom(
        "[big]\nlayout = 4x4\ndata = 1 1 2 3 1 1 4 5 6 7 8 9 10 11 12 13\ncount = 13\n");
    PaneLayoutState s(kPanes);
    ASSERT_EQ(s.setLayout(3, 9), Change::kChanged);
    // Layout 9 is refused here because the manager is not attached until later. Negative first
    // panes other than -1 are refused, not raised to 0.
    for (auto [layout, first] : {std::pair{0, 0}, {-4, 0}, {9, 0}, {12, 0}, {3, -2}, {2, -99}}) {
        SCOPED_TRACE(::testing::Message() << layout << "," << first);
        EXPECT_EQ(s.setLayout(layout, first), Change::kInvalid);
        EXPECT_EQ(s.layout(), 3);
        EXPECT_EQ(s.firstPane(), 9);
        EXPECT_EQ(s.previousLayout(), 4);
    }
    s.setCustomLayouts(&mgr);
    EXPECT_EQ(s.setLayout(9, 0), Change::kChanged);
    // The page size of a custom layout is its pane count, 13, and not the 16 cells of its grid.
    EXPECT_EQ(s.pageSize(), 13);
    EXPECT_EQ(s.setLayout(10, 0), Change::kInvalid);
}

TEST(PageLayout, FirstPaneFromOutsideIsHeldInsideTheList) {
    PaneLayoutState s(kPanes);
    // The start is lowered until the page is full: 4x4 from 90 becomes 98 - 16 = 82. A given first
    // pane is held by the list and not by the paging limit, so a single pane may start at 97.
    struct Case {
        int layout, first, expected;
    } cases[] = {{4, 90, 82}, {7, 60, 49}, {8, 97, 34}, {1, 97, 97}, {2, 94, 94}, {2, 95, 94}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.layout << "," << c.first);
        ASSERT_EQ(s.setLayout(c.layout, c.first), Change::kChanged);
        EXPECT_EQ(s.firstPane(), c.expected);
        EXPECT_LE(s.firstPane() + s.pageSize() - 1, kPanes - 1);
        // Going back to pane 0 makes the next case a real change; otherwise 2x2 from 95 would land
        // on 94 again and answer kUnchanged.
        s.setLayout(1, 0);
    }
}

}  // namespace

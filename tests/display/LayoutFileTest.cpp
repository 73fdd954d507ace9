/*
 * Feeds layout text to CPaneLayoutMgr, as a string through parse() and as files through load(),
 * and checks which sections become custom layouts. Accepted sections get ids from 0 and are
 * addressed as layout values from 9 up, after the plain grids 1 to 8. Refused sections are printed
 * to stdout, while a failed load() shows in its result and readError(). The last test checks how
 * ViewLayoutFile reports a refused file from write() and read().
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "display/CPaneLayoutMgr.h"
#include "display/ViewLayoutFile.h"
#include "support/TempDir.h"

namespace {

// The pane numbers of the first N x N cells, row-major.
std::vector<int> cellsOf(const CustomPaneLayout& l) {
    std::vector<int> out;
    for (int r = 0; r < l.grid; ++r)
        for (int c = 0; c < l.grid; ++c)
            out.push_back(l.cells[size_t(r)][size_t(c)]);
    return out;
}

// Eight sections go in and two come out; a refused section must not stop the ones after it from
// being read.
TEST(LayoutFile, SectionsInFileOrderBadOnesSkippedWithDiagnostics) {
    const std::string text =
        "[Zed big]\n"
        "layout = 4x4\n"
        "data = 1 1 2 3 1 1 4 5 6 7 8 9 10 11 12 13\n"
        "count = 13\n"
        "[Nine]\n"
        "layout = 9x9\n"
        "data = 1\n"
        "count = 1\n"
        "[Short]\n"
        "layout = 4x4\n"
        "data = 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\n"
        "count = 15\n"
        "[Alpha 3]\n"
        "layout = 3x3\n"
        "data = 1  1 2\t1 1 3 4 x 5\n"  // runs of blanks; text reads as 0, an empty cell
        "count = 5\n"
        "[Count zero]\n"
        "layout = 3x3\n"
        "data = 1 2 3 4 5 6 7 8 9\n"
        "[Count too big]\n"
        "layout = 3x3\n"
        "data = 1 2 3 4 5 6 7 8 9\n"
        "count = 10\n"
        "[Pane without cell]\n"
        "layout = 3x3\n"
        "data = 1 2 3 4 5 6 8 8 9\n"
        "count = 9\n"
        "[No layout]\n"
        "data = 1\n";
    CPaneLayoutMgr mgr;
    testing::internal::CaptureStdout();
    mgr.parse(text);
    const std::string out = testing::internal::GetCapturedStdout();
    // The grid is checked first: the 9x9 section also has too little data, yet just its layout is
    // reported. A missing count prints as empty brackets. The count of 9 is refused because the
    // data names pane 8 twice and leaves pane 7 without a cell.
    EXPECT_EQ(out,
              "CPaneLayoutMgr::Load unsupport layout:[9x9]\n"
              "CPaneLayoutMgr::Load invalid data layout:[4x4] data:[1 2 3 4 5 6 7 8 9 10 11 12 13 "
              "14 15]\n"
              "CPaneLayoutMgr::Load invalid count layout:[3x3] data:[1 2 3 4 5 6 7 8 9] count:[]\n"
              "CPaneLayoutMgr::Load invalid count layout:[3x3] data:[1 2 3 4 5 6 7 8 9] "
              "count:[10]\n"
              "CPaneLayoutMgr::Load invalid count layout:[3x3] data:[1 2 3 4 5 6 8 8 9] "
              "count:[9]\n"
              "CPaneLayoutMgr::Load unsupport layout:[]\n");

    ASSERT_EQ(mgr.count(), 2);
    const CustomPaneLayout& big = mgr.layouts()[0];
    EXPECT_EQ(big.id, 0);
    EXPECT_EQ(big.name, "Zed big");
    EXPECT_EQ(big.grid, 4);
    EXPECT_EQ(big.count, 13);
    EXPECT_EQ(cellsOf(big), (std::vector<int>{1, 1, 2, 3, 1, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    // The cell array is larger than a 4x4 grid needs, so cells outside the grid must read as
    // empty, not as a pane.
    EXPECT_EQ(big.cells[0][4], CustomPaneLayout::kEmptyCell);
    EXPECT_EQ(big.cells[7][7], CustomPaneLayout::kEmptyCell);

    // Alpha 3 is the fourth section but gets id 1, since refused sections use up no id.
    const CustomPaneLayout& alpha = mgr.layouts()[1];
    EXPECT_EQ(alpha.id, 1);
    EXPECT_EQ(alpha.name, "Alpha 3");
    EXPECT_EQ(cellsOf(alpha), (std::vector<int>{1, 1, 2, 1, 1, 3, 4, 0, 5}));
}

TEST(LayoutFile, LayoutValuesAcceptedOnlyForGridsAndLoadedLayouts) {
    CPaneLayoutMgr mgr;
    testing::internal::CaptureStdout();
    mgr.parse(
        "[a]\nlayout = 3x3\ndata = 1 2 3 4 5 6 7 8 9\ncount = 9\n"
        "[b]\nlayout = 8x8\ndata =\ncount = 1\n");
    // Section b has no data items: skipped.
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(mgr.count(), 1);
    // With one layout loaded, 9 is the highest valid value. The extreme ints matter because a
    // range check that subtracts first, as in INT_MIN - 9, would overflow.
    struct Case {
        int layout;
        bool valid;
    } cases[] = {{0, false},  {1, true},   {8, true},        {9, true},
                 {10, false}, {-1, false}, {INT_MAX, false}, {INT_MIN, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        EXPECT_EQ(mgr.validLayout(c.layout), c.valid);
        // A plain grid such as 8 is valid but has no custom layout, so its lookup gives null.
        EXPECT_EQ(mgr.customLayout(c.layout) != nullptr, c.layout == 9);
    }
}

// No file means no custom layouts; a file that is there but cannot be read is
// an error the window tells.
TEST(LayoutFile, AMissingFileIsNoLayoutsAnUnreadableOneAnError) {
    veyra_test::TempDir dir;
    CPaneLayoutMgr mgr;
    ASSERT_TRUE(veyra_test::writeFile(dir.file("pane.txt"),
                                      "[x]\nlayout = 3x3\ndata = 1 1 1 1 1 1 1 1 1\ncount = 1\n"));
    EXPECT_TRUE(mgr.load(dir.file("pane.txt")));
    EXPECT_EQ(mgr.count(), 1);
    // A missing file counts as success, yet it still replaces what was loaded before, so value 9
    // turns invalid again.
    EXPECT_TRUE(mgr.load(dir.file("missing.txt")));
    EXPECT_EQ(mgr.count(), 0);
    EXPECT_EQ(mgr.readError(), "");
    EXPECT_FALSE(mgr.validLayout(9));

    const std::string folder = dir.file("folder.txt");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    EXPECT_FALSE(mgr.load(folder));
    EXPECT_EQ(mgr.count(), 0);
    EXPECT_EQ(mgr.readError(), "Failed to open '" + folder + "' (it is a folder)");
    EXPECT_TRUE(mgr.load(dir.file("pane.txt")));
    EXPECT_EQ(mgr.readError(), "") << "a later load that works clears it";
}

// The custom layouts are read at start: a file far too large, or a pipe in
// its place, gives no layouts and never holds the start.
TEST(LayoutFile, AFarTooLargeCustomLayoutFileOrAPipeGivesNone) {
    veyra_test::TempDir dir;
    CPaneLayoutMgr mgr;
    std::string big;
    // Valid sections are repeated until the text just passes the limit, which leaves size as the
    // reason for the refusal.
    while (big.size() <= CPaneLayoutMgr::kMaxFileBytes)
        big += "[x]\nlayout = 3x3\ndata = 1 1 1 1 1 1 1 1 1\ncount = 1\n";
    ASSERT_TRUE(veyra_test::writeFile(dir.file("pane.txt"), big));
    EXPECT_FALSE(mgr.load(dir.file("pane.txt")));
    EXPECT_EQ(mgr.count(), 0);
    // Opening a pipe for reading normally blocks until a writer comes, and none does here, so a
    // plain open would hang the test.
    ASSERT_EQ(mkfifo(dir.file("pipe.txt").c_str(), 0600), 0);
    EXPECT_FALSE(mgr.load(dir.file("pipe.txt")));
}

// A view's layout file: a link is not written through, and a file that
// cannot be one is refused with why.
TEST(ViewLayoutFileTest, ALinkIsRefusedAndBadFilesSayWhy) {
    veyra_test::TempDir dir;
    ViewLayoutFile::Content content;
    content.panes.push_back({0, "Gate", 3});
    ASSERT_TRUE(ViewLayoutFile::write(dir.file("Wall.txt"), content));
    EXPECT_EQ(ViewLayoutFile::read(dir.file("Wall.txt")).content.panes.size(), 1u);

    ASSERT_TRUE(veyra_test::writeFile(dir.file("precious"), "mine"));
    // The link points at a file with known content, so a write that followed it, or merely
    // truncated the target, would show when precious is read back.
    ASSERT_EQ(symlink(dir.file("precious").c_str(), dir.file("Linked.txt").c_str()), 0);
    std::string why;
    EXPECT_FALSE(ViewLayoutFile::write(dir.file("Linked.txt"), content, &why));
    EXPECT_EQ(why, "it is a symbolic link");
    EXPECT_EQ(veyra_test::readFile(dir.file("precious")), "mine");

    // The padding alone is kMaxBytes long, so with the header the file is over the limit. This
    // error ends with a newline, unlike the text from readError().
    ASSERT_TRUE(veyra_test::writeFile(dir.file("Big.txt"),
                                      "[Big]\nlayout = 4\n" +
                                          std::string(ViewLayoutFile::kMaxBytes, '#') + "\n"));
    EXPECT_EQ(ViewLayoutFile::read(dir.file("Big.txt")).error,
              "Failed to open '" + dir.file("Big.txt") + "' (it is too large)\n");
    ASSERT_TRUE(veyra_test::writeFile(dir.file("Cut.txt"), "layout = 4\n[Cut]\n"));
    EXPECT_EQ(ViewLayoutFile::read(dir.file("Cut.txt")).error,
              "Failed to open '" + dir.file("Cut.txt") +
                  "' (a key comes before the first [section])\n");
}

}  // namespace

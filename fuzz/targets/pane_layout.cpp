// pane.txt, the custom pane layouts: every layout taken has a grid of 3 to 8,
// a count within it, a cell for every pane and empty cells outside the grid;
// layout values find exactly the layouts taken.
#include <string>

#include "FuzzSupport.h"
#include "display/CPaneLayoutMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CPaneLayoutMgr manager;
    manager.parse(std::string(reinterpret_cast<const char*>(data), size));
    for (int i = 0; i < manager.count(); ++i) {
        const CustomPaneLayout& l = manager.layouts()[size_t(i)];
        if (l.id != i) fuzz::fail("layout id");
        if (l.grid < 3 || l.grid > CustomPaneLayout::kMaxGrid) fuzz::fail("grid out of range");
        if (l.count < 1 || l.count > l.grid * l.grid) fuzz::fail("count out of range");
        std::vector<bool> seen(size_t(l.count) + 1, false);
        for (int r = 0; r < CustomPaneLayout::kMaxGrid; ++r)
            for (int c = 0; c < CustomPaneLayout::kMaxGrid; ++c) {
                const int k = l.cells[size_t(r)][size_t(c)];
                if (r >= l.grid || c >= l.grid) {
                    if (k != CustomPaneLayout::kEmptyCell) fuzz::fail("cell outside the grid");
                } else if (k >= 1 && k <= l.count) {
                    seen[size_t(k)] = true;
                }
            }
        for (int k = 1; k <= l.count; ++k)
            if (!seen[size_t(k)]) fuzz::fail("a pane without a cell");
        if (manager.customLayout(CPaneLayoutMgr::kFirstCustomLayout + i) != &l)
            fuzz::fail("layout value does not find its layout");
    }
    if (manager.customLayout(CPaneLayoutMgr::kFirstCustomLayout + manager.count()) != nullptr)
        fuzz::fail("a layout value past the list");
    for (int v : {0, -1, 1 << 30, -(1 << 30)})
        manager.validLayout(v);
    return 0;
}

#include "display/CPaneLayoutMgr.h"

#include <cerrno>
#include <cstdio>
#include <sstream>

#include "foundation/DateTime.h"
#include "foundation/IniFile.h"

namespace {

// The grid named by a "layout" value, or 0.
int gridOf(const std::string& value) {
    // The position gives the size: "3x3" at index 0 returns 3, "8x8" at index 5 returns 8. The
    // match is exact, so "3X3" returns 0.
    static const char* const kNames[] = {"3x3", "4x4", "5x5", "6x6", "7x7", "8x8"};
    for (int i = 0; i < 6; ++i)
        if (value == kNames[i]) return i + 3;
    return 0;
}

// The blank-separated items of a "data" value.
std::vector<std::string> splitItems(const std::string& data) {
    std::vector<std::string> items;
    size_t pos = 0;
    while (pos < data.size()) {
        while (pos < data.size() && (data[pos] == ' ' || data[pos] == '\t'))
            ++pos;
        // Without this, blanks at the end of the data would add an empty item and spoil the count.
        if (pos >= data.size()) break;
        size_t end = pos;
        while (end < data.size() && data[end] != ' ' && data[end] != '\t')
            ++end;
        items.push_back(data.substr(pos, end - pos));
        pos = end;
    }
    return items;
}

// Section names in the order the text holds them (the store keeps them
// sorted); a repeated name keeps its first place.
std::vector<std::string> sectionsInFileOrder(const std::string& text) {
    std::vector<std::string> names;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        Zu::StringUtil::trim(line);
        // The length is tested first because front and back need a line that is not empty.
        if (line.size() < 2 || line.front() != '[' || line.back() != ']') continue;
        std::string name = line.substr(1, line.size() - 2);
        bool seen = false;
        // A name listed twice would make parse add the same layout twice.
        for (const auto& n : names)
            seen = seen || n == name;
        if (!seen) names.push_back(name);
    }
    return names;
}

// True when every pane 1..count has at least one cell of the grid.
bool everyPaneHasCell(const CustomPaneLayout& l) {
    // Slot 0 stays unused, so pane numbers serve as indexes.
    std::vector<bool> found(size_t(l.count) + 1, false);
    for (int r = 0; r < l.grid; ++r)
        for (int c = 0; c < l.grid; ++c) {
            const int k = l.cells[size_t(r)][size_t(c)];
            if (k >= 1 && k <= l.count) found[size_t(k)] = true;
        }
    for (int k = 1; k <= l.count; ++k)
        if (!found[size_t(k)]) return false;
    return true;
}

}  // namespace

bool CPaneLayoutMgr::load(const std::string& path) {
    layouts_.clear();
    readError_.clear();
    std::string text;
    // Bounded, and never a pipe that would hold the start.
    if (const int error = Zu::SafeFile::readLimited(path, kMaxFileBytes, &text)) {
        if (error == ENOENT) return true;  // no custom layouts
        readError_ = "Failed to open '" + path + "' (" + Zu::SafeFile::errorText(error) + ")";
        printf("CPaneLayoutMgr::Load %s\n", readError_.c_str());
        return false;
    }
    parse(text);
    return true;
}

void CPaneLayoutMgr::parse(const std::string& text) {
    layouts_.clear();
    Zu::IniFile ini;
    ini.parse(text);
    for (const std::string& section : sectionsInFileOrder(text)) {
        const std::string layout = ini.getString(section, "layout", "");
        const std::string data = ini.getString(section, "data", "");
        const std::string count = ini.getString(section, "count", "");
        CustomPaneLayout l;
        l.grid = gridOf(layout);
        if (l.grid == 0) {
            printf("CPaneLayoutMgr::Load unsupport layout:[%s]\n", layout.c_str());
            continue;
        }
        const std::vector<std::string> items = splitItems(data);
        // An exact count keeps every index below inside the grid: "4x4" needs 16 items, and 15 or
        // 17 are refused.
        if (int64_t(items.size()) != int64_t(l.grid) * l.grid) {
            printf("CPaneLayoutMgr::Load invalid data layout:[%s] data:[%s]\n", layout.c_str(),
                   data.c_str());
            continue;
        }
        for (auto& row : l.cells)
            row.fill(CustomPaneLayout::kEmptyCell);
        // Item 6 of a 4x4 grid goes to row 6 / 4 = 1, column 6 % 4 = 2.
        for (size_t i = 0; i < items.size(); ++i)
            l.cells[i / size_t(l.grid)][i % size_t(l.grid)] = Zu::StringUtil::leadingInt(items[i]);
        // A count beyond the grid, or a pane without a cell, would place panes
        // nowhere or page past the end of the pane list.
        l.count = Zu::StringUtil::leadingInt(count);
        // The range is tested before everyPaneHasCell, which sizes a vector by the count. A count
        // of 4 with only panes 1 to 3 in the cells is refused.
        if (l.count < 1 || l.count > l.grid * l.grid || !everyPaneHasCell(l)) {
            printf("CPaneLayoutMgr::Load invalid count layout:[%s] data:[%s] count:[%s]\n",
                   layout.c_str(), data.c_str(), count.c_str());
            continue;
        }
        // Skipped sections use up no number, so id is also the index in layouts_ and the layout
        // value is 9 + id.
        l.id = int(layouts_.size());
        l.name = section;
        layouts_.push_back(l);
    }
}

const CustomPaneLayout* CPaneLayoutMgr::customLayout(int layout) const {
    // With two layouts loaded, 9 and 10 are found and 11 gives null.
    if (layout < kFirstCustomLayout || int64_t(layout) - kFirstCustomLayout >= count())
        return nullptr;
    return &layouts_[size_t(layout - kFirstCustomLayout)];
}

bool CPaneLayoutMgr::validLayout(int layout) const {
    return (layout >= 1 && layout <= kMaxGridLayout) || customLayout(layout) != nullptr;
}

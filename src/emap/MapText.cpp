/*
 * Derives the texts of map frames and their dialog from a group and its maps, changing neither.
 */
#include "emap/MapText.h"

#include "display/CaptureName.h"
#include "emap/CMapGroup.h"

namespace MapText {

std::string frameTitle(const CMapGroup& group, const CMapInfo* current) {
    std::string file = "Empty";
    if (group.hasFile() && group.count() > 0) {
        file = group.path();
        // "/maps/site.ini" becomes "site.ini" here and "site" below; a path without a slash is
        // kept whole.
        const size_t slash = file.find_last_of('/');
        if (slash != std::string::npos) file.erase(0, slash + 1);
        const std::string ext = ".ini";
        // The length test must come first: the sizes are unsigned, and the subtraction would wrap
        // for names shorter than the extension.
        if (file.size() >= ext.size() &&
            file.compare(file.size() - ext.size(), ext.size(), ext) == 0)
            file.erase(file.size() - ext.size());
    }
    const std::string map = current && !current->name.empty() ? current->name : "Empty";
    return file + " - " + map;
}

std::string checkMapDialog(bool modify, const std::string& name, const std::string& picturePath,
                           const CMapGroup& group, const CMapInfo* editing) {
    if (name.empty() || picturePath.empty())
        return modify ? "Can not modify the map!" : "Can not create the map!";
    const CMapInfo* same = group.findByName(name);
    // Comparing the objects, not the names, lets a map being modified keep its own name. For a new
    // map `editing` is null, so a match is refused.
    if (same && same != editing) return modify ? "Already exist name!!" : "Already exist name!";
    return {};
}

std::string defaultFileName(const CMapGroup& group) {
    const CMapInfo* first = group.at(0);
    if (!first || first->name.empty()) return "MapGroup.ini";
    const std::string safe = CaptureName::safePart(first->name);
    // safePart names an empty rest "DVR"; a map group is better named for what it is.
    if (safe == "DVR" && first->name != "DVR") return "MapGroup.ini";
    return safe + ".ini";
}

}  // namespace MapText

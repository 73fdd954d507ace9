// Map group files: any file loads without fault against two configured
// servers; every item kept names one of them with a number within its limits
// and a position inside its picture (when it has one); and the written form of what loaded loads
// back to the same written form.
#include <optional>

#include "FuzzSupport.h"
#include "emap/CMapGroup.h"
#include "emap/MapServers.h"

namespace {

class TwoServers : public MapServers {
  public:
    bool empty() const override { return false; }
    int idOf(const std::string& name) const override {
        if (name == "DVR1") return 1;
        if (name == "DVR 2") return 2;
        return -1;
    }
    std::string nameOf(int id) const override {
        return id == 1 ? "DVR1" : id == 2 ? "DVR 2" : std::string();
    }
    Limits limits(int id) const override {
        Limits l;
        if (id == 1) l = {16, 16, 4};
        if (id == 2) l = {4, 4, 1};
        return l;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::writeTempFile("group.map", data, size);
    TwoServers servers;
    const bool sized = size & 1;
    CMapGroup::PictureSizer sizer;
    if (sized)
        sizer = [](const std::string&) { return std::optional<std::pair<int, int>>({640, 480}); };
    CMapGroup group;
    if (group.load(path, servers, sizer) != CMapGroup::LoadResult::kLoaded) return 0;
    for (int m = 0; m < group.count(); ++m) {
        const CMapInfo* map = group.at(m);
        for (MapItemType type :
             {MapItemType::kCamera, MapItemType::kAlarmIn, MapItemType::kAlarmOut})
            for (const auto& item : map->items(type)) {
                if (item->entryId != 1 && item->entryId != 2) fuzz::fail("item of no server");
                const MapServers::Limits l = servers.limits(item->entryId);
                const int limit = type == MapItemType::kCamera    ? l.cameras
                                  : type == MapItemType::kAlarmIn ? l.alarmInputs
                                                                  : l.alarmOutputs;
                if (item->number < 0 || item->number >= limit) fuzz::fail("item number");
                // A map that only items name has no picture to clamp into.
                if (sized && !map->picturePath.empty() &&
                    (item->x < 0 || item->x > 640 || item->y < 0 || item->y > 480))
                    fuzz::fail("item outside its picture");
            }
    }
    const std::string text = group.toText(servers);
    const std::string copy =
        fuzz::writeTempFile("copy.map", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    CMapGroup again;
    if (again.load(copy, servers, sizer) != CMapGroup::LoadResult::kLoaded)
        fuzz::fail("the written group does not load");
    if (again.toText(servers) != text) fuzz::fail("a group changed by a write and a load");
    return 0;
}

/*
 * Keeps an ordered list of maps in memory and moves it to and from a group file. load() empties
 * the group, builds maps and items section by section, corrects positions and sorts by number;
 * toText() turns the current order back into the same format, and save() puts that text on disk.
 * Items refer to their server by entry id in memory but by name in the file, so both directions
 * need MapServers. Item sections find their map by its name, so two maps sharing a name would
 * merge on loading. The group owns the maps and hands out raw pointers to them.
 */
#include "emap/CMapGroup.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdio>

#include "emap/MapGeometry.h"
#include "emap/MapItemLook.h"
#include "emap/MapServers.h"
#include "foundation/DateTime.h"
#include "foundation/IniFile.h"

namespace {

// The number after the "+" of a section name such as "Map+3", or -1 when the
// name does not split at "+" into exactly two parts with a decimal second one.
int sectionNumber(const std::string& section) {
    const size_t plus = section.find('+');
    if (plus == std::string::npos || section.find('+', plus + 1) != std::string::npos) return -1;
    const std::string digits = section.substr(plus + 1);
    // The digit test comes before the conversion because from_chars accepts a minus sign: "Map+-5"
    // gives -1 here, not -5. "Map+" fails as empty.
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    int value = -1;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Digits that do not fit an int, as in "Map+99999999999", end here as -1.
    if (error != std::errc() || end != digits.data() + digits.size()) return -1;
    return value;
}

// How many items of a kind the server has; valid numbers run from 0 to one less.
int limitOf(MapItemType type, const MapServers::Limits& limits) {
    switch (type) {
        case MapItemType::kCamera:
            return limits.cameras;
        case MapItemType::kAlarmIn:
            return limits.alarmInputs;
        case MapItemType::kAlarmOut:
            break;
    }
    return limits.alarmOutputs;
}

}  // namespace

CMapInfo* CMapGroup::at(int index) const {
    return index >= 0 && index < count() ? maps_[static_cast<size_t>(index)].get() : nullptr;
}

// Compares addresses, not names. Null gives -1, since append() lets no null into the list.
int CMapGroup::indexOf(const CMapInfo* map) const {
    for (int i = 0; i < count(); ++i)
        if (maps_[static_cast<size_t>(i)].get() == map) return i;
    return -1;
}

CMapInfo* CMapGroup::findByName(const std::string& name) const {
    for (const auto& m : maps_)
        if (m->name == name) return m.get();
    return nullptr;
}

// The pointer returned stays good while the list grows or is reordered: the vector moves the
// owning pointers, not the maps.
CMapInfo* CMapGroup::append(std::unique_ptr<CMapInfo> map) {
    if (!map) return nullptr;
    maps_.push_back(std::move(map));
    return maps_.back().get();
}

bool CMapGroup::remove(int index) {
    if (!at(index)) return false;
    maps_.erase(maps_.begin() + index);
    return true;
}

// With maps A, B, C, D, moveMap(0, 3) gives B, C, A, D and moveMap(3, 1) gives A, D, B, C.
bool CMapGroup::moveMap(int from, int dropIndex) {
    if (!at(from) || dropIndex < 0 || dropIndex > count()) return false;
    if (dropIndex == from || dropIndex == from + 1) return false;
    // Ownership is taken out first; erasing a slot that still owned the map would delete it.
    std::unique_ptr<CMapInfo> map = std::move(maps_[static_cast<size_t>(from)]);
    maps_.erase(maps_.begin() + from);
    // The drop index was counted before the map was taken out: a map moved
    // forward lands one place earlier in the shortened list.
    const int insertAt = dropIndex > from ? dropIndex - 1 : dropIndex;
    maps_.insert(maps_.begin() + insertAt, std::move(map));
    return true;
}

int CMapGroup::removeEntry(int entryId) {
    int removed = 0;
    for (auto& m : maps_)
        removed += m->removeItemsOf(entryId);
    return removed;
}

// ---------------------------------------------------------------- reading

CMapGroup::LoadResult CMapGroup::load(const std::string& path, const MapServers& servers,
                                      const PictureSizer& sizer) {
    // Path and list are reset before anything can fail, so a failed load leaves an empty group
    // under the new path, not the previous maps.
    path_ = path;
    maps_.clear();
    loadError_.clear();
    Zu::SafeFile::removeStaleTemporaries(path);
    Zu::IniFile store;
    if (store.read(path, kMaxBytes) != 0) {
        // EBADMSG stands for contents that are no INI text. Other errors concern the file itself,
        // and their text is kept for loadError().
        if (store.readError() == EBADMSG) {
            std::printf("CMapGroup::loadMapGroup '%s' is no INI file\n", path.c_str());
            return LoadResult::kNotMapFile;
        }
        loadError_ = Zu::SafeFile::errorText(store.readError());
        std::printf("CMapGroup::loadMapGroup cannot open '%s': %s\n", path.c_str(),
                    loadError_.c_str());
        return LoadResult::kUnreadable;
    }
    // Tested after reading, so a missing or damaged file is reported as such even when no server
    // is configured.
    if (servers.empty()) return LoadResult::kNoServers;

    // The map a section belongs to, made when it is first named.
    auto mapNamed = [this](const std::string& name, const std::string& picture) {
        // An item section may come before the section of its map. The map then starts with number
        // -1 and whatever picture that section gives, and its own section fills in both later.
        CMapInfo* map = findByName(name);
        return map ? map : append(std::make_unique<CMapInfo>(name, picture, -1));
    };
    for (const auto& [section, keys] : store.sections()) {
        // Every map and item section names its map; one that does not (text
        // of another kind, damage) adds nothing, and no map without a name.
        if (!store.hasKey(section, "mapname")) {
            std::printf("CMapGroup::loadMapGroup [%s] names no map; skipped\n",
                        Zu::StringUtil::printable(section).c_str());
            continue;
        }
        const std::string name = store.getString(section, "mapname", "");
        const std::string picture = store.getString(section, "mappath", "");
        CMapInfo* map = mapNamed(name, picture);

        // toText() writes three keys for a map, six for an alarm and seven for a camera, so the
        // count tells them apart.
        if (keys.size() == 2 || keys.size() == 3) {
            map->picturePath = picture;
            int number = store.getInt(section, "mapno", -1);
            // Without a "mapno" the section name supplies the number: [Map+4] gives 4.
            if (number == -1) number = sectionNumber(section);
            map->number = number;
            continue;
        }

        // The map exists by now, so it stays in the group even when its items are dropped below.
        const int entryId = servers.idOf(store.getString(section, "servername", ""));
        if (entryId < 0) continue;
        const int type = store.getInt(section, "type", -1);
        // Checked before the cast, because limitOf() and the switch below handle just these three
        // values.
        if (type < 1 || type > 3) continue;
        const auto itemType = static_cast<MapItemType>(type);
        const int number = store.getInt(section, "number", 0);
        // Numbers count from 0: on a server with 16 cameras, 15 is kept and 16 is dropped.
        if (number < 0 || number >= limitOf(itemType, servers.limits(entryId))) {
            std::printf("CMapGroup::loadMapGroup [%s] number %d is not on the server; dropped\n",
                        section.c_str(), number);
            continue;
        }
        const int x = store.getInt(section, "positionx", 0);
        const int y = store.getInt(section, "positiony", 0);
        switch (itemType) {
            case MapItemType::kCamera:
                map->addItem(CMapCameraItem(
                    entryId, number, x, y,
                    MapItemLook::normaliseDirection(store.getInt(section, "direction", 0))));
                break;
            case MapItemType::kAlarmIn:
                map->addItem(CMapAlarmInItem(entryId, number, x, y));
                break;
            case MapItemType::kAlarmOut:
                map->addItem(CMapAlarmOutItem(entryId, number, x, y));
                break;
        }
    }

    // A file without any map (an empty or unrelated text file) is no group:
    // every group that was saved holds at least one map.
    if (count() == 0) return LoadResult::kNotMapFile;
    if (count() == 1) {
        // A lone section with an empty "mapname" still makes a map, so the count alone does not
        // rule out an unrelated file.
        const CMapInfo& only = *maps_.front();
        if (!only.hasItems() && only.name.empty() && only.picturePath.empty())
            return LoadResult::kNotMapFile;
    }

    if (sizer) {
        for (auto& m : maps_) {
            // Finding a picture's size may mean reading the file, so maps with nothing to clamp
            // are passed over.
            if (!m->hasItems() || m->picturePath.empty()) continue;
            const auto size = sizer(m->picturePath);
            if (!size) continue;
            for (auto* list : {&m->cameras, &m->alarmInputs, &m->alarmOutputs}) {
                for (auto& item : *list) {
                    item->x = MapGeometry::clampItemCoordinate(item->x, size->first);
                    item->y = MapGeometry::clampItemCoordinate(item->y, size->second);
                }
            }
        }
    } else {
        // Without a sizer the right and bottom edges are unknown, so just negative values are
        // corrected: (-5, 900) becomes (0, 900).
        for (auto& m : maps_)
            for (auto* list : {&m->cameras, &m->alarmInputs, &m->alarmOutputs})
                for (auto& item : *list) {
                    item->x = std::max(item->x, 0);
                    item->y = std::max(item->y, 0);
                }
    }

    // Maps left without a number hold -1 and come first, in the order they were first named: 2,
    // -1, 0 becomes -1, 0, 2.
    std::stable_sort(maps_.begin(), maps_.end(),
                     [](const auto& a, const auto& b) { return a->number < b->number; });
    return LoadResult::kLoaded;
}

// ---------------------------------------------------------------- writing

std::string CMapGroup::toText(const MapServers& servers) const {
    Zu::IniFile store;
    // Declared outside the map loop so that section names stay unique: two cameras on the first
    // map and one on the second become Camera+1, Camera+2 and Camera+3.
    int counters[3] = {0, 0, 0};
    const char* prefixes[3] = {"Camera+", "AlarmIn+", "AlarmOut+"};
    for (int k = 0; k < count(); ++k) {
        const CMapInfo& map = *maps_[static_cast<size_t>(k)];
        const std::string section = "Map+" + std::to_string(k);
        store.setString(section, "mapname", map.name);
        store.setString(section, "mappath", map.picturePath);
        // The position is written, not map.number, so the file has the current order even before
        // save() renumbers. Keep this section at two or three keys, or load() takes it for an
        // item.
        store.setInt(section, "mapno", k);
        for (MapItemType type :
             {MapItemType::kCamera, MapItemType::kAlarmIn, MapItemType::kAlarmOut}) {
            const int kind = static_cast<int>(type) - 1;
            for (const auto& item : map.items(type)) {
                // The cast to CMapCameraItem below relies on this test.
                if (item->type() != type) continue;
                const std::string server = servers.nameOf(item->entryId);
                // load() finds servers by name, so an item without one could not be placed again.
                // The counter goes up after this test, which leaves no gap in the numbering.
                if (server.empty()) continue;
                const std::string s = prefixes[kind] + std::to_string(++counters[kind]);
                if (type == MapItemType::kCamera)
                    store.setInt(s, "direction",
                                 static_cast<const CMapCameraItem&>(*item).direction);
                store.setString(s, "mapname", map.name);
                store.setString(s, "servername", server);
                store.setInt(s, "number", item->number);
                store.setInt(s, "positionx", item->x);
                store.setInt(s, "positiony", item->y);
                store.setInt(s, "type", static_cast<int>(type));
            }
        }
    }
    return store.toText();
}

bool CMapGroup::save(const std::string& path, const MapServers& servers, std::string* why) {
    const std::string target = path.empty() ? path_ : path;
    // With neither a path given nor one of its own, the group is not written and *why stays
    // untouched.
    if (target.empty()) return false;
    if (const int error = Zu::SafeFile::writeAtomically(target, toText(servers), 0644)) {
        const std::string reason = Zu::SafeFile::errorText(error);
        std::printf("CMapGroup::saveMapGroup cannot write '%s': %s\n", target.c_str(),
                    reason.c_str());
        if (why) *why = reason;
        return false;
    }
    // Path and numbers change after the write has succeeded, so a failed save leaves the group in
    // memory as it was.
    path_ = target;
    for (int k = 0; k < count(); ++k)
        maps_[static_cast<size_t>(k)]->number = k;
    return true;
}

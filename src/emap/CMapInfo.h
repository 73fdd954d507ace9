#pragma once

#include <memory>
#include <string>
#include <vector>

#include "emap/CMapBaseItem.h"

// One map of a group: its name (unique within the group), its picture file,
// its number (-1 until set; the group is sorted by it after loading) and the
// items placed on it, one list per type in the order they were added.
//
// User-interface thread.
class CMapInfo {
  public:
    using ItemList = std::vector<std::unique_ptr<CMapBaseItem>>;

    CMapInfo() = default;
    CMapInfo(std::string mapName, std::string picture, int mapNumber = -1)
        : name(std::move(mapName)), picturePath(std::move(picture)), number(mapNumber) {}
    CMapInfo(const CMapInfo&) = delete;
    CMapInfo& operator=(const CMapInfo&) = delete;

    std::string name;
    std::string picturePath;
    int number = -1;

    // An item without a server is refused (null). When the map holds the same
    // recorder item already, that one only takes the new position (a camera
    // keeps its direction); otherwise a copy is appended. The map's item.
    CMapBaseItem* addItem(const CMapBaseItem& item);
    // Deletes the item of the same type, server and number; false when none.
    bool removeItem(const CMapBaseItem& item);
    bool contains(const CMapBaseItem& item) const;
    CMapBaseItem* find(MapItemType type, int entryId, int number) const;
    // Deletes every item of the server entry; how many went.
    int removeItemsOf(int entryId);
    bool hasItems() const {
        return !cameras.empty() || !alarmInputs.empty() || !alarmOutputs.empty();
    }

    ItemList& items(MapItemType type);
    const ItemList& items(MapItemType type) const;

    ItemList cameras;
    ItemList alarmInputs;
    ItemList alarmOutputs;
};

/*
 * Keeps a map's items in one list per type, where addItem holds each pair of entryId and number
 * unique by updating the position of an existing item instead of adding a second.
 */
#include "emap/CMapInfo.h"

#include <algorithm>

CMapInfo::ItemList& CMapInfo::items(MapItemType type) {
    switch (type) {
        case MapItemType::kCamera:
            return cameras;
        case MapItemType::kAlarmIn:
            return alarmInputs;
        case MapItemType::kAlarmOut:
            break;
    }
    return alarmOutputs;
}

const CMapInfo::ItemList& CMapInfo::items(MapItemType type) const {
    // The cast lets both versions share one switch; the non-const one only picks a list and
    // changes no member.
    return const_cast<CMapInfo*>(this)->items(type);
}

CMapBaseItem* CMapInfo::find(MapItemType type, int entryId, int itemNumber) const {
    for (const auto& i : items(type))
        if (i->entryId == entryId && i->number == itemNumber) return i.get();
    return nullptr;
}

CMapBaseItem* CMapInfo::addItem(const CMapBaseItem& item) {
    if (item.entryId < 0) return nullptr;
    if (CMapBaseItem* existing = find(item.type(), item.entryId, item.number)) {
        existing->x = item.x;
        existing->y = item.y;
        return existing;
    }
    ItemList& list = items(item.type());
    // The list owns a clone, so the caller's item may be a temporary, as in CMapGroup::load.
    list.push_back(item.clone());
    return list.back().get();
}

bool CMapInfo::removeItem(const CMapBaseItem& item) {
    ItemList& list = items(item.type());
    auto it =
        std::find_if(list.begin(), list.end(), [&](const auto& i) { return i->sameAs(item); });
    if (it == list.end()) return false;
    // A caller that passed the stored item itself must not use that reference after this line.
    list.erase(it);
    return true;
}

bool CMapInfo::contains(const CMapBaseItem& item) const {
    return find(item.type(), item.entryId, item.number) != nullptr;
}

int CMapInfo::removeItemsOf(int entryId) {
    int removed = 0;
    for (ItemList* list : {&cameras, &alarmInputs, &alarmOutputs}) {
        const auto before = list->size();
        std::erase_if(*list, [entryId](const auto& i) { return i->entryId == entryId; });
        removed += static_cast<int>(before - list->size());
    }
    return removed;
}

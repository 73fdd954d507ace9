/*
 * Keeps the slots of views, map frames and monitor windows, and passes live frames from connection
 * threads to the windows that show their camera. Slots hold plain pointers that the table does not
 * own, so a window has to be removed here before it is destroyed. Adding and removing take the
 * lock that routing holds, so a slot does not change under a frame on its way.
 */
#include "display/ViewTable.h"

#include <mutex>

#include "display/CVeyraPane.h"
#include "display/MapFrameSlot.h"
#include "model/ServerEntry.h"

ViewTable::ViewTable() = default;

int ViewTable::addView(CVeyraPane* view) {
    std::lock_guard<media::DecodeMutex> guard(media::decodeLock());
    // A freed slot is used again: with 0 and 2 taken, the next view gets 1.
    for (int i = 0; i < kViewSlots; ++i) {
        if (!views_[i]) {
            views_[i] = view;
            return i;
        }
    }
    return -1;
}

void ViewTable::removeView(int slot) {
    if (slot < 0 || slot >= kViewSlots) return;
    std::lock_guard<media::DecodeMutex> guard(media::decodeLock());
    views_[slot] = nullptr;
    // The active pane is an index within the active view, so it is cleared along with it.
    if (activeView == slot) {
        activeView = -1;
        activePane = -1;
    }
}

CVeyraPane* ViewTable::view(int slot) const {
    if (slot < 0 || slot >= kViewSlots) return nullptr;
    // No lock is taken here, because routeLiveFrame calls this with the decode lock already held.
    return views_[slot];
}

std::vector<CVeyraPane*> ViewTable::views() const {
    std::vector<CVeyraPane*> out;
    for (CVeyraPane* v : views_)
        if (v) out.push_back(v);
    return out;
}

int ViewTable::addMapFrame(MapFrameSlot* frame) {
    std::unique_lock<std::shared_mutex> guard(mapSlotsLock_);
    for (int i = 0; i < kMapSlots; ++i) {
        if (!maps_[i]) {
            maps_[i] = frame;
            return i;
        }
    }
    return -1;
}

void ViewTable::removeMapFrame(int slot) {
    if (slot < 0 || slot >= kMapSlots) return;
    // Routing holds this lock shared for its whole pass over the maps. Once the exclusive lock is
    // granted, no thread is still inside the frame through this table, and none will find it
    // afterwards.
    std::unique_lock<std::shared_mutex> guard(mapSlotsLock_);
    maps_[slot] = nullptr;
    if (activeMap == slot) activeMap = -1;
}

MapFrameSlot* ViewTable::mapFrame(int slot) const {
    if (slot < 0 || slot >= kMapSlots) return nullptr;
    std::shared_lock<std::shared_mutex> guard(mapSlotsLock_);
    return maps_[slot];
}

std::vector<MapFrameSlot*> ViewTable::mapFrames() const {
    std::shared_lock<std::shared_mutex> guard(mapSlotsLock_);
    std::vector<MapFrameSlot*> out;
    for (MapFrameSlot* m : maps_)
        if (m) out.push_back(m);
    return out;
}

bool ViewTable::mapShowsCamera(int entryId, int channel) const {
    // Works on a copy of the list, so the slots lock is released before the frames are asked.
    for (MapFrameSlot* m : mapFrames())
        if (m->showsCamera(entryId, channel)) return true;
    return false;
}

QWidget* ViewTable::monitorFrame(int index) const {
    return index >= 0 && index < kMonitorSlots ? monitors_[index] : nullptr;
}

void ViewTable::setMonitorFrame(int index, QWidget* frame) {
    if (index >= 0 && index < kMonitorSlots) monitors_[index] = frame;
}

void ViewTable::routeLiveFrame(const model::ServerEntry& entry, uint16_t codec,
                               const CDataHdr& header, uint8_t* payload, size_t size) {
    if (size == 0) return;
    {
        // The inner scope releases the map slots lock before the decode lock is taken. Maps are
        // served before the channel check and get the frame even when no pane shows the camera.
        std::shared_lock<std::shared_mutex> guard(mapSlotsLock_);
        for (MapFrameSlot* m : maps_)
            if (m) m->routeLiveFrame(entry.id(), codec, header, payload, size);
    }
    const int channel = header.ch();
    if (channel < 0 || channel >= model::ServerEntry::kItems) return;
    std::unique_lock<media::DecodeMutex> decodeHeld(media::decodeLock());
    const model::CameraItem& camera = entry.cameras[channel];
    // The camera's view and pane are read under the decode lock, which their changes also need. A
    // view index outside the slots, such as -1, gives null and the frame goes to no pane.
    CVeyraPane* v = view(camera.viewIndex);
    if (!v) return;
    // The held lock is handed along, which is why it is a unique_lock and not a lock_guard.
    v->putFrame(camera.paneIndex, codec, header, payload, size, decodeHeld);
}

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <shared_mutex>
#include <vector>

#include "media/CDataHdr.h"
#include "media/DecodeLock.h"

class CVeyraPane;
class MapFrameSlot;
class QWidget;

namespace model {
class ServerEntry;
}

// The main window's table of the windows that show video and maps: 90 view
// slots (live and search views), 90 map slots, 9 monitor slots (monitors 2
// to 10), and the active view, pane and map frame.
//
// Guards: the view slots are guarded by the decode lock (media::decodeLock):
// the user-interface thread changes them under it, connection threads read
// them under it when they route frames. The map slots have a lock of their
// own (mapSlotsLock_), taken before a map frame's lock, so the lock order is:
// map slots lock, map frame lock, decode lock, a pane's lock, read queue lock.
// The monitor slots and the active fields belong to the user-interface thread.
class ViewTable {
  public:
    static constexpr int kViewSlots = 90;
    static constexpr int kMapSlots = 90;
    static constexpr int kMonitorSlots = 9;

    ViewTable();

    // User-interface thread. The first free slot (its index), or -1 when all
    // are taken.
    int addView(CVeyraPane* view);
    // Frees the slot (under the decode lock); the view stays the caller's.
    void removeView(int slot);
    // The view of a slot, or null. User-interface thread, or any thread
    // holding the decode lock.
    CVeyraPane* view(int slot) const;
    std::vector<CVeyraPane*> views() const;  // user-interface thread

    int addMapFrame(MapFrameSlot* frame);  // user-interface thread; -1 when full
    void removeMapFrame(int slot);         // waits for frames being routed to it
    MapFrameSlot* mapFrame(int slot) const;  // user-interface thread
    std::vector<MapFrameSlot*> mapFrames() const;  // user-interface thread
    // A map video window anywhere shows the camera (user-interface thread).
    bool mapShowsCamera(int entryId, int channel) const;

    QWidget* monitorFrame(int index) const;  // index 0..8: monitors 2..10
    void setMonitorFrame(int index, QWidget* frame);

    int activeView = -1;
    int activePane = -1;
    int activeMap = -1;

    // A connection thread: a live frame of the entry: first to every map
    // frame, then, under the decode lock, to the live view pane that shows
    // the camera of the frame's channel.
    void routeLiveFrame(const model::ServerEntry& entry, uint16_t codec, const CDataHdr& header,
                        uint8_t* payload, size_t size);

  private:
    std::array<CVeyraPane*, kViewSlots> views_{};     // guarded by the decode lock
    mutable std::shared_mutex mapSlotsLock_;
    std::array<MapFrameSlot*, kMapSlots> maps_{};      // guarded by mapSlotsLock_
    std::array<QWidget*, kMonitorSlots> monitors_{};   // user-interface thread
};

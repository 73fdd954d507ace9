#pragma once

#include <cstddef>
#include <cstdint>

#include "media/CDataHdr.h"

// What the view table needs of a map frame (the e-map windows): live frames
// for its video windows, and whether one of them shows a camera.
class MapFrameSlot {
  public:
    virtual ~MapFrameSlot() = default;

    // A connection thread: a live frame of the entry's channel. The frame
    // takes its own lock (the map frame lock, outside the decode lock) and
    // hands the frame to its video window of that camera, if it has one.
    virtual void routeLiveFrame(int entryId, uint16_t codec, const CDataHdr& header,
                                uint8_t* payload, size_t size) = 0;
    // User-interface thread: a video window of this frame shows the camera.
    virtual bool showsCamera(int entryId, int channel) const = 0;
    // User-interface thread: the entry disconnected; close its video windows.
    virtual void releaseEntry(int entryId) = 0;
    // User-interface thread: repaint the items (connection or alarm states
    // changed).
    virtual void refreshItems() = 0;
};

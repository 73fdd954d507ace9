#pragma once

#include "media/FrameInfo.h"

namespace media {

// Told when a pane has a new picture; the video pane asks for a repaint.
class PictureSink {
  public:
    virtual ~PictureSink() = default;

    // Called on the delivering thread with the pane's lock held, after the
    // picture memory and the frame information were updated. It only asks
    // for a repaint (a queued call to the user-interface thread); it must not
    // paint, wait for the user-interface thread or take the decode lock.
    virtual void pictureReady(int paneIndex, const FrameInfo& info) = 0;
};

}  // namespace media

#pragma once

#include "display/PaneRect.h"

namespace display {

// Screen modes: how a picture fits its pane.
constexpr int kScreenModeTrim4x3 = 0;   // trimmed to multiples of 4 x 3 pixels, centred
constexpr int kScreenModeTrim16x9 = 1;  // trimmed to multiples of 16 x 9 pixels, centred
constexpr int kScreenModeFull = 2;      // the whole pane (the default)
constexpr int kScreenModeOriginal = 3;  // the picture's own size, centred, when it fits

bool validScreenMode(int mode);

// Where a `pictureWidth` x `pictureHeight` picture is drawn in a pane of
// `paneWidth` x `paneHeight`. An unknown mode draws over the whole pane.
PaneRect fitPicture(int screenMode, int paneWidth, int paneHeight, int pictureWidth,
                    int pictureHeight);

}  // namespace display

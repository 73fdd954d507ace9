/*
 * Computes the rectangle a picture is drawn into, in pane pixels. The trim modes depend on the
 * pane size alone, the original-size mode also on the picture, and the remaining cases fill the
 * pane. An empty pane gives an empty rectangle.
 */
#include "display/PictureFit.h"

namespace display {

namespace {

// The pane trimmed to multiples of `w` x `h` pixels, the spare split around it.
PaneRect trimmed(int paneWidth, int paneHeight, int w, int h) {
    // Only the remainder is cut, so the pane's shape is roughly kept: 101 x 50 with 4 x 3 gives
    // 100 x 48 at (0, 1).
    const int spareX = paneWidth % w, spareY = paneHeight % h;
    return {spareX / 2, spareY / 2, paneWidth - spareX, paneHeight - spareY};
}

}  // namespace

bool validScreenMode(int mode) {
    return mode >= kScreenModeTrim4x3 && mode <= kScreenModeOriginal;
}

PaneRect fitPicture(int screenMode, int paneWidth, int paneHeight, int pictureWidth,
                    int pictureHeight) {
    if (paneWidth <= 0 || paneHeight <= 0) return {};
    switch (screenMode) {
        case kScreenModeTrim4x3:
            return trimmed(paneWidth, paneHeight, 4, 3);
        case kScreenModeTrim16x9:
            return trimmed(paneWidth, paneHeight, 16, 9);
        case kScreenModeOriginal:
            if (pictureWidth > 0 && pictureHeight > 0 && paneWidth >= pictureWidth &&
                paneHeight >= pictureHeight)
                return {(paneWidth - pictureWidth) / 2, (paneHeight - pictureHeight) / 2,
                        pictureWidth, pictureHeight};
            return {0, 0, paneWidth, paneHeight};
        default:
            return {0, 0, paneWidth, paneHeight};
    }
}

}  // namespace display

/*
 * Turns press, move and release into scroll commands. The press fixes the mode, each accepted move
 * shifts the reference point, and the release ends the gesture wherever it happens.
 */
#include "emap/MapThumbnailInput.h"

void MapThumbnailInput::press(int x, int y, bool insideViewRect) {
    mode_ = insideViewRect ? Mode::kDragging : Mode::kPressed;
    lastX_ = x;
    lastY_ = y;
}

MapThumbnailInput::Command MapThumbnailInput::move(int x, int y, bool insideThumbnail) {
    // Outside the thumbnail the last position stays, so coming back in yields the whole distance
    // at once.
    if (mode_ != Mode::kDragging || !insideThumbnail) return {};
    Command c{Command::Kind::kMove, x - lastX_, y - lastY_};
    lastX_ = x;
    lastY_ = y;
    if (c.x == 0 && c.y == 0) return {};
    return c;
}

MapThumbnailInput::Command MapThumbnailInput::release(int x, int y, bool insideThumbnail) {
    // Copied before the reset, as the old mode still decides the command. Pressed at x 10, moved
    // to 14 and released at 15, a drag gives 4, then 1.
    const Mode mode = mode_;
    mode_ = Mode::kNone;
    if (!insideThumbnail) return {};
    if (mode == Mode::kDragging) {
        if (x == lastX_ && y == lastY_) return {};
        return {Command::Kind::kMove, x - lastX_, y - lastY_};
    }
    if (mode == Mode::kPressed) return {Command::Kind::kCentre, x, y};
    return {};
}

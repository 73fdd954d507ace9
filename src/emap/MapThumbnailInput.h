#pragma once

// The mouse on the map thumbnail, without a window: a press inside the view
// rectangle starts dragging it, a plain click centres the map on the release
// point. A drag moves the map by the distance since the last mouse position
// (so the view follows the cursor, not the distance since the press again
// and again).
class MapThumbnailInput {
  public:
    enum class Mode { kNone = 0, kPressed = 1, kDragging = 2 };

    struct Command {
        enum class Kind { kNone, kMove, kCentre };
        Kind kind = Kind::kNone;
        int x = 0;  // kMove: the distance; kCentre: the point (thumbnail pixels)
        int y = 0;
        bool operator==(const Command&) const = default;
    };

    void press(int x, int y, bool insideViewRect);
    Command move(int x, int y, bool insideThumbnail);
    Command release(int x, int y, bool insideThumbnail);

    Mode mode() const { return mode_; }

  private:
    Mode mode_ = Mode::kNone;
    int lastX_ = 0;
    int lastY_ = 0;
};

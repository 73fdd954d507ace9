#pragma once

#include <optional>
#include <vector>

// The geometry of a map frame without any window: where the picture lies in
// the window, its scroll ranges, turning window points into picture points,
// the overview thumbnail and fitting pictures into the map list's squares.
namespace MapGeometry {

constexpr int kIconSize = 32;         // item icons are square
constexpr int kThumbnailWidth = 150;  // the overview thumbnail's width
constexpr int kListPictureSize = 80;  // the map list's pictures

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool contains(int px, int py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
    bool operator==(const Rect&) const = default;
};

// One axis of the frame: whether the picture is larger than the window, by
// how much (the overflow) and the scroll bar's page and maximum (overflow +
// page). The page is overflow / d for the smallest d from 10 upward that
// divides the overflow (the overflow itself when no smaller one does).
struct Axis {
    bool scrolls = false;
    int overflow = 0;
    int page = 0;
    int maximum = 0;

    bool operator==(const Axis&) const = default;
};

int scrollDivisor(int overflow);
Axis axis(int pictureSize, int windowSize);
// Along an axis where the picture is smaller than the window it is centred:
// (window - picture) / 2; otherwise 0.
int origin(int pictureSize, int windowSize);
int clampScroll(int position, const Axis& axis);

// A picture of `pictureWidth` x `pictureHeight` (0 x 0: none) in a window.
struct Layout {
    bool hasPicture = false;
    int originX = 0;
    int originY = 0;
    Axis horizontal;
    Axis vertical;
};
Layout layout(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight);

// A picture point is shown at p + origin - scroll; a window point is the
// picture point w + scroll - origin.
inline int toWindow(int picture, int originAt, int scroll) {
    return picture + originAt - scroll;
}
inline int toPicture(int window, int originAt, int scroll) {
    return window + scroll - originAt;
}

// An item position read from a file or dropped that lies outside the picture
// is moved in so that its icon is wholly inside (as far as the picture is
// larger than the icon); a position inside stays.
int clampItemCoordinate(int value, int pictureSize);

// The thumbnail: 150 pixels wide, 150 * height / width high; placed at
// (window width - 151, 1) while the frame has a picture and one axis scrolls.
int thumbnailHeight(int pictureWidth, int pictureHeight);
std::optional<Rect> thumbnailPlacement(const Layout& layout, int pictureWidth, int pictureHeight,
                                       int windowWidth);
// The visible part of the picture in thumbnail coordinates, each side limited
// to the thumbnail.
Rect thumbnailViewRect(int scrollX, int scrollY, int windowWidth, int windowHeight,
                       int pictureWidth, int pictureHeight, int thumbWidth, int thumbHeight);
// Thumbnail pixels to picture pixels (divided by the scale 150 / picture width).
int thumbnailToPicture(int thumbnailValue, int pictureWidth);

// The scroll position after a thumbnail command: moved by `dx`, `dy`
// thumbnail pixels, or centred on the thumbnail point (`dx`, `dy`); clamped.
struct Scroll {
    int x = 0;
    int y = 0;
    bool operator==(const Scroll&) const = default;
};
Scroll scrollByThumbnail(const Scroll& current, int dx, int dy, const Layout& layout,
                         int pictureWidth);
Scroll centreByThumbnail(int tx, int ty, int windowWidth, int windowHeight, const Layout& layout,
                         int pictureWidth);

// A w x h picture in a W x H square: scaled down by one factor (the side that
// overflows more sets it) when larger, never enlarged, centred.
Rect fitInto(int width, int height, int boxWidth, int boxHeight);

// The map list's drop: the first item whose left edge plus 40 reaches the
// cursor's x (both in the list's content coordinates), or the item count.
int listDropIndex(const std::vector<int>& itemLefts, int cursorX);

}  // namespace MapGeometry

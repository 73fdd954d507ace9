/*
 * Pure integer arithmetic that ties window, picture and thumbnail coordinates together, with no
 * state of its own. layout() runs origin() and axis() once per dimension, and the Layout it
 * returns later limits scroll positions and decides whether a thumbnail appears. Thumbnail
 * commands pass through thumbnailToPicture() and then clampScroll(), so they end on a position the
 * layout allows. Products of two sizes are formed in 64 bits before the division, so large
 * pictures do not overflow an int.
 */
#include "emap/MapGeometry.h"

#include <algorithm>
#include <cstdint>

namespace MapGeometry {

// An overflow of 300 gives 10, hence a page of 30 and a maximum of 330; the prime 997 gives
// itself, hence a page of 1. The 1 for no overflow keeps the result usable as a divisor.
int scrollDivisor(int overflow) {
    if (overflow <= 0) return 1;
    for (int d = 10; d < overflow; ++d)
        if (overflow % d == 0) return d;
    return overflow;
}

Axis axis(int pictureSize, int windowSize) {
    Axis a;
    if (pictureSize <= windowSize || pictureSize <= 0) return a;
    a.scrolls = true;
    // A negative window size counts as 0, so the overflow is at most the picture size.
    a.overflow = pictureSize - std::max(windowSize, 0);
    a.page = a.overflow / scrollDivisor(a.overflow);
    a.maximum = a.overflow + a.page;
    return a;
}

int origin(int pictureSize, int windowSize) {
    return pictureSize < windowSize ? (windowSize - pictureSize) / 2 : 0;
}

int clampScroll(int position, const Axis& a) {
    if (!a.scrolls) return 0;
    // The limit is the overflow, not the scroll bar's maximum, which is one page larger: with
    // overflow 300 and maximum 330, position 320 becomes 300.
    return std::clamp(position, 0, a.overflow);
}

Layout layout(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight) {
    Layout l;
    if (pictureWidth <= 0 || pictureHeight <= 0) return l;
    l.hasPicture = true;
    l.originX = origin(pictureWidth, windowWidth);
    l.originY = origin(pictureHeight, windowHeight);
    l.horizontal = axis(pictureWidth, windowWidth);
    l.vertical = axis(pictureHeight, windowHeight);
    return l;
}

int clampItemCoordinate(int value, int pictureSize) {
    if (pictureSize <= 0) return std::max(value, 0);
    if (value >= 0 && value < pictureSize) return value;
    // In a picture 100 wide, 150 becomes 68 while 99 stays. The inner max gives 0 for pictures
    // smaller than an icon, as clamp needs its upper bound not below the lower.
    return std::clamp(value, 0, std::max(0, pictureSize - kIconSize));
}

int thumbnailHeight(int pictureWidth, int pictureHeight) {
    if (pictureWidth <= 0 || pictureHeight <= 0) return 0;
    return static_cast<int>(int64_t{kThumbnailWidth} * pictureHeight / pictureWidth);
}

std::optional<Rect> thumbnailPlacement(const Layout& l, int pictureWidth, int pictureHeight,
                                       int windowWidth) {
    if (!l.hasPicture || (!l.horizontal.scrolls && !l.vertical.scrolls)) return std::nullopt;
    return Rect{windowWidth - (kThumbnailWidth + 1), 1, kThumbnailWidth,
                thumbnailHeight(pictureWidth, pictureHeight)};
}

namespace {

int scaled(int value, int thumb, int picture) {
    if (picture <= 0) return 0;
    return static_cast<int>(int64_t{value} * thumb / picture);
}

}  // namespace

Rect thumbnailViewRect(int scrollX, int scrollY, int windowWidth, int windowHeight,
                       int pictureWidth, int pictureHeight, int thumbWidth, int thumbHeight) {
    Rect r;
    r.x = std::clamp(scaled(scrollX, thumbWidth, pictureWidth), 0, thumbWidth);
    r.y = std::clamp(scaled(scrollY, thumbHeight, pictureHeight), 0, thumbHeight);
    // x and y must be limited first: the room left for the size is measured from them.
    r.width = std::clamp(scaled(windowWidth, thumbWidth, pictureWidth), 0, thumbWidth - r.x);
    r.height = std::clamp(scaled(windowHeight, thumbHeight, pictureHeight), 0, thumbHeight - r.y);
    return r;
}

int thumbnailToPicture(int thumbnailValue, int pictureWidth) {
    return static_cast<int>(int64_t{thumbnailValue} * pictureWidth / kThumbnailWidth);
}

// The picture width scales dy too, because the thumbnail keeps the picture's proportions and so
// has one scale for both axes.
Scroll scrollByThumbnail(const Scroll& current, int dx, int dy, const Layout& l, int pictureWidth) {
    return {clampScroll(current.x + thumbnailToPicture(dx, pictureWidth), l.horizontal),
            clampScroll(current.y + thumbnailToPicture(dy, pictureWidth), l.vertical)};
}

// For a picture 1500 wide in a window of 600, a click at 75 means picture x 750, and minus half
// the window scroll 450.
Scroll centreByThumbnail(int tx, int ty, int windowWidth, int windowHeight, const Layout& l,
                         int pictureWidth) {
    return {clampScroll(thumbnailToPicture(tx, pictureWidth) - windowWidth / 2, l.horizontal),
            clampScroll(thumbnailToPicture(ty, pictureWidth) - windowHeight / 2, l.vertical)};
}

Rect fitInto(int width, int height, int boxWidth, int boxHeight) {
    if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0) return {};
    int w = width, h = height;
    if (width > boxWidth || height > boxHeight) {
        // The side that overflows more sets the one factor.
        if (int64_t{width} * boxHeight >= int64_t{height} * boxWidth) {
            w = boxWidth;
            // Very flat pictures would round to nothing: 400 x 2 in an 80 x 80 box gives height 0,
            // raised to 1.
            h = std::max<int>(1, static_cast<int>(int64_t{height} * boxWidth / width));
        } else {
            h = boxHeight;
            w = std::max<int>(1, static_cast<int>(int64_t{width} * boxHeight / height));
        }
    }
    return {(boxWidth - w) / 2, (boxHeight - h) / 2, w, h};
}

// With left edges 0 and 100, cursor 40 gives 0, 41 gives 1 and 141 gives 2, the end of the list.
int listDropIndex(const std::vector<int>& itemLefts, int cursorX) {
    for (size_t i = 0; i < itemLefts.size(); ++i)
        if (int64_t{itemLefts[i]} + 40 >= cursorX) return static_cast<int>(i);
    return static_cast<int>(itemLefts.size());
}

}  // namespace MapGeometry

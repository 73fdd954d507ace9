/*
 * Integer arithmetic turns a pane's size and already measured text widths into boxes for its
 * captions. The font size comes first, since the caller measures the widths in that font before
 * passing them to the two band functions. Both bands are one line height plus 4 pixels tall, with
 * the text 2 pixels below their top. Nothing is kept between calls.
 */
#include "display/CaptionLayout.h"

#include <algorithm>
#include <cstdio>

namespace display {

namespace {

constexpr int kInset = 4;   // the texts keep off the pane's edges
constexpr int kGap = 6;     // between two texts of one band
// In pixels, like the widths it is compared with, not a count of letters.
constexpr int kFewLetters = 24;  // what the name keeps before the event is left out

}  // namespace

int captionPixelSize(int paneWidth, int paneHeight) {
    return std::clamp(std::min(paneWidth / 14, paneHeight / 9), 9, 16);
}

TopBand layoutTopBand(int paneWidth, int lineHeight, int nameWidth, int eventWidth) {
    TopBand t;
    t.band = {0, 0, paneWidth, lineHeight + 4};
    const int inner = std::max(paneWidth - 2 * kInset, 0);
    const int y = 2;
    if (eventWidth <= 0) {
        t.eventShown = false;
        t.name = {kInset, y, inner, lineHeight};
        return t;
    }
    // With a pane of 100, an event of 60 and a name of 80, inner is 92 and 60 + 6 + 24 = 90 fits,
    // so the name gets a 26-pixel box.
    if (eventWidth + kGap + std::min(nameWidth, kFewLetters) > inner) {
        // No room for both: the name, the camera that is shown, goes first.
        t.eventShown = nameWidth <= 0 && eventWidth <= inner;
        if (t.eventShown)
            t.event = {paneWidth - kInset - eventWidth, y, eventWidth, lineHeight};
        t.name = {kInset, y, inner, lineHeight};
        return t;
    }
    t.event = {paneWidth - kInset - eventWidth, y, eventWidth, lineHeight};
    t.name = {kInset, y, inner - eventWidth - kGap, lineHeight};
    return t;
}

BottomBand layoutBottomBand(int paneWidth, int paneHeight, int lineHeight, int dateTimeWidth,
                            int statusWidth) {
    BottomBand b;
    const int height = lineHeight + 4;
    b.band = {0, paneHeight - height, paneWidth, height};
    const int y = paneHeight - height + 2;
    const int inner = std::max(paneWidth - 2 * kInset, 0);
    const int status = std::min(std::max(statusWidth, 0), inner);
    if (status > 0) b.status = {paneWidth - kInset - status, y, status, lineHeight};
    // A status as wide as inner makes this -6, which the next line raises to 0.
    const int room = status > 0 ? inner - status - kGap : inner;
    b.dateTime = {kInset, y, dateTimeWidth > 0 ? std::max(room, 0) : 0, lineHeight};
    return b;
}

int fitPixelSize(const std::function<int(int pixelSize)>& widestAt, int width, int largest,
                 int smallest) {
    // The smallest size is never measured; when largest is not above it, widestAt is not called.
    for (int size = largest; size > smallest; --size)
        if (widestAt(size) <= width) return size;
    return smallest;
}

std::string recordingText(long long seconds) {
    if (seconds < 0) seconds = 0;
    char text[32];
    // 3725 seconds give "REC 1:02:05".
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "REC %lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    else
        std::snprintf(text, sizeof text, "REC %02lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

}  // namespace display

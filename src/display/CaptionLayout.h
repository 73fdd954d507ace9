#pragma once

#include <functional>
#include <string>

#include "display/PaneRect.h"

// Where a pane's captions go, by the pane's size and the widths of their
// texts (measured by the caller in the font the size gives): no window, so
// that the rules can be checked without one.
namespace display {

// The pixel size of the caption font on a pane: 16 on panes of 4 x 4 walls
// and larger, smaller from about 6 x 6 on (so that captions leave the
// picture visible), never below 9.
int captionPixelSize(int paneWidth, int paneHeight);

// The band along the top: the camera name on the left, the event word on the
// right. The event keeps its whole width; the name's box is what is left with
// a gap between them, and the name is shortened ("…") to the box when it
// would run into the event. An event word that does not fit beside a few
// letters of the name is left out (`eventShown` false).
struct TopBand {
    PaneRect band;   // the translucent strip
    PaneRect name;   // where the (possibly shortened) name is drawn
    PaneRect event;  // where the event word is drawn
    bool eventShown = true;
};
TopBand layoutTopBand(int paneWidth, int lineHeight, int nameWidth, int eventWidth);

// The bottom band: the date-time on the left, the status caption (the
// playback state) on the right at its whole width; the date-time's box is
// what is left (it is shortened to it).
struct BottomBand {
    PaneRect band;
    PaneRect dateTime;
    PaneRect status;
};
BottomBand layoutBottomBand(int paneWidth, int paneHeight, int lineHeight, int dateTimeWidth,
                            int statusWidth);

// The largest pixel size from `largest` down to `smallest` at which the
// widest of a text's lines fits `width` (`widestAt(size)` measures it);
// `smallest` when none does (the caller wraps or shortens then).
int fitPixelSize(const std::function<int(int pixelSize)>& widestAt, int width, int largest,
                 int smallest);

// The elapsed time of a recording as the pane shows it: "REC 00:42",
// "REC 59:59", "REC 1:00:00".
std::string recordingText(long long seconds);

}  // namespace display

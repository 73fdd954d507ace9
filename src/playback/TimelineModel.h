#pragma once

#include "playback/TimeBarModel.h"

namespace playback {

// The time bar as a timeline the operator drives, without a window: where an
// x lies in time (seconds of the shown day, to the second in the day view's
// hours and the minute view's minutes), where a time lies in x (the
// playhead), the playhead itself, the range chosen for an export, and the
// drag that scrubs the playhead (a plain drag) or chooses the range (a
// drag with Shift).
class TimelineModel {
  public:
    static constexpr int kSecondsPerDay = 24 * 3600;

    // The second of the day under x in the bar's current view; -1 left of
    // the grid, past its end or in a bar without columns.
    static int secondAt(const TimeBarModel& bar, int x, int width);
    // The x of a second of the day in the current view, -1 when the view
    // does not show it (the minute view shows its hour only).
    static int xOf(const TimeBarModel& bar, int second, int width);
    // The channel of the row under y (0-based, the bar's page counted); -1 in
    // the header or below the channels.
    static int channelAt(const TimeBarModel& bar, int y, int height);

    // The played second of the shown day; -1: none (nothing plays, or it plays
    // another day).
    int playhead() const { return playhead_; }
    void setPlayhead(int second);

    // The export range [from, to) in seconds of the day; none when from is -1.
    int rangeFrom() const { return rangeFrom_; }
    int rangeTo() const { return rangeTo_; }
    bool hasRange() const { return rangeFrom_ >= 0 && rangeTo_ > rangeFrom_; }
    // Held to the day, ordered; an empty range clears it.
    void setRange(int from, int to);
    void clearRange();

    enum class Drag { kNone, kScrub, kRange };
    enum class Release { kNothing, kSeek, kRange };
    // The left button went down at `second` (-1 off the grid: nothing).
    void press(int second, bool shift);
    // The pointer moved to `second` with the button held; true when what is
    // drawn changed. Off the grid the drag keeps its last second.
    bool move(int second);
    // The button came up: a scrub ends in a seek to seekSecond(), a Shift
    // drag in the range it spanned (a Shift click without a drag in nothing).
    Release release(int second);
    Drag drag() const { return drag_; }
    // While scrubbing: where the playhead is being dragged to.
    int dragSecond() const { return dragNow_; }
    int seekSecond() const { return seek_; }

  private:
    void spanRange();  // the range from the drag's start to where it is

    int playhead_ = -1;
    int rangeFrom_ = -1;
    int rangeTo_ = -1;
    Drag drag_ = Drag::kNone;
    int dragStart_ = -1;
    int dragNow_ = -1;
    int seek_ = -1;
};

}  // namespace playback

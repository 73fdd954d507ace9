/*
 * Translates between pixels and seconds of the day on the grid of a TimeBarModel, and turns press,
 * move and release into a seek or a marked range. A drag remembers where it began and the last
 * second it touched; during it, a second of -1 means outside the grid and leaves the last one in
 * place.
 */
#include "playback/TimelineModel.h"

#include <algorithm>

namespace playback {

int TimelineModel::secondAt(const TimeBarModel& bar, int x, int width) {
    const int column = bar.columnAt(x, width);
    const int cw = bar.columnWidth(width);
    if (column < 0 || cw <= 0) return -1;
    // At width 265 a day column is 10 wide, so x 52 is column 2 with 7 within it: 7200 + 7 * 3600
    // / 10 = 9720, or 02:42.
    const int within = x - TimeBarModel::kLabelWidth - column * cw;  // 0 .. cw - 1
    if (bar.minuteView())
        return bar.selectedHour() * 3600 + column * 60 + within * 60 / cw;
    return column * 3600 + within * 3600 / cw;
}

int TimelineModel::xOf(const TimeBarModel& bar, int second, int width) {
    const int cw = bar.columnWidth(width);
    if (cw <= 0 || second < 0 || second >= kSecondsPerDay) return -1;
    if (bar.minuteView()) {
        const int from = bar.selectedHour() * 3600;
        if (second < from || second >= from + 3600) return -1;
        return TimeBarModel::kLabelWidth + int(int64_t(second - from) * cw / 60);
    }
    return TimeBarModel::kLabelWidth + int(int64_t(second) * cw / 3600);
}

int TimelineModel::channelAt(const TimeBarModel& bar, int y, int height) {
    const int rh = height / TimeBarModel::kRows;
    if (rh <= 0 || y < rh || y >= rh * TimeBarModel::kRows) return -1;
    // Row 0 is the header. On page 1 with rows 20 high, y 45 lies in row 2 and gives channel 4 + 2
    // - 1 = 5, counted from 0.
    const int channel = 4 * bar.page() + y / rh - 1;
    return channel < bar.channelCount() ? channel : -1;
}

void TimelineModel::setPlayhead(int second) {
    playhead_ = second >= 0 && second < kSecondsPerDay ? second : -1;
}

void TimelineModel::setRange(int from, int to) {
    // The end of the day itself is allowed here, unlike for the playhead, so a range can run to
    // midnight.
    from = std::clamp(from, 0, kSecondsPerDay);
    to = std::clamp(to, 0, kSecondsPerDay);
    if (from > to) std::swap(from, to);
    if (from == to) {
        clearRange();
        return;
    }
    rangeFrom_ = from;
    rangeTo_ = to;
}

void TimelineModel::clearRange() {
    rangeFrom_ = rangeTo_ = -1;
}

void TimelineModel::spanRange() {
    setRange(std::min(dragStart_, dragNow_), std::max(dragStart_, dragNow_));
}

void TimelineModel::press(int second, bool shift) {
    drag_ = Drag::kNone;
    if (second < 0) return;
    drag_ = shift ? Drag::kRange : Drag::kScrub;
    dragStart_ = dragNow_ = second;
}

bool TimelineModel::move(int second) {
    if (drag_ == Drag::kNone || second < 0 || second == dragNow_) return false;
    dragNow_ = second;
    if (drag_ == Drag::kRange) spanRange();
    return true;
}

TimelineModel::Release TimelineModel::release(int second) {
    const Drag was = drag_;
    drag_ = Drag::kNone;
    if (second >= 0) dragNow_ = second;
    if (was == Drag::kScrub) {
        seek_ = dragNow_;
        return Release::kSeek;
    }
    if (was == Drag::kRange && dragNow_ != dragStart_) {
        spanRange();
        return Release::kRange;
    }
    return Release::kNothing;
}

}  // namespace playback

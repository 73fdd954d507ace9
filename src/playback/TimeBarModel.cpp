/*
 * Keeps the record type bits of a day per channel, hour and minute in one flat array and derives
 * from it the columns, colours and text of the time bar. Filling a channel goes through setCell,
 * and the columns are read back through value, which depends on the current view. The mouse and
 * key methods change only the selected hour, the selected minute and the view, never the cells.
 * Empty is -1 throughout; 0 is a recording without type bits.
 */
#include "playback/TimeBarModel.h"

#include <algorithm>

namespace playback {

namespace {

// Channel 1, hour 2, minute 3 is cell (1 * 24 + 2) * 60 + 3 = 1563. The result is unchecked, so
// callers test the indexes first.
size_t at(int channel, int hour, int minute) {
    return (size_t(channel) * TimeBarModel::kHours + size_t(hour)) * TimeBarModel::kMinutes +
           size_t(minute);
}

bool inside(int channel, int hour, int minute) {
    return channel >= 0 && channel < TimeBarModel::kChannels && hour >= 0 &&
           hour < TimeBarModel::kHours && minute >= 0 && minute < TimeBarModel::kMinutes;
}

}  // namespace

TimeBarModel::TimeBarModel() {
    cells_.fill(-1);
}

void TimeBarModel::setCell(int channel, int hour, int minute, int type) {
    if (!inside(channel, hour, minute)) return;
    int16_t& c = cells_[at(channel, hour, minute)];
    // An empty cell has to be replaced, not ORed into: -1 has every bit set, so the OR would stay
    // -1 and lose the type.
    if (type == -1)
        c = -1;
    else if (c == -1)
        c = int16_t(type);
    else
        c = int16_t(c | type);
}

int TimeBarModel::cell(int channel, int hour, int minute) const {
    return inside(channel, hour, minute) ? cells_[at(channel, hour, minute)] : -1;
}

bool TimeBarModel::setChannelCount(int count) {
    if (count < 1 || count > kChannels) return false;
    // The old page may lie beyond the last page of a smaller count.
    page_ = 0;
    channelCount_ = count;
    return true;
}

void TimeBarModel::clear() {
    cells_.fill(-1);
    hour_ = minute_ = 0;
    minuteView_ = false;
}

void TimeBarModel::clearChannel(int channel) {
    if (channel < 0 || channel >= kChannels) return;
    std::fill_n(cells_.begin() + ptrdiff_t(at(channel, 0, 0)), kHours * kMinutes, int16_t(-1));
}

void TimeBarModel::fillChannel(int channel, const uint8_t* records, size_t size) {
    if (channel < 0 || channel >= kChannels) return;
    clearChannel(channel);
    const size_t count = std::min(kRecordsPerDay, size / kRecordSize);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* r = records + i * kRecordSize;
        // Without data the time comes from the place in the sequence: record 125 stands for 02:05.
        // With data the record's own hour and minute decide.
        if (r[0] == 0) {
            setCell(channel, int(i / kMinutes), int(i % kMinutes), -1);
            continue;
        }
        const int hour = r[2];
        const int minute = r[3];
        if (hour >= kHours || minute >= kMinutes) continue;  // not a minute of the day
        setCell(channel, hour, minute, ((r[10] << 8) | r[11]) & 0x0F);
    }
}

bool TimeBarModel::leaveMinuteView() {
    if (!minuteView_) return false;
    minuteView_ = false;
    return true;
}

void TimeBarModel::setSelectedHour(int hour) {
    hour_ = std::clamp(hour, 0, kHours - 1);
}

void TimeBarModel::setSelectedMinute(int minute) {
    minute_ = std::clamp(minute, 0, kMinutes - 1);
}

int TimeBarModel::value(int channel, int column) const {
    if (minuteView_) return cell(channel, hour_, column);
    if (column < 0 || column >= kHours) return -1;
    int v = -1;
    for (int m = 0; m < kMinutes; ++m) {
        const int c = cell(channel, column, m);
        // Empty minutes are skipped, as ORing -1 in would wipe out the hour's bits. Minutes of 1
        // and 2 give 3.
        if (c != -1) v = v == -1 ? c : (v | c);
    }
    return v;
}

int TimeBarModel::firstRecordedColumn() const {
    // Channel order beats time: with hour 9 in the first channel and hour 3 in the second, the
    // result is 9.
    for (int ch = 0; ch < channelCount_; ++ch)
        for (int col = 0; col < columns(); ++col)
            if (value(ch, col) != -1) return col;
    return 0;
}

int TimeBarModel::pageCount() const {
    return std::max(1, channelCount_ / 4);
}

bool TimeBarModel::nextPage() {
    if (page_ + 1 > channelCount_ / 4 - 1) return false;
    ++page_;
    return true;
}

bool TimeBarModel::previousPage() {
    if (page_ <= 0) return false;
    --page_;
    return true;
}

uint32_t TimeBarModel::colourFor(int v) {
    if (v == -1) return 0x808080;
    // The order of the tests decides for mixed bits: 7 is green, 5 is blue, 12 is cyan.
    if ((v & 3) == 3) return 0x00FF00;
    if (v & 1) return 0x0000FF;
    if (v & 2) return 0xFFFF00;
    if (v & 4) return 0x00FFFF;
    if (v & 8) return 0xFF00FF;
    return 0xFF0000;
}

int TimeBarModel::columnWidth(int width) const {
    return width > kLabelWidth ? (width - kLabelWidth) / columns() : 0;
}

int TimeBarModel::columnAt(int x, int width) const {
    const int w = columnWidth(width);
    if (w <= 0 || x < kLabelWidth) return -1;  // nothing to click: no division by zero
    // The column width is rounded down, which leaves spare pixels on the right: at width 275 a day
    // column is 10 wide, so x 265 gives column 24, which is refused.
    const int column = (x - kLabelWidth) / w;
    return column < columns() ? column : -1;
}

bool TimeBarModel::click(int x, int width) {
    const int column = columnAt(x, width);
    if (column < 0) return false;
    if (minuteView_)
        minute_ = column;
    else
        hour_ = column;
    return true;
}

bool TimeBarModel::recordedAt(int column) const {
    for (int ch = 0; ch < channelCount_; ++ch)
        if (value(ch, column) != -1) return true;
    return false;
}

bool TimeBarModel::doubleClick(int x, int width, bool* chosen) {
    *chosen = false;
    const int column = columnAt(x, width);
    if (column < 0 || !recordedAt(column)) return false;
    if (!minuteView_) {
        openHour(column);
        return true;
    }
    minute_ = column;
    *chosen = true;
    return true;
}

void TimeBarModel::openHour(int hour) {
    hour_ = hour;
    minuteView_ = true;
    minute_ = 0;
    // The first channel with a recording in the hour decides, even if a later one starts sooner;
    // without one the minute stays 0.
    for (int ch = 0; ch < channelCount_; ++ch) {
        for (int m = 0; m < kMinutes; ++m) {
            if (cell(ch, hour, m) != -1) {
                minute_ = m;
                return;
            }
        }
    }
}

bool TimeBarModel::zoomIn(int x, int width) {
    const int column = columnAt(x, width);
    if (minuteView_ || column < 0) return false;
    openHour(column);
    return true;
}

bool TimeBarModel::rightClick() {
    if (!minuteView_) return false;
    minuteView_ = false;
    minute_ = 0;
    return true;
}

bool TimeBarModel::moveSelection(int delta) {
    // The reference lets one clamp and one comparison serve both views; at either end nothing
    // moves and the result is false.
    int& selected = minuteView_ ? minute_ : hour_;
    const int next = std::clamp(selected + delta, 0, columns() - 1);
    if (next == selected) return false;
    selected = next;
    return true;
}

std::string TimeBarModel::recordedHoursText() const {
    auto two = [](int h) { return std::string(h < 10 ? "0" : "") + std::to_string(h); };
    std::string text;
    for (int ch = 0; ch < channelCount_; ++ch) {
        std::string hours;
        for (int h = 0; h < kHours;) {
            bool any = false;
            for (int m = 0; m < kMinutes && !any; ++m) any = cell(ch, h, m) != -1;
            if (!any) {
                ++h;
                continue;
            }
            // Extends the run while the next hour has a recording, so hours 0 to 5 and 9 give
            // "00-05, 09"; hour 23 ends it at the latest.
            int last = h;
            for (;;) {
                bool next = false;
                for (int m = 0; last + 1 < kHours && m < kMinutes && !next; ++m)
                    next = cell(ch, last + 1, m) != -1;
                if (!next) break;
                ++last;
            }
            hours += (hours.empty() ? "" : ", ") + two(h) + (last > h ? "-" + two(last) : "");
            h = last + 1;
        }
        if (!hours.empty()) text += (text.empty() ? "" : "; ") + ("CH " + std::to_string(ch + 1) + " ") + hours;
    }
    return text.empty() ? "No recordings" : "Recorded hours: " + text;
}

}  // namespace playback

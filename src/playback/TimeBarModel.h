#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <string>

namespace playback {

// What the time bar (CDvrMap) shows and how it answers the mouse, without a
// window: per channel, hour and minute the record type bits found there (-1
// nothing), the selected hour and minute, the day view (24 hour columns) or
// the minute view (60 minute columns of the selected hour), and the page of
// four channels shown.
//
// Geometry: a 25-pixel label column, then the columns of width (width - 25) /
// columns; five rows of height / 5, the first the header. A widget too small
// to hold a column (width 0 and the like) has no column to click.
class TimeBarModel {
  public:
    static constexpr int kChannels = 16;
    static constexpr int kHours = 24;
    static constexpr int kMinutes = 60;
    static constexpr int kLabelWidth = 25;
    static constexpr int kRows = 5;
    static constexpr size_t kRecordSize = 12;
    static constexpr size_t kRecordsPerDay = 1440;

    TimeBarModel();

    // Type -1 empties the cell; otherwise an empty cell takes the bits and a
    // filled one ORs them in.
    void setCell(int channel, int hour, int minute, int type);
    int cell(int channel, int hour, int minute) const;
    // 1..16; anything else is refused (false). The first page is shown again.
    bool setChannelCount(int count);
    int channelCount() const { return channelCount_; }
    // Every cell empty, hour 0, minute 0, day view.
    void clear();
    // Empties one channel's row.
    void clearChannel(int channel);
    // One channel's minute map, as the recorder sends it (1440 records of 12
    // bytes: data flag, -, hour, minute, 6 bytes, 16-bit big-endian field
    // whose low 4 bits are the type bits). The row is emptied first; records
    // with data set their cell, records without empty the cell at their
    // place in the sequence; records whose hour or minute lies outside the
    // day are skipped. At most `size` bytes are read.
    void fillChannel(int channel, const uint8_t* records, size_t size);

    bool minuteView() const { return minuteView_; }
    // True when it was in the minute view.
    bool leaveMinuteView();
    int selectedHour() const { return hour_; }
    int selectedMinute() const { return minute_; }
    void setSelectedHour(int hour);      // held to 0..23
    void setSelectedMinute(int minute);  // held to 0..59
    // The first column of the current view, in channel order, that holds a
    // recording; 0 when none.
    int firstRecordedColumn() const;

    int page() const { return page_; }
    int pageCount() const;
    bool nextPage();
    bool previousPage();

    int columns() const { return minuteView_ ? kMinutes : kHours; }
    // A column's value for a channel in the current view: the minute cell in
    // the minute view; in the day view the OR of the hour's minutes (-1 when
    // all are empty).
    int value(int channel, int column) const;
    // The colour of a value, 0xRRGGBB: grey nothing, green bits 1 and 2,
    // blue bit 1, yellow bit 2, cyan bit 4, magenta bit 8, red anything else.
    static uint32_t colourFor(int value);
    // What a screen reader says of the day: the hours with recordings of each
    // channel below the count, runs of hours joined ("Recorded hours: CH 1
    // 00-05, 09; CH 3 12"), or "No recordings".
    std::string recordedHoursText() const;

    int columnWidth(int width) const;
    // The column under x, or -1 (left of the grid, past the last column, or
    // a widget without columns).
    int columnAt(int x, int width) const;

    // Mouse and keys. Each returns true when the selection or view changed.
    // Left button: the column becomes the selected minute (minute view) or
    // hour (day view).
    bool click(int x, int width);
    // Double click: in the day view, an hour with a recording in any channel
    // opens the minute view at its first recorded minute; in the minute view
    // a minute with a recording becomes the selected minute (`chosen` set:
    // the search pane is told the time).
    bool doubleClick(int x, int width, bool* chosen);
    // Right button: back to the day view, minute 0.
    bool rightClick();
    // The mouse wheel forward: the hour under x opens in the minute view (at
    // its first recorded minute), recorded or not; back is rightClick.
    bool zoomIn(int x, int width);
    // Arrow keys: the selected column one to the left or right.
    bool moveSelection(int delta);

  private:
    bool recordedAt(int column) const;  // any channel below the count, current view
    // The minute view of `hour`, at the first minute any channel recorded.
    void openHour(int hour);

    std::array<int16_t, kChannels * kHours * kMinutes> cells_;
    int channelCount_ = 4;
    int hour_ = 0;
    int minute_ = 0;
    bool minuteView_ = false;
    int page_ = 0;
};

}  // namespace playback

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/DateTime.h"
#include "playback/CalendarModel.h"
#include "playback/SearchCache.h"
#include "playback/TimeBarModel.h"

namespace playback {

// The search pane's logic without a window: which server it shows, the
// calendar and the time bar, the day and time the next search starts at, and
// what each reply and each user action does to them. The pane (a widget)
// holds one, sends the requests it returns and repaints when told.
// User-interface thread only.
class SearchPaneModel {
  public:
    struct MonthRequest {  // calendar request (41)
        int year = 0, month = 0;
    };
    struct DayRequest {  // minute-map request (43)
        int year = 0, month = 0, day = 0;
    };
    // Where a search starts: the day's range in the PC's local time and the
    // selected minute.
    struct SearchStart {
        Zu::DateTime rangeBegin;  // Y-M-D 00:00:00
        Zu::DateTime rangeEnd;    // Y-M-D 23:59:59
        Zu::DateTime position;    // Y-M-D h:m:00
        int64_t positionMs = 0;
    };

    CalendarModel& calendar() { return calendar_; }
    const CalendarModel& calendar() const { return calendar_; }
    TimeBarModel& timeBar() { return timeBar_; }
    const TimeBarModel& timeBar() const { return timeBar_; }

    // The server whose search view the pane drives; empty when none.
    const std::string& attached() const { return server_; }
    // Attaches to a server's search view: the calendar goes to the month of
    // its cached marks, and the day of its cached minute maps (when in that
    // month) is selected with its maps in the time bar.
    void attach(const std::string& server, const SearchCache& cache, int cameraCount);
    // Detaches: no server, no marks, an empty time bar in the day view.
    void detach();

    // A calendar reply of `server`: stored in its cache always; drawn (true)
    // only when that server is attached and the calendar shows that month.
    bool onMonthData(const std::string& server, int year, int month, const uint8_t marks[31],
                     SearchCache& cache);
    // A minute-map reply of `server` for channel 1..16: stored in its cache
    // always; drawn (true) only when that server is attached and the reply's
    // date is the selected day. The time bar then takes the camera count,
    // the channel's row and, as selected hour, its first recorded hour.
    bool onRecordMap(const std::string& server, int year, int month, int day, int channel1Based,
                     const uint8_t* records, size_t size, int cameraCount, SearchCache& cache);

    // Year typed (1980..2099, else nothing): the calendar's month of that
    // year, asked for when attached.
    std::optional<MonthRequest> setYear(int year);
    // Month chosen (1..12): the same; the day selection and the time bar are
    // cleared (they belonged to a day of the other month).
    std::optional<MonthRequest> setMonth(int month);
    // A day clicked: nothing for a day without a mark; otherwise it is the
    // selected day at 00:00, the time bar is emptied and leaves the minute
    // view, and its minute maps are asked for when attached.
    std::optional<DayRequest> dayClicked(int day);
    // The time bar's selection (notification with hour and minute).
    void timeSelected(int hour, int minute);

    int selectedDay() const { return day_; }  // 0: none
    int selectedHour() const { return hour_; }
    int selectedMinute() const { return minute_; }
    // "%04d-%02d-%02d %02d:%02d" of the selection; empty without a day.
    std::string selectionText() const;
    // The search of the selection; nothing without a selected day.
    std::optional<SearchStart> searchStart() const;

  private:
    CalendarModel calendar_;
    TimeBarModel timeBar_;
    std::string server_;
    int day_ = 0;
    int hour_ = 0;
    int minute_ = 0;
};

}  // namespace playback

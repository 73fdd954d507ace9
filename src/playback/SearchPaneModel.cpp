/*
 * Ties the calendar, the time bar and the chosen day and time to one attached server. Choosing a
 * year, month or day updates the models and returns the request to send, or nothing. The replies
 * come back through onMonthData and onRecordMap, which fill the cache and draw only what still
 * matches the selection. A day_ of 0 means that no day is selected, and then there is no selection
 * text and no search start.
 */
#include "playback/SearchPaneModel.h"

#include <cstdio>

namespace playback {

void SearchPaneModel::attach(const std::string& server, const SearchCache& cache, int cameraCount) {
    // Clearing first keeps the previous server's marks and rows from staying on show when this
    // cache holds none.
    detach();
    server_ = server;
    timeBar_.setChannelCount(cameraCount);
    if (cache.hasMonth() && calendar_.setMonth(cache.monthYear(), cache.monthMonth()))
        calendar_.setMarks(cache.monthMarks().data());
    // Without cached marks the calendar stays on its present month, so the maps are shown only if
    // they belong to the month on display; otherwise no day is selected.
    if (cache.hasMaps() && cache.mapYear() == calendar_.year() &&
        cache.mapMonth() == calendar_.month()) {
        day_ = cache.mapDay();
        hour_ = minute_ = 0;
        for (int ch = 0; ch < SearchCache::kChannels; ++ch) {
            const auto& map = cache.minuteMap(ch);
            if (!map.empty()) timeBar_.fillChannel(ch, map.data(), map.size());
        }
        timeBar_.setSelectedHour(timeBar_.firstRecordedColumn());
    }
}

void SearchPaneModel::detach() {
    server_.clear();
    calendar_.clearMarks();
    timeBar_.clear();
    timeBar_.leaveMinuteView();
    day_ = 0;
}

bool SearchPaneModel::onMonthData(const std::string& server, int year, int month,
                                  const uint8_t marks[31], SearchCache& cache) {
    cache.storeMonth(year, month, marks);
    // The test for an empty name matters while detached: server_ is empty then, and an empty name
    // would match it.
    if (server.empty() || server != server_ || year != calendar_.year() ||
        month != calendar_.month())
        return false;
    calendar_.setMarks(marks);
    return true;
}

bool SearchPaneModel::onRecordMap(const std::string& server, int year, int month, int day,
                                  int channel1Based, const uint8_t* records, size_t size,
                                  int cameraCount, SearchCache& cache) {
    cache.storeMinuteMap(channel1Based, year, month, day, records, size);
    if (server.empty() || server != server_ || year != calendar_.year() ||
        month != calendar_.month() || day != day_ || channel1Based < 1 || channel1Based > 16)
        return false;
    // setChannelCount goes back to the first page, so it is called only on a change; otherwise
    // each channel's reply would take the user off the page being viewed.
    if (cameraCount != timeBar_.channelCount()) timeBar_.setChannelCount(cameraCount);
    timeBar_.fillChannel(channel1Based - 1, records, size);
    timeBar_.setSelectedHour(timeBar_.firstRecordedColumn());
    return true;
}

std::optional<SearchPaneModel::MonthRequest> SearchPaneModel::setYear(int year) {
    if (!calendar_.setMonth(year, calendar_.month())) return std::nullopt;
    if (server_.empty()) return std::nullopt;
    return MonthRequest{calendar_.year(), calendar_.month()};
}

std::optional<SearchPaneModel::MonthRequest> SearchPaneModel::setMonth(int month) {
    if (!calendar_.setMonth(calendar_.year(), month)) return std::nullopt;
    day_ = 0;
    timeBar_.clear();
    calendar_.clearMarks();
    if (server_.empty()) return std::nullopt;
    return MonthRequest{calendar_.year(), calendar_.month()};
}

std::optional<SearchPaneModel::DayRequest> SearchPaneModel::dayClicked(int day) {
    // There are 31 marks whatever the month, so a mark on day 31 of a 30-day month has to be
    // turned away here.
    if (!calendar_.marked(day) || day > calendar_.daysInMonth()) return std::nullopt;
    day_ = day;
    hour_ = minute_ = 0;
    calendar_.setFocusedDay(day);
    // clear() resets the bar's hour to 0, so the hour is saved before it and put back after.
    const int hour = timeBar_.selectedHour();
    timeBar_.clear();  // the old day's rows go before the new day's maps come
    timeBar_.setSelectedHour(hour);
    if (server_.empty()) return std::nullopt;
    return DayRequest{calendar_.year(), calendar_.month(), day};
}

void SearchPaneModel::timeSelected(int hour, int minute) {
    // Out-of-range values are clamped, not refused: hour 24 becomes 23 and minute -1 becomes 0.
    hour_ = hour < 0 ? 0 : hour > 23 ? 23 : hour;
    minute_ = minute < 0 ? 0 : minute > 59 ? 59 : minute;
}

std::string SearchPaneModel::selectionText() const {
    if (day_ == 0) return {};
    char text[32];
    snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", calendar_.year(), calendar_.month(),
             day_, hour_, minute_);
    return text;
}

std::optional<SearchPaneModel::SearchStart> SearchPaneModel::searchStart() const {
    if (day_ == 0) return std::nullopt;
    SearchStart s;
    const int y = calendar_.year(), m = calendar_.month();
    // One failed conversion gives no start at all, so the caller never gets a range with only some
    // of its times set.
    if (!s.rangeBegin.setCalendar(y, m, day_, 0, 0, 0, 0, false) ||
        !s.rangeEnd.setCalendar(y, m, day_, 23, 59, 59, 0, false) ||
        !s.position.setCalendar(y, m, day_, hour_, minute_, 0, 0, false))
        return std::nullopt;
    // Widened before multiplying: from 2,147,484 seconds on, the product no longer fits a signed
    // 32-bit integer.
    s.positionMs = int64_t(s.position.seconds()) * 1000;
    return s;
}

}  // namespace playback

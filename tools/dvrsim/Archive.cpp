/*
 * Builds a recorder's timeline of recordings and answers calendar and time queries on it. The
 * constructor gathers raw stretches, either from the scenario's own records or from a standard day
 * pattern, and sweeps them into sorted, disjoint spans per camera. The queries are binary searches
 * over those spans and rely on that order. Dates go through the C library's local calendar, so
 * days with a clock change keep their real length.
 */
#include "dvrsim/Archive.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>

#include "dvrsim/Codes.h"

namespace dvrsim {

namespace {

// The standard day: minutes [from, to) of each recorded day and their type.
// Channel c (0-based) starts its afternoon stretch 3 c minutes late, records
// motion (2) there on even channels and continuous (1) on odd ones, and ends
// its evening 10 (c mod 4) minutes early, so that the rows of a time bar
// differ; 10:00-10:30 holds both types 1 and 2 in every minute, 08:00-08:59
// holds them in different minutes.
struct PatternStretch {
    int from, to, type;
};
// For c = 5 the afternoon starts at minute 795 (13:15) with type 1 and the evening ends at minute
// 1430 (23:50). Stretches may overlap here, as 600-630 lies inside 520-720; the constructor's
// sweep resolves that.
std::vector<PatternStretch> dayPattern(int c) {
    return {
        {0, 360, 1},                         // 00:00-06:00 continuous
        {390, 500, 1},                       // 06:30-08:20
        {500, 520, 2},                       // 08:20-08:40 motion alone
        {520, 720, 1},                       // 08:40-12:00
        {600, 630, 2},                       // 10:00-10:30 motion during continuous
        {780 + 3 * c, 1020, c % 2 ? 1 : 2},  // 13:00-17:00
        {1020, 1030, 4},                     // 17:00-17:10 alarm
        {1030, 1080, 1},                     // 17:10-18:00
        {1140, 1145, 8},                     // 19:00-19:05 the fourth kind
        {1200, 1440 - 10 * (c % 4), 1},      // 20:00-24:00
    };
}

}  // namespace

// mktime normalises fields that are out of range, which callers use: minute 1440 becomes hour 24
// and so the next day's midnight, and 30 February becomes a day in March. With tm_isdst at -1 the
// library works out itself whether summer time applies.
int64_t Archive::localTime(const LocalDate& day, int minuteOfDay) {
    struct tm t {};
    t.tm_year = day.year - 1900;
    t.tm_mon = day.month - 1;
    t.tm_mday = day.day;
    t.tm_hour = minuteOfDay / 60;
    t.tm_min = minuteOfDay % 60;
    t.tm_isdst = -1;
    const time_t v = mktime(&t);
    return v == time_t(-1) ? -1 : int64_t(v);
}

// A negative resolution or frame rate in the settings means "choose by video standard": codes 12
// and 20 for standard 1, codes 2 and 0 otherwise. The camera count is clamped because it bounds
// the loops over spans_, which has kChannels entries.
Archive::Archive(const ArchiveSettings& settings, int cameras, int videoStandard)
    : cameras_(std::clamp(cameras, 0, kChannels)),
      resolution_(settings.resolution >= 0 ? settings.resolution
                  : videoStandard == 1     ? 12
                                           : 2),
      frameRate_(settings.frameRate >= 0 ? settings.frameRate
                 : videoStandard == 1    ? 20
                                         : 0),
      sameSecondTimes_(settings.sameSecondTimes),
      stampedPictures_(settings.stampedPictures) {
    if (!settings.enable) return;
    std::vector<std::vector<Span>> raw(kChannels);
    if (settings.records.empty()) {
        addPattern(settings, &raw);
    } else {
        for (const RecordSegment& r : settings.records) {
            const int64_t begin = localTime(r.day, r.fromMinute);
            const int64_t end = localTime(r.day, r.toMinute);
            // Records with a start that cannot be represented, and empty or reversed ones, are
            // dropped, so the sweep sees each begin before its end.
            if (begin < 0 || end <= begin) continue;
            // Channel 0 in a record stands for all cameras; other values count from 1.
            for (int c = 0; c < cameras_; ++c)
                if (r.channel == 0 || r.channel == c + 1)
                    raw[size_t(c)].push_back({begin, end, r.type});
        }
    }
    // Sweep each camera's stretches into disjoint spans with the OR of the
    // types that cover them; neighbours of one type are merged.
    for (int c = 0; c < cameras_; ++c) {
        // With type 1 over minutes 520-720 and type 2 over 600-630, the edges at 520, 600, 630 and
        // 720 give three spans: 520-600 type 1, 600-630 type 3 and 630-720 type 1. The map keeps
        // the edges in time order and gathers those that share a second.
        std::map<int64_t, std::vector<std::pair<int, int>>> edges;  // time -> (+1/-1, type)
        for (const Span& s : raw[size_t(c)]) {
            edges[s.begin].push_back({+1, s.type});
            edges[s.end].push_back({-1, s.type});
        }
        // Counts, not flags: when two stretches of one type overlap, the end of the first must not
        // clear the bit.
        std::array<int, 4> depth{};  // open stretches per type bit
        int64_t at = 0;
        std::vector<Span>& out = spans_[size_t(c)];
        for (const auto& [time, changes] : edges) {
            int type = 0;
            for (int b = 0; b < 4; ++b)
                if (depth[size_t(b)] > 0) type |= 1 << b;
            // The depths still describe the time from the previous edge up to this one, so the
            // span is written before this edge's changes are applied. Type 1 over 0-100 and again
            // over 50-150 gives pieces that touch with equal type, and they grow into one span
            // 0-150.
            if (type != 0 && time > at) {
                if (!out.empty() && out.back().end == at && out.back().type == type)
                    out.back().end = time;
                else
                    out.push_back({at, time, type});
            }
            for (const auto& [delta, t] : changes)
                for (int b = 0; b < 4; ++b)
                    if (t & (1 << b)) depth[size_t(b)] += delta;
            at = time;
        }
    }
}

void Archive::addPattern(const ArchiveSettings& settings,
                         std::vector<std::vector<Span>>* raw) const {
    for (int i = 0; i < settings.days; ++i) {
        // Leaves out the third, seventh, eleventh day and so on, so that a calendar has gaps to
        // show.
        if (i % 4 == 2) continue;  // a day without recordings
        // The i-th day after the first, found through the calendar.
        struct tm t {};
        t.tm_year = settings.firstDay.year - 1900;
        t.tm_mon = settings.firstDay.month - 1;
        // May run past the month's end: 31 January plus 1 is day 32, which mktime rewrites in t as
        // 1 February. Noon keeps a clock change around midnight from moving the date.
        t.tm_mday = settings.firstDay.day + i;
        t.tm_hour = 12;
        t.tm_isdst = -1;
        if (mktime(&t) == time_t(-1)) continue;
        const LocalDate day{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
        for (int c = 0; c < cameras_; ++c) {
            for (const PatternStretch& p : dayPattern(c)) {
                const int64_t begin = localTime(day, p.from);
                const int64_t end = localTime(day, p.to);
                if (begin >= 0 && end > begin) (*raw)[size_t(c)].push_back({begin, end, p.type});
            }
        }
    }
}

double Archive::framesPerSecond() const {
    return dvrsim::framesPerSecond(frameRate_);
}

int Archive::framesPerGop() const {
    return std::max(1, int(std::lround(framesPerSecond())));
}

int Archive::typeOver(int channel, int64_t begin, int64_t end) const {
    if (channel < 0 || channel >= cameras_) return 0;
    const std::vector<Span>& spans = spans_[size_t(channel)];
    // The first span that ends after `begin`.
    auto it = std::upper_bound(spans.begin(), spans.end(), begin,
                               [](int64_t t, const Span& s) { return t < s.end; });
    int type = 0;
    for (; it != spans.end() && it->begin < end; ++it)
        type |= it->type;
    return type;
}

std::array<uint8_t, 31> Archive::monthMarks(int year, int month) const {
    std::array<uint8_t, 31> marks{};
    if (month < 1 || month > 12) return marks;
    for (int d = 1; d <= 31; ++d) {
        const int64_t begin = localTime({year, month, d}, 0);
        struct tm check {};
        const time_t b = time_t(begin);
        // A day that the month lacks normalises into the next month; all later days would do so
        // too, so the loop can end.
        if (begin < 0 || !localtime_r(&b, &check) || check.tm_mon != month - 1) break;
        // Taken from the calendar and not as begin + 86400, because a day with a clock change has
        // 23 or 25 hours.
        const int64_t end = localTime({year, month, d}, kMinutesPerDay);
        for (int c = 0; c < cameras_ && !marks[size_t(d - 1)]; ++c)
            if (typeOver(c, begin, end) != 0) marks[size_t(d - 1)] = 1;
    }
    return marks;
}

std::vector<uint8_t> Archive::minuteRecords(int channel, int year, int month, int day) const {
    std::vector<uint8_t> out(size_t(kMinutesPerDay) * kMinuteRecordSize, 0);
    const int64_t dayBegin = localTime({year, month, day}, 0);
    struct tm check {};
    const time_t b = time_t(dayBegin);
    // 31 April would come back as 1 May, so the normalised date must equal the one asked for.
    // Otherwise the records carry only their hour and minute.
    const bool exists = dayBegin >= 0 && localtime_r(&b, &check) && check.tm_mon == month - 1 &&
                        check.tm_mday == day;
    for (int m = 0; m < kMinutesPerDay; ++m) {
        uint8_t* r = &out[size_t(m) * kMinuteRecordSize];
        r[2] = uint8_t(m / 60);
        r[3] = uint8_t(m % 60);
        if (!exists) continue;
        // Each minute is converted by itself, so the records follow the wall clock across a clock
        // change.
        const int64_t begin = localTime({year, month, day}, m);
        const int type = begin < 0 ? 0 : typeOver(channel, begin, begin + 60);
        if (type == 0) continue;
        r[0] = 1;
        r[10] = uint8_t(type >> 8);
        r[11] = uint8_t(type);
    }
    return out;
}

int Archive::typeAt(int channel, int64_t second) const {
    return typeOver(channel, second, second + 1);
}

// With spans [100, 200) and [300, 400), a start at 250 gives 300 forward and 199 backward, while
// 150 gives 150 both ways. Both outputs are left untouched when the result is false.
bool Archive::nextRecorded(int channel, int64_t from, bool backward, int64_t* second,
                           int* type) const {
    if (channel < 0 || channel >= cameras_) return false;
    const std::vector<Span>& spans = spans_[size_t(channel)];
    auto it = std::upper_bound(spans.begin(), spans.end(), from,
                               [](int64_t t, const Span& s) { return t < s.end; });
    if (!backward) {
        if (it == spans.end()) return false;
        *second = std::max(from, it->begin);
        *type = it->type;
        return true;
    }
    // Backward: the span holding `from`, or the last one before it.
    if (it != spans.end() && it->begin <= from) {
        *second = from;
        *type = it->type;
        return true;
    }
    if (it == spans.begin()) return false;
    // Also right when the search ended at end(): `from` then lies behind the last span, and one
    // step back reaches it.
    --it;
    *second = it->end - 1;
    *type = it->type;
    return true;
}

bool Archive::anyRecorded(int64_t from, bool backward) const {
    int64_t s = 0;
    int t = 0;
    for (int c = 0; c < cameras_; ++c)
        if (nextRecorded(c, from, backward, &s, &t)) return true;
    return false;
}

}  // namespace dvrsim

/*
 * Answers the search requests of one connection from the archive and sends the replies over the
 * link it is given. handle() chooses by message type: calendar and minute maps come straight from
 * the archive, while start, data, stop and speed work on shared search state. A start puts each
 * camera's place at the requested second. Each data request then looks for the next recorded
 * second from there, gets its block from media_ and moves the place past it, so a data request
 * needs an accepted start first.
 */
#include "dvrsim/SearchService.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "dvrsim/ArchiveMessages.h"
#include "dvrsim/Link.h"
#include "dvrsim/Messages.h"
#include "foundation/ByteIO.h"

namespace dvrsim {

namespace {

// Statuses of a search data reply that carries no block; a reply with a block has status 0.
constexpr uint8_t kStatusNothingHere = 1;
constexpr uint8_t kStatusNotReady = 20;
constexpr uint8_t kStatusSearchError = 21;
constexpr uint8_t kStatusNoData = 22;

// The C time of a local date and time; -1 when the fields are not one.
int64_t localPosition(const uint16_t f[6]) {
    // From 1971 on, a valid time is positive in every time zone, so a negative result can stand
    // for a refused date.
    if (f[0] < 1971 || f[0] > 2037 || f[1] < 1 || f[1] > 12 || f[2] < 1 || f[2] > 31 || f[3] > 23 ||
        f[4] > 59 || f[5] > 59)
        return -1;
    struct tm t {};
    t.tm_year = f[0] - 1900;
    t.tm_mon = f[1] - 1;
    t.tm_mday = f[2];
    t.tm_hour = f[3];
    t.tm_min = f[4];
    t.tm_sec = f[5];
    // With -1, mktime itself works out whether daylight saving time applies.
    t.tm_isdst = -1;
    const time_t v = mktime(&t);
    // mktime carries surplus days over instead of failing: 31 April comes back as 1 May, and 1
    // differs from the 31 asked for.
    if (v == time_t(-1) || t.tm_mday != f[2]) return -1;  // 31 April and the like
    return int64_t(v);
}

}  // namespace

// media_ is built from archive_, so archive_ has to stay declared before it in the class.
SearchService::SearchService(const Scenario& scenario, int model, int cameras)
    : cameras_(cameras),
      archive_(scenario.archive, cameras, scenario.videoStandard),
      media_(archive_, model) {}

bool SearchService::handle(const std::vector<uint8_t>& m, Link& link) {
    Zu::ByteReader r(m.data(), m.size());
    r.skip(2);
    switch (m[0]) {
        case msg::kCalendar: {
            r.u8();
            const uint16_t year = r.u16be();
            const uint16_t month = r.u16be();
            return link.send(msg::calendarReply(year, month, archive_.monthMarks(year, month)));
        }
        case msg::kMinuteMap: {
            r.skip(2);
            const uint16_t year = r.u16be();
            const uint16_t month = r.u16be();
            const uint16_t day = r.u16be();
            for (int c = 0; c < cameras_; ++c)
                if (!link.send(msg::minuteMapReply(uint8_t(c + 1), year, month, day,
                                                   archive_.minuteRecords(c, year, month, day))))
                    return false;
            return true;
        }
        case msg::kSearchStart:
            return start(m, link);
        case msg::kSearchData:
            return data(m, link);
        case msg::kSearchStop:
            running_ = false;
            return link.send(msg::oneByte(msg::kSearchStopReply, 0, 0));
        case msg::kSearchSpeed:
            // Another value leaves the current kind as it is; the reply repeats the requested
            // value either way.
            if (m[2] == 0 || m[2] == 4 || m[2] == 5) kind_ = m[2];
            return link.send(msg::oneByte(msg::kSearchSpeedReply, 0, m[2]));
        default:
            return true;
    }
}

bool SearchService::start(const std::vector<uint8_t>& m, Link& link) {
    Zu::ByteReader r(m.data() + 2, m.size() - 2);
    r.u8();
    const uint8_t kind = r.u8();
    r.skip(2);
    uint16_t position[6];
    for (auto& p : position)
        p = r.u16be();
    const uint8_t direction = r.u8();
    // Cleared before the checks, so a refused start also ends the search that was running.
    running_ = false;
    const int64_t at = localPosition(position);
    if (at < 0 || (kind != 0 && kind != 4 && kind != 5) || direction > 1)
        return link.send(msg::searchStartReply(2, position, false));  // invalid parameter
    const bool backward = direction == 1;
    foundNothing_ = !archive_.anyRecorded(at, backward);
    // running_ stays false here, and foundNothing_ makes later data requests answer "No Data"
    // instead of "not ready".
    if (foundNothing_) return link.send(msg::searchStartReply(0, position, true));
    running_ = true;
    kind_ = kind;
    place_.fill(at);
    return link.send(msg::searchStartReply(0, position, false));
}

int SearchService::framesFor(int kind) const {
    const int all = archive_.framesPerGop();
    if (kind == 5) return 1;
    // A third, rounded up so that a short GOP still yields a frame: 10 frames give 4, 1 gives 1.
    if (kind == 4) return (all + 2) / 3;
    return all;
}

bool SearchService::data(const std::vector<uint8_t>& m, Link& link) {
    if (!running_)
        return link.send(msg::searchDataReply(foundNothing_ ? kStatusNoData : kStatusNotReady, 0));
    const int only = m[2];  // 1-based camera, 0 every camera
    const bool backward = m[3] != 0;
    if (only > cameras_) return link.send(msg::searchDataReply(kStatusSearchError, 0));
    // Replies are held back until every camera has been looked at, because a single "No Data" may
    // have to replace them.
    std::vector<msg::Bytes> replies;
    bool any = false;
    for (int c = 0; c < cameras_; ++c) {
        if (only != 0 && c + 1 != only) continue;
        int64_t second = 0;
        int type = 0;
        if (!archive_.nextRecorded(c, place_[size_t(c)], backward, &second, &type)) {
            replies.push_back(msg::searchDataReply(kStatusNothingHere, uint8_t(c + 1)));
            continue;
        }
        std::string error;
        auto block = media_.block(c, second, type, framesFor(kind_), &error);
        if (!block) {
            printf("SearchService::data channel %d: %s\n", c + 1, error.c_str());
            return link.send(msg::searchDataReply(kStatusSearchError, uint8_t(c + 1)));
        }
        // Stepping past the second just read keeps the next request from repeating it: after
        // second 100 the place is 101 forward or 99 backward.
        place_[size_t(c)] = backward ? second - 1 : second + 1;
        replies.push_back(msg::searchDataReply(0, uint8_t(c + 1), *block));
        any = true;
    }
    // A request for one camera that has nothing more gets status 1 while
    // another camera still has recordings; "No Data" only when none has.
    if (!any && only != 0) {
        // This only probes the other cameras; the results go to locals and no place moves.
        for (int c = 0; c < cameras_ && !any; ++c) {
            int64_t second = 0;
            int type = 0;
            any = c + 1 != only && archive_.nextRecorded(c, place_[size_t(c)], backward, &second, &type);
        }
    }
    if (!any) return link.send(msg::searchDataReply(kStatusNoData, 0));
    for (const auto& reply : replies)
        if (!link.send(reply)) return false;
    return true;
}

}  // namespace dvrsim

/*
 * Reads the archive's scenario sections into an ArchiveSettings. The small parsers turn one text
 * value into a date, minute or flag and only report success; the section readers word the error
 * with section and key. readArchiveSections drives them on a copy of the caller's settings and
 * assigns it back after every section has passed, so a failed read leaves the caller's settings as
 * they were.
 */
#include <algorithm>
#include <ctime>
#include <map>

#include "dvrsim/ArchiveSettings.h"
#include "dvrsim/Codes.h"
#include "dvrsim/Scenario.h"
#include "dvrsim/TextNumbers.h"
#include "foundation/IniFile.h"

namespace dvrsim {

namespace {

bool validDate(int year, int month, int day) {
    if (year < 1971 || year > 2037 || month < 1 || month > 12 || day < 1) return false;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // 2024-02-29 passes with 28 + 1 days, 2023-02-29 does not.
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// "YYYY-MM-DD", or "-N" / "0": N days before today.
bool parseDay(const std::string& text, LocalDate* out) {
    long long n = 0;
    // The relative form is tried first and resolved against today's date at the time of reading,
    // so "-1" means another day tomorrow. A positive number such as "5" falls through and fails
    // the length check.
    if (parseInt(text, -3650, 0, &n)) {
        *out = localDateFromToday(int(n));
        return true;
    }
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    long long y = 0, m = 0, d = 0;
    if (!parseInt(text.substr(0, 4), 1971, 2037, &y) || !parseInt(text.substr(5, 2), 1, 12, &m) ||
        !parseInt(text.substr(8, 2), 1, 31, &d))
        return false;
    if (!validDate(int(y), int(m), int(d))) return false;
    *out = {int(y), int(m), int(d)};
    return true;
}

// "HH:MM", 00:00 to 24:00.
bool parseMinute(const std::string& text, int* out) {
    if (text.size() != 5 || text[2] != ':') return false;
    long long h = 0, m = 0;
    if (!parseInt(text.substr(0, 2), 0, 24, &h) || !parseInt(text.substr(3, 2), 0, 59, &m))
        return false;
    // 24:00 is accepted only as the day's end, minute 1440; "24:01" is refused.
    if (h == 24 && m != 0) return false;
    *out = int(h * 60 + m);
    return true;
}

bool flag(const std::string& v, bool* out) {
    if (v != "0" && v != "1") return false;
    *out = v == "1";
    return true;
}

// Walks the keys that are present, so an absent key keeps the value already in `a`. A branch
// either stores its value or fills `expected`, and the single check after the chain turns that
// into the error.
bool readArchive(const Zu::IniFile& ini, ArchiveSettings* a, std::string* error) {
    const std::string section = "ARCHIVE";
    for (const std::string& key : ini.keyNames(section)) {
        const std::string v = ini.getString(section, key, "");
        long long n = 0;
        std::string expected;
        if (key == "enable") {
            if (!flag(v, &a->enable)) expected = "0 or 1";
        } else if (key == "firstDay") {
            if (!parseDay(v, &a->firstDay)) expected = "YYYY-MM-DD (1971..2037) or -N days";
        } else if (key == "days") {
            if (parseInt(v, 1, 366, &n))
                a->days = int(n);
            else
                expected = "a number from 1 to 366";
        } else if (key == "resolution") {
            // The range alone would let 5 through; isResolutionCode settles which numbers are
            // codes. The -1 that stands for the default cannot be written out, only had by
            // omitting the key.
            if (parseInt(v, 0, 12, &n) && isResolutionCode(int(n)))
                a->resolution = int(n);
            else
                expected = "0, 1, 2, 10, 11 or 12";
        } else if (key == "frameRate") {
            if (parseInt(v, 0, 24, &n) && isFrameRateCode(int(n)))
                a->frameRate = int(n);
            else
                expected = "0..4 or 20..24";
        } else if (key == "sameSecondTimes") {
            if (!flag(v, &a->sameSecondTimes)) expected = "0 or 1";
        } else if (key == "stampedPictures") {
            if (!flag(v, &a->stampedPictures)) expected = "0 or 1";
        } else {
            *error = "[ARCHIVE] " + key + " is not a key of this section";
            return false;
        }
        if (!expected.empty()) {
            *error = "[ARCHIVE] " + key + " must be " + expected;
            return false;
        }
    }
    return true;
}

bool readRecord(const Zu::IniFile& ini, const std::string& section, RecordSegment* r,
                std::string* error) {
    bool haveDay = false;
    for (const std::string& key : ini.keyNames(section)) {
        const std::string v = ini.getString(section, key, "");
        long long n = 0;
        std::string expected;
        if (key == "channel") {
            if (parseInt(v, 0, kChannels, &n))
                r->channel = int(n);
            else
                expected = "0 (every camera) or 1..16";
        } else if (key == "day") {
            haveDay = parseDay(v, &r->day);
            if (!haveDay) expected = "YYYY-MM-DD (1971..2037) or -N days";
        } else if (key == "from") {
            if (!parseMinute(v, &r->fromMinute)) expected = "HH:MM from 00:00 to 24:00";
        } else if (key == "to") {
            if (!parseMinute(v, &r->toMinute)) expected = "HH:MM from 00:00 to 24:00";
        } else if (key == "type") {
            // The upper limit 15 is all four type bits together, 1 + 2 + 4 + 8.
            if (parseInt(v, 1, 15, &n))
                r->type = int(n);
            else
                expected = "a number from 1 to 15";
        } else {
            *error = "[" + section + "] " + key + " is not a key of this section";
            return false;
        }
        if (!expected.empty()) {
            *error = "[" + section + "] " + key + " must be " + expected;
            return false;
        }
    }
    // The day has no usable default: a segment starts at 1970-01-01, which parseDay itself would
    // refuse.
    if (!haveDay) {
        *error = "[" + section + "] day is missing";
        return false;
    }
    // Checked after the loop because the keys come in any order and a missing one keeps its
    // default of 00:00 or 24:00. A stretch cannot cross midnight: 22:00 to 02:00 is 1320 against
    // 120 and is refused, so it takes two sections.
    if (r->fromMinute >= r->toMinute) {
        *error = "[" + section + "] from must come before to";
        return false;
    }
    return true;
}

// n of "RECORD+n", 0 for another section, -1 for a bad number.
long long recordNumber(const std::string& section) {
    static const std::string kPrefix = "RECORD+";
    if (section.rfind(kPrefix, 0) != 0) return 0;
    long long n = 0;
    const std::string digits = section.substr(kPrefix.size());
    // Comparing with the number written back refuses spellings such as "RECORD+01", which would
    // otherwise take the same map slot as "RECORD+1".
    if (!parseInt(digits, 1, 100000, &n) || std::to_string(n) != digits) return -1;
    return n;
}

}  // namespace

LocalDate localDateFromToday(int offsetDays) {
    const time_t now = time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    // May leave the month's range; mktime normalises it. On 2 March, -4 gives day -2, which
    // becomes 26 February in a common year.
    t.tm_mday += offsetDays;
    t.tm_hour = 12;  // away from any daylight-saving change
    t.tm_min = t.tm_sec = 0;
    // Makes mktime work out daylight saving for the target date instead of reusing today's flag.
    t.tm_isdst = -1;
    mktime(&t);
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
}

bool isArchiveSection(const std::string& section) {
    // A bad number (-1) counts as an archive section too, so that readArchiveSections gets to
    // report it.
    return section == "ARCHIVE" || recordNumber(section) != 0;
}

bool readArchiveSections(const Zu::IniFile& ini, ArchiveSettings* out, std::string* error) {
    ArchiveSettings a = *out;
    if (ini.hasSection("ARCHIVE") && !readArchive(ini, &a, error)) return false;
    // Keyed by number, so RECORD+10 follows RECORD+2 whatever the order in the file.
    std::map<long long, RecordSegment> records;
    for (const std::string& section : ini.sectionNames()) {
        const long long n = recordNumber(section);
        if (n == 0) continue;
        if (n < 0) {
            *error = "[" + section + "] is not RECORD+1 to RECORD+100000";
            return false;
        }
        // Starts from the defaults for each section: every camera, the whole day, type 1.
        RecordSegment r;
        if (!readRecord(ini, section, &r, error)) return false;
        records[n] = r;
    }
    // Segments already in the caller's settings are replaced, not extended; without record
    // sections the list ends up empty.
    a.records.clear();
    for (const auto& [n, r] : records)
        a.records.push_back(r);
    *out = a;
    return true;
}

}  // namespace dvrsim

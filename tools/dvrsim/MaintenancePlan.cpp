/*
 * Turns the text values of two INI sections into typed fields of a plan. For each section a table
 * maps key names to handlers, small closures that hold the accepted range and a pointer into the
 * caller's plan. The shared loop looks up each key found in the file and lets its handler check
 * and store the value. On a refusal the handler supplies the wording of what it accepts, and the
 * loop puts section and key in front of it.
 */
#include "dvrsim/MaintenancePlan.h"

#include <functional>
#include <map>

#include "dvrsim/TextNumbers.h"
#include "foundation/IniFile.h"

namespace dvrsim {

namespace {

using Handler = std::function<bool(const std::string& value, std::string* expected)>;

Handler integer(long long min, long long max, long long* out) {
    return [=](const std::string& v, std::string* expected) {
        if (parseInt(v, min, max, out)) return true;
        *expected = "a number from " + std::to_string(min) + " to " + std::to_string(max);
        return false;
    };
}

// Parses into a long long first and narrows only after the range check, so min and max must
// themselves fit in an int. The inner call picks the long long overload by the type of &n, so it
// does not recurse.
Handler integer(long long min, long long max, int* out) {
    return [=](const std::string& v, std::string* expected) {
        long long n = 0;
        if (!integer(min, max, &n)(v, expected)) return false;
        *out = int(n);
        return true;
    };
}

Handler integer(long long min, long long max, uint32_t* out) {
    return [=](const std::string& v, std::string* expected) {
        long long n = 0;
        if (!integer(min, max, &n)(v, expected)) return false;
        *out = uint32_t(n);
        return true;
    };
}

Handler flag(bool* out) {
    return [=](const std::string& v, std::string* expected) {
        if (v == "0" || v == "1") {
            *out = v == "1";
            return true;
        }
        *expected = "0 or 1";
        return false;
    };
}

// The two flags say whether each end of the range is itself accepted. With 0, 2, false, false, a
// value of 1.5 is stored while 0 and 2 are refused, with the text "a number of seconds above
// 0.000000 and below 2.000000".
Handler seconds(double min, double max, bool minIncluded, bool maxIncluded, double* out) {
    return [=](const std::string& v, std::string* expected) {
        double d = 0;
        if (parseDouble(v, min, max, &d) && (minIncluded || d > min) && (maxIncluded || d < max)) {
            *out = d;
            return true;
        }
        *expected = std::string("a number of seconds ") + (minIncluded ? "from " : "above ") +
                    std::to_string(min) + (maxIncluded ? " to " : " and below ") +
                    std::to_string(max);
        return false;
    };
}

// "N[,N]...": one to 1000 byte counts.
Handler sizeList(std::vector<uint32_t>* out) {
    return [=](const std::string& v, std::string* expected) {
        // Collected locally, so a list that fails halfway leaves the plan's previous sizes in
        // place.
        std::vector<uint32_t> sizes;
        size_t at = 0;
        // The <= lets a position just past the last character through, so an empty value, or the
        // empty piece after a trailing comma, still reaches parseInt.
        while (at <= v.size() && sizes.size() <= 1000) {
            const size_t comma = v.find(',', at);
            const std::string part =
                v.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            long long n = 0;
            if (!parseInt(part, 0, 0xFFFFFFFFLL, &n)) break;
            sizes.push_back(uint32_t(n));
            if (comma == std::string::npos) {
                *out = sizes;
                return true;
            }
            // For "10,20" the first comma is at 2, so the next piece starts at 3 and runs to the
            // end.
            at = comma + 1;
        }
        *expected = "one to 1000 byte counts from 0 to 4294967295, separated by commas";
        return false;
    };
}

// Goes by the keys present in the file, so a field whose key is absent keeps the value it had. It
// stops at the first bad key, and fields stored before that stay changed.
bool run(const Zu::IniFile& ini, const std::string& section,
         const std::map<std::string, Handler>& handlers, std::string* error) {
    for (const std::string& key : ini.keyNames(section)) {
        auto h = handlers.find(key);
        if (h == handlers.end()) {
            *error = "[" + section + "] " + key + " is not a key of this section";
            return false;
        }
        std::string expected;
        if (!h->second(ini.getString(section, key, ""), &expected)) {
            *error = "[" + section + "] " + key + " must be " + expected;
            return false;
        }
    }
    return true;
}

}  // namespace

// The handlers point into *p and live only for this call. A length of 0 yields "[BACKUP] length
// must be a number from 1 to 86400".
bool readBackupPlan(const Zu::IniFile& ini, BackupPlan* p, std::string* error) {
    return run(ini, "BACKUP",
               {
                   {"files", integer(0, 100000, &p->files)},
                   {"sizes", sizeList(&p->sizes)},
                   {"id1", integer(0, 9999, &p->id1)},
                   {"id2", integer(0, 99999999, &p->id2)},
                   {"start", integer(0, 0xFFFFFFFFLL, &p->start)},
                   {"length", integer(1, 86400, &p->length)},
                   {"listStatus", integer(0, 255, &p->listStatus)},
                   {"fileStatus", integer(0, 255, &p->fileStatus)},
                   {"answerDelay", seconds(0, 60, true, true, &p->answerDelay)},
                   {"stallFile", integer(0, 1000000, &p->stallFile)},
                   {"stallAt", integer(0, 0xFFFFFFFFLL, &p->stallAt)},
                   // Never as long as the client's 2-second limit for a part.
                   {"stallSeconds", seconds(0, 2, false, false, &p->stallSeconds)},
                   {"cutFile", integer(0, 1000000, &p->cutFile)},
                   {"cutAt", integer(0, 0xFFFFFFFFLL, &p->cutAt)},
                   {"refuseLogin", integer(0, 255, &p->refuseLogin)},
                   {"listen", flag(&p->listen)},
               },
               error);
}

// The key "reboot" fills rebootSeconds; both delays accept their end values, 0 and 600.
bool readUpgradePlan(const Zu::IniFile& ini, UpgradePlan* p, std::string* error) {
    return run(ini, "UPGRADE",
               {{"reboot", seconds(0, 600, true, true, &p->rebootSeconds)},
                {"answerAfter", integer(0, 0xFFFFFFFFLL, &p->answerAfter)},
                {"resultDelay", seconds(0, 600, true, true, &p->resultDelay)}},
               error);
}

}  // namespace dvrsim

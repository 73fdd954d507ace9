/*
 * Turns INI text into a Scenario, or refuses it with a one-line reason. loadScenario reads a file
 * and hands its text to parseScenario, which starts from defaultScenario and lays the sections
 * over it. The section readers here build a table from key to handler, and SectionReader walks the
 * keys present in the text, so a key left out keeps its default. Checks that a plain range cannot
 * express follow once the table has run. [GENERAL] has to be read before the channels, because the
 * video standard decides their defaults.
 */
#include "dvrsim/Scenario.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "dvrsim/Codes.h"
#include "dvrsim/TextNumbers.h"
#include "foundation/IniFile.h"

namespace dvrsim {

// The "After" counts are off at -1, and 0 is a real trigger point (before the first message),
// hence >= 0. slowBytesPerSecond is off at 0, hence > 0. Companion values such as silenceSeconds
// or garbageBytes switch nothing on by themselves.
bool FaultPlan::any() const {
    return closeAfter >= 0 || silenceAfter >= 0 || halfHeaderAfter >= 0 || oversizeAfter >= 0 ||
           unknownTypeAfter >= 0 || slowBytesPerSecond > 0 || cutAfter >= 0 || garbageAfter >= 0 ||
           stopReadingAfter >= 0;
}

namespace {

// Fits in a 32-bit int, which readEvent relies on when it casts this limit for the "times" key.
constexpr long long kMaxCount = 1000000000LL;

// snprintf cuts the result at 32 bytes, terminator included; the longest name built here,
// ALARMOUT16, needs 11.
std::string numbered(const char* format, int n) {
    char text[32];
    snprintf(text, sizeof text, format, n);
    return text;
}

// Overwrites the resolution and frame rate of all channels, so it has to run before any
// [CHANNEL+n] section is read, or the values given there would be lost.
void applyStandardDefaults(Scenario* s) {
    for (int i = 0; i < kChannels; ++i) {
        ChannelSettings& c = s->channels[size_t(i)];
        c.resolution = s->videoStandard == 1 ? 10 : 0;
        c.frameRate = s->videoStandard == 1 ? 20 : 0;
    }
}

// Reads the keys of one section through a table of handlers; unknown keys
// and bad values are errors.
class SectionReader {
  public:
    // Keeps a reference to ini and the error pointer, and the handlers made below capture this
    // reader, so a handler must not be called after its reader is gone.
    SectionReader(const Zu::IniFile& ini, const std::string& section, std::string* error)
        : ini_(ini), section_(section), error_(error) {}

    using Handler = std::function<bool(const std::string& value)>;
    // Goes by the keys in the file, not by the table: a handler whose key is absent is not called
    // and its target stays as it was. Stops at the first fault, when earlier keys may already have
    // been stored, so callers pass a target they can throw away.
    bool run(const std::map<std::string, Handler>& handlers) {
        for (const std::string& key : ini_.keyNames(section_)) {
            auto h = handlers.find(key);
            if (h == handlers.end()) return fail(key, "is not a key of this section");
            // A handler that refuses a value has just left its reason in bad_, which fail() joins
            // to the section and key, as in "[GENERAL] videoStandard must be a number from 0 to
            // 1".
            if (!h->second(ini_.getString(section_, key, ""))) return fail(key, bad_);
        }
        return true;
    }

    // Parses into a long long and narrows afterwards, so max must fit in an int. A refused value
    // leaves *out alone.
    Handler integer(long long min, long long max, int* out) {
        return [this, min, max, out](const std::string& v) {
            long long n = 0;
            if (!parseInt(v, min, max, &n))
                return bad("a number from " + std::to_string(min) + " to " + std::to_string(max));
            *out = int(n);
            return true;
        };
    }
    // For limits beyond int, such as oversizeLength with its 0xFFFFFFFF; parseInt writes straight
    // to the target here.
    Handler integer64(long long min, long long max, long long* out) {
        return [this, min, max, out](const std::string& v) {
            if (!parseInt(v, min, max, out))
                return bad("a number from " + std::to_string(min) + " to " + std::to_string(max));
            return true;
        };
    }
    Handler real(double min, double max, double* out) {
        return [this, min, max, out](const std::string& v) {
            if (!parseDouble(v, min, max, out)) return bad("a number of seconds or hertz in range");
            return true;
        };
    }
    // Takes exactly "0" or "1"; "true", "yes" or "01" are refused.
    Handler flag(bool* out) {
        return [this, out](const std::string& v) {
            if (v != "0" && v != "1") return bad("0 or 1");
            *out = v == "1";
            return true;
        };
    }
    // The limit counts bytes, so a UTF-8 character outside ASCII uses up more than one. An empty
    // value passes; readChannel refuses an empty name itself.
    Handler text(std::string* out, size_t maxSize) {
        return [this, out, maxSize](const std::string& v) {
            if (v.size() > maxSize)
                return bad("at most " + std::to_string(maxSize) + " characters");
            *out = v;
            return true;
        };
    }

  private:
    // Returns false so that a handler can record its reason and refuse in a single return
    // statement.
    bool bad(const std::string& expected) {
        bad_ = "must be " + expected;
        return false;
    }
    bool fail(const std::string& key, const std::string& why) {
        *error_ = "[" + section_ + "] " + key + " " + why;
        return false;
    }

    const Zu::IniFile& ini_;
    const std::string section_;
    std::string* error_;
    std::string bad_;
};

bool readGeneral(const Zu::IniFile& ini, Scenario* s, std::string* error) {
    SectionReader r(ini, "GENERAL", error);
    return r.run({
        {"videoStandard", r.integer(0, 1, &s->videoStandard)},
        {"audioRate", r.integer(4000, 48000, &s->audioRate)},
        {"audioConnection", r.flag(&s->audioConnection)},
        {"keepAliveProbe", r.real(0, 3600, &s->keepAliveProbe)},
        {"configSaveResult", r.integer(0, 255, &s->configSaveResult)},
        {"upgradeResult", r.integer(0, 255, &s->upgradeResult)},
        {"deviceWord", r.integer(0, 65535, &s->deviceWord)},
        {"emergencyServer", r.text(&s->emergencyServer, 63)},
        {"preEncode", r.flag(&s->preEncode)},
        {"clipSeconds", r.real(1, 10, &s->clipSeconds)},
    });
}

// Checks in two steps, because the valid codes have gaps: the table limits the range, then the
// is...Code checks pick out the members. Coding 3, for example, passes 0..5 and is refused
// afterwards with the list 0, 2, 4 or 5.
bool readChannel(const Zu::IniFile& ini, const std::string& section, ChannelSettings* c,
                 std::string* error) {
    SectionReader r(ini, section, error);
    if (!r.run({
            {"name", r.text(&c->name, 63)},
            {"enable", r.flag(&c->enable)},
            {"coding", r.integer(0, 5, &c->coding)},
            {"resolution", r.integer(0, 12, &c->resolution)},
            {"frameRate", r.integer(0, 24, &c->frameRate)},
            {"audio", r.flag(&c->audio)},
            {"tone", r.real(50, 3500, &c->tone)},
            {"quality", r.integer(1, 4, &c->quality)},
            {"hiddenFrom", r.text(&c->hiddenFrom, 19)},
        }))
        return false;
    if (!isCoding(c->coding)) {
        *error = "[" + section + "] coding must be 0, 2, 4 or 5";
        return false;
    }
    if (!isResolutionCode(c->resolution)) {
        *error = "[" + section + "] resolution must be 0, 1, 2, 10, 11 or 12";
        return false;
    }
    if (!isFrameRateCode(c->frameRate)) {
        *error = "[" + section + "] frameRate must be 0..4 or 20..24";
        return false;
    }
    // Also runs when no name key was given; the default, such as CAM01, passes it.
    if (c->name.find_first_of("\r\n") != std::string::npos || c->name.empty()) {
        *error = "[" + section + "] name must be one non-empty line";
        return false;
    }
    return true;
}

// Serves both [ALARMIN+n] and [ALARMOUT+n]. Unlike a camera name, an alarm name may be empty.
bool readAlarm(const Zu::IniFile& ini, const std::string& section, AlarmSettings* a,
               std::string* error) {
    SectionReader r(ini, section, error);
    return r.run({
        {"name", r.text(&a->name, 63)},
        {"enable", r.flag(&a->enable)},
        {"state", r.integer(0, 1, &a->state)},
    });
}

// One table serves all event kinds, so a key that belongs to another kind, such as "unit" on a
// camera event, is accepted and stored. The kind itself is required: left out, it stays empty and
// matches no entry of kKinds.
bool readEvent(const Zu::IniFile& ini, const std::string& section, ScriptEvent* e,
               std::string* error) {
    SectionReader r(ini, section, error);
    std::string kind;
    if (!r.run({
            {"at", r.real(0, 1e7, &e->at)},
            {"every", r.real(0, 1e7, &e->every)},
            {"times", r.integer(0, int(kMaxCount), &e->times)},
            {"kind", r.text(&kind, 16)},
            {"channel", r.integer(1, kChannels, &e->channel)},
            {"code", r.integer(0, 65535, &e->code)},
            {"class", r.integer(1, 65535, &e->eventClass)},
            {"text", r.text(&e->text, 1000)},
            {"index", r.integer(0, kChannels - 1, &e->index)},
            {"state", r.integer(0, 1, &e->state)},
            {"duration", r.real(0, 1e7, &e->duration)},
            {"building", r.integer(0, 99999, &e->building)},
            {"unit", r.integer(0, 99999, &e->unit)},
        }))
        return false;
    static const std::map<std::string, EventKind> kKinds = {{"camera", EventKind::Camera},
                                                            {"log", EventKind::Log},
                                                            {"alarmIn", EventKind::AlarmIn},
                                                            {"alarmOut", EventKind::AlarmOut},
                                                            {"emergency", EventKind::Emergency}};
    auto k = kKinds.find(kind);
    if (k == kKinds.end()) {
        *error = "[" + section + "] kind must be camera, log, alarmIn, alarmOut or emergency";
        return false;
    }
    e->kind = k->second;
    // 0 means once, so the gap between 0 and 0.01 has to be refused separately from the range. The
    // floor limits a repeating event to 100 occurrences per second.
    if (e->every != 0 && e->every < 0.01) {
        *error = "[" + section + "] every must be 0 or at least 0.01 seconds";
        return false;
    }
    // ScriptEvent's own defaults (code 1, empty text) suit a camera event. Asking hasKey, rather
    // than comparing values, keeps an explicit "code=1" or an empty text as written.
    if (e->kind == EventKind::Log) {
        if (!ini.hasKey(section, "code")) e->code = 100;
        if (!ini.hasKey(section, "text")) e->text = "Power On.";
    }
    return true;
}

bool readFlood(const Zu::IniFile& ini, Scenario* s, std::string* error) {
    SectionReader r(ini, "FLOOD", error);
    return r.run({
        {"at", r.real(0, 1e7, &s->flood.at)},
        {"count", r.integer(0, 10000000, &s->flood.count)},
        {"seconds", r.real(0, 3600, &s->flood.seconds)},
    });
}

// Builds one table of 4 recorder-wide keys and 14 keys for each of 5 connection kinds, 74 in all.
// The per-connection keys are spelled connName(kind), a dot and the fault, so changing a connName
// changes the scenario format.
bool readFaults(const Zu::IniFile& ini, Scenario* s, std::string* error) {
    SectionReader r(ini, "FAULTS", error);
    std::map<std::string, SectionReader::Handler> handlers = {
        {"protocolVersion", r.integer(0, 65535, &s->protocolVersion)},
        {"modelCode", r.integer(0, 0x7FFFFFFF, &s->modelCode)},
        {"restartEvery", r.real(0, 1e7, &s->restartEvery)},
        {"restartSeconds", r.real(0, 3600, &s->restartSeconds)},
    };
    // A kind missing from this list gets no keys, and naming it in a file is refused as an unknown
    // key.
    const ConnKind kinds[] = {ConnKind::Command, ConnKind::Live, ConnKind::Audio, ConnKind::Event,
                              ConnKind::Backup};
    for (ConnKind kind : kinds) {
        FaultPlan& f = s->faults[size_t(kind)];
        const std::string p = std::string(connName(kind)) + ".";
        // The lower bound 0 means a file cannot write the "off" value -1; a fault is turned off by
        // leaving its key out. The same goes for slowBytesPerSecond, which starts at 1 although 0
        // means full speed.
        handlers[p + "closeAfter"] = r.integer64(0, kMaxCount, &f.closeAfter);
        handlers[p + "silenceAfter"] = r.integer64(0, kMaxCount, &f.silenceAfter);
        handlers[p + "silenceSeconds"] = r.real(0, 3600, &f.silenceSeconds);
        handlers[p + "halfHeaderAfter"] = r.integer64(0, kMaxCount, &f.halfHeaderAfter);
        handlers[p + "oversizeAfter"] = r.integer64(0, kMaxCount, &f.oversizeAfter);
        handlers[p + "oversizeLength"] = r.integer64(0, 0xFFFFFFFFLL, &f.oversizeLength);
        handlers[p + "unknownTypeAfter"] = r.integer64(0, kMaxCount, &f.unknownTypeAfter);
        handlers[p + "unknownType"] = r.integer(0, 255, &f.unknownType);
        handlers[p + "slowBytesPerSecond"] = r.integer64(1, 1000000000, &f.slowBytesPerSecond);
        handlers[p + "cutAfter"] = r.integer64(0, kMaxCount, &f.cutAfter);
        handlers[p + "garbageAfter"] = r.integer64(0, kMaxCount, &f.garbageAfter);
        handlers[p + "garbageBytes"] = r.integer64(1, 1048576, &f.garbageBytes);
        handlers[p + "stopReadingAfter"] = r.integer64(0, kMaxCount, &f.stopReadingAfter);
        handlers[p + "stopReadingSeconds"] = r.real(0, 3600, &f.stopReadingSeconds);
    }
    if (!r.run(handlers)) return false;
    if (s->restartEvery != 0 && s->restartEvery < 0.5) {
        *error = "[FAULTS] restartEvery must be 0 or at least 0.5 seconds";
        return false;
    }
    return true;
}

// "PREFIX+n" with n in 1..limit: n, else 0.
int sectionNumber(const std::string& section, const std::string& prefix, int limit) {
    // There are three outcomes. 0 says the section has another prefix and the caller should try
    // the next one; -1 says the prefix fits but the number is bad; otherwise the result is n. The
    // "+" is part of the match, so ALARMIN and ALARMOUT cannot be confused.
    if (section.rfind(prefix + "+", 0) != 0) return 0;
    long long n = 0;
    if (!parseInt(section.substr(prefix.size() + 1), 1, limit, &n)) return -1;
    // Comparing with the number's own spelling refuses forms such as "01", so CHANNEL+1 and
    // CHANNEL+01 cannot both fill channel 1.
    if (std::to_string(n) != section.substr(prefix.size() + 1)) return -1;
    return int(n);
}

}  // namespace

// Names count from 1 while the arrays count from 0: index 0 becomes CAM01 with a 250 Hz tone,
// index 15 CAM16 with 2125 Hz. The distinct tones let the channels be told apart by ear.
Scenario defaultScenario() {
    Scenario s;
    for (int i = 0; i < kChannels; ++i) {
        ChannelSettings& c = s.channels[size_t(i)];
        c.name = numbered("CAM%02d", i + 1);
        c.tone = 250.0 + 125.0 * i;
        s.alarmIns[size_t(i)].name = numbered("ALARM%02d", i + 1);
        s.alarmOuts[size_t(i)].name = numbered("ALARMOUT%02d", i + 1);
    }
    applyStandardDefaults(&s);
    return s;
}

// Works on a local Scenario and copies it to *out as the last step, so a refused text leaves the
// caller's scenario unchanged.
bool parseScenario(const std::string& text, Scenario* out, std::string* error) {
    Zu::IniFile ini;
    if (ini.parse(text) != 0) {
        *error = "a key line comes before the first [SECTION]";
        return false;
    }
    Scenario s = defaultScenario();
    // Read ahead of the loop wherever it stands in the text. If [CHANNEL+1] came first and were
    // read first, the defaults applied here would wipe its resolution and frame rate.
    if (ini.hasSection("GENERAL")) {
        if (!readGeneral(ini, &s, error)) return false;
        applyStandardDefaults(&s);  // the channels' defaults follow the video standard
    }
    for (const std::string& section : ini.sectionNames()) {
        int n = 0;
        // [GENERAL] is done already, and the archive sections are left for readArchiveSections,
        // which takes them together after the loop.
        if (section == "GENERAL" || isArchiveSection(section)) continue;
        if (section == "FLOOD") {
            if (!readFlood(ini, &s, error)) return false;
        } else if (section == "FAULTS") {
            if (!readFaults(ini, &s, error)) return false;
        } else if (section == "BACKUP") {
            if (!readBackupPlan(ini, &s.backup, error)) return false;
        } else if (section == "UPGRADE") {
            if (!readUpgradePlan(ini, &s.upgrade, error)) return false;
        } else if ((n = sectionNumber(section, "CHANNEL", kChannels)) != 0) {
            // n < 0 is tested first so that -1 is not used as an index. The inner test keeps the
            // reason readChannel has set from being overwritten.
            if (n < 0 || !readChannel(ini, section, &s.channels[size_t(n - 1)], error)) {
                if (n < 0) *error = "[" + section + "] is not CHANNEL+1 to CHANNEL+16";
                return false;
            }
        } else if ((n = sectionNumber(section, "ALARMIN", kChannels)) != 0) {
            if (n < 0 || !readAlarm(ini, section, &s.alarmIns[size_t(n - 1)], error)) {
                if (n < 0) *error = "[" + section + "] is not ALARMIN+1 to ALARMIN+16";
                return false;
            }
        } else if ((n = sectionNumber(section, "ALARMOUT", kChannels)) != 0) {
            if (n < 0 || !readAlarm(ini, section, &s.alarmOuts[size_t(n - 1)], error)) {
                if (n < 0) *error = "[" + section + "] is not ALARMOUT+1 to ALARMOUT+16";
                return false;
            }
        } else if ((n = sectionNumber(section, "EVENT", 100000)) != 0) {
            if (n < 0) {
                *error = "[" + section + "] is not EVENT+1 to EVENT+100000";
                return false;
            }
            ScriptEvent e;
            e.number = n;
            if (!readEvent(ini, section, &e, error)) return false;
            s.events.push_back(e);
        } else {
            *error = "[" + section + "] is not a section of a scenario";
            return false;
        }
    }
    if (!readArchiveSections(ini, &s.archive, error)) return false;
    // Orders by number, not by place in the text, so EVENT+2 comes before EVENT+10 however the
    // file lists them.
    std::sort(s.events.begin(), s.events.end(),
              [](const ScriptEvent& a, const ScriptEvent& b) { return a.number < b.number; });
    *out = s;
    return true;
}

// Puts the path in front of parseScenario's reason. As there, *out changes on success alone.
bool loadScenario(const std::string& path, Scenario* out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read the scenario '" + path + "'";
        return false;
    }
    std::ostringstream text;
    // An empty file sets the failbit of text, but str() still gives an empty string, which is
    // parsed like any other.
    text << in.rdbuf();
    if (!parseScenario(text.str(), out, error)) {
        *error = "scenario '" + path + "': " + *error;
        return false;
    }
    return true;
}

}  // namespace dvrsim

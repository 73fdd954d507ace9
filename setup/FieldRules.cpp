/*
 * Decides which text a field of the configuration document may hold. FieldRules::rule maps a
 * section and a key to a FieldRule, using one helper per kind of section and falling back to plain
 * text for keys it does not know. accepts tests a finished value against such a rule,
 * mayBecomeAcceptable tests one that is still being typed, and rangeText and choiceLabel put rules
 * and values into words. Addresses are checked in dotted form, while the document holds them as
 * integers, so two further functions convert between the forms. Nothing is stored between calls.
 */
#include "setup/FieldRules.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "config/CodeText.h"
#include "config/Encoding.h"

namespace setup {

namespace {

// The default limits INT_MIN and INT_MAX mean "no limit" to rangeText, which then prints just
// "integer".
FieldRule integer(long long min = INT_MIN, long long max = INT_MAX) {
    FieldRule r;
    r.kind = FieldKind::kInteger;
    r.min = min;
    r.max = max;
    return r;
}

FieldRule onOff() {
    FieldRule r;
    r.kind = FieldKind::kSwitch;
    r.min = 0;
    r.max = 1;
    return r;
}

// The length is compared with std::string::size, so it counts bytes; a letter that takes two bytes
// in UTF-8 counts twice.
FieldRule text(int maxLength = 127, FieldKind kind = FieldKind::kText) {
    FieldRule r;
    r.kind = kind;
    r.count = maxLength;
    return r;
}

// count is the largest number of pieces, and shorter lists pass too. min and max matter only for
// kNumberList, because accepts tests flags, digits and cells with fixed conditions.
FieldRule list(FieldKind kind, int count, long long min = INT_MIN, long long max = INT_MAX) {
    FieldRule r;
    r.kind = kind;
    r.count = count;
    r.min = min;
    r.max = max;
    return r;
}

// In each pair the first string is the value as the document holds it and the second is the label
// shown for it.
FieldRule choice(std::vector<std::pair<std::string, std::string>> choices) {
    FieldRule r;
    r.kind = FieldKind::kChoice;
    r.choices = std::move(choices);
    return r;
}

// The labels are fetched here, once per code, and turned into std::string, so label must not
// return null for a listed code.
FieldRule codes(const std::vector<int>& values, const char* (*label)(int)) {
    std::vector<std::pair<std::string, std::string>> c;
    for (int v : values)
        c.emplace_back(std::to_string(v), label(v));
    return choice(std::move(c));
}

const char* videoTypeText(int code) {
    return code == 1 ? "PAL" : "NTSC";
}
const char* regionText(int code) {
    return code == 0 ? "None" : code == 1 ? "All cells" : "Grid";
}

// Codes are matched against this list and not as a range, so 3 to 9 are refused although 10 is
// allowed.
FieldRule sizeRule() {
    return codes({0, 1, 2, 10, 11, 12}, &DVR::sizeText);
}
FieldRule frameRateRule() {
    return codes({0, 1, 2, 3, 4, 20, 21, 22, 23, 24}, &DVR::frameRateText);
}
FieldRule qualityRule() {
    return codes({0, 1, 2, 3, 4}, &DVR::qualityText);
}
// Choices are compared as text, so a value has to be spelled exactly as here: "9600" matches and
// "09600" does not.
FieldRule baudRule() {
    return choice({{"1200", "1200"},
                   {"2400", "2400"},
                   {"4800", "4800"},
                   {"9600", "9600"},
                   {"19200", "19200"},
                   {"38400", "38400"},
                   {"57600", "57600"},
                   {"115200", "115200"}});
}
FieldRule parityRule() {
    return choice({{"None", "None"}, {"Odd", "Odd"}, {"Even", "Even"}});
}
FieldRule stopBitRule() {
    return choice({{"1", "1"}, {"2", "2"}});
}
FieldRule dataBitRule() {
    return choice({{"7", "7"}, {"8", "8"}});
}
FieldRule port() {
    return integer(1, 65535);
}
FieldRule name() {
    return text(31);
}
FieldRule channelFlags() {
    return list(FieldKind::kFlagList, 16, 0, 1);
}

// rfind with position 0 can match only at the start, so the rest of a long string is not searched.
bool startsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

bool oneOf(const std::string& key, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (key == k) return true;
    return false;
}

// Camera profile keys: every camera kind's section.
bool profileRule(const std::string& key, FieldRule* r) {
    // *r is written only for a key known here. With false it stays as it was, and the caller goes
    // on to its own keys or to plain text.
    if (key == "name")
        *r = name();
    else if (key == "enable" || key == "audioEnable")
        *r = onOff();
    else if (key == "audioChannel")
        *r = integer(-1, 15);
    else if (key == "size")
        *r = sizeRule();
    else if (key == "quality")
        *r = qualityRule();
    else if (key == "fps")
        *r = frameRateRule();
    else if (key == "preAlarm")
        *r = codes({0, 1}, &DVR::preAlarmText);
    else if (key == "postAlarm")
        *r = codes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, &DVR::postAlarmText);
    else
        return false;
    return true;
}

FieldRule cameraRule(const std::string& key) {
    FieldRule r;
    // The profile keys come first because a CAMERA section holds them alongside keys of its own,
    // such as the image and serial port settings below.
    if (profileRule(key, &r)) return r;
    // Image adjustment goes to the recorder as one byte each.
    if (key == "saturation" || key == "contrast" || key == "brightness") return integer(0, 255);
    if (key == "model") return text(31);
    if (key == "id") return integer(0, 255);
    if (key == "tourDuration") return integer(0, INT_MAX);
    if (key == "baudrate") return baudRule();
    if (key == "databit") return dataBitRule();
    if (key == "paritybit") return parityRule();
    if (key == "stopbit") return stopBitRule();
    if (key == "presetId") return list(FieldKind::kFlagList, 128, 0, 1);
    if (key == "schedule") return list(FieldKind::kDigitList, 192, 0, 9);
    return text();
}

FieldRule motionRule(const std::string& key) {
    if (key == "enable") return onOff();
    if (key == "region") return codes({0, 1, 2}, &regionText);
    if (key == "sensitivity") return integer();
    if (key == "maxRow" || key == "maxCol") return integer(0, 100);
    // The cells are one unbroken string of 0 and 1; its limit of 10000 is the 100 rows by 100
    // columns that maxRow and maxCol allow.
    if (key == "block") return list(FieldKind::kCells, 10000, 0, 1);
    if (key == "alarm" || key == "camera") return channelFlags();
    if (key == "alarmDuration") return list(FieldKind::kDigitList, 16, 0, 9);
    return text();
}

FieldRule emergencyRule(const std::string& key) {
    if (key == "beep" || key == "popup" || key == "networkSend") return onOff();
    if (key == "preset" || key == "layout" || key == "beepDuration") return integer();
    return text();
}

FieldRule alarmRule(bool input, const std::string& key) {
    if (key == "name") return name();
    if (key == "enable") return onOff();
    if (key == "type") return codes({0, 1}, &DVR::alarmTypeText);
    // Beyond the shared keys the two directions differ: an input has outDuration and an output has
    // duration. A key of the other direction falls through to plain text.
    if (input) {
        if (key == "linkAlarm" || key == "linkCamera") return channelFlags();
        if (key == "linkPreset" || key == "presetInterval") return list(FieldKind::kNumberList, 16);
        if (key == "outDuration") return integer(0, INT_MAX);
        if (key == "beep" || key == "email" || key == "preset") return integer();
    } else {
        if (key == "duration") return integer(0, INT_MAX);
        if (key == "schedule") return list(FieldKind::kDigitList, 192, 0, 9);
        if (key == "alarmIn" || key == "motion" || key == "videoLoss") return channelFlags();
    }
    return text();
}

FieldRule systemRule(const std::string& key) {
    if (key == "name") return name();
    if (key == "videoType") return codes({0, 1}, &videoTypeText);
    if (key == "smartWarningTempCheck" || key == "autoLogout" || key == "videoLossRecord" ||
        key == "useAlarmRec" || key == "useMotionRec" || key == "usePanicRec")
        return onOff();
    if (key == "ntpPort") return port();
    // Unlike port(), this allows -1 and 0.
    if (key == "posPort") return integer(-1, 65535);
    if (key == "autoLogoutDur") return integer(1, INT_MAX);
    if (oneOf(key, {"remoconId", "volume", "language", "spotDuration", "spotEnable", "spotRotate",
                    "spotRotateMode", "dispTemp", "smartWarningTemp", "keyBeep", "systemBeep",
                    "eventBeepMot", "eventBeepSen", "alphaBlending", "useNtp", "ntpDuration"}))
        return integer();
    return text();
}

FieldRule netServerRule(const std::string& key) {
    if (key == "tcpPort" || key == "udpPort" || key == "webSvrPort") return port();
    if (key == "maxConnect") return integer(0, 10);
    if (key == "maxSearch") return integer(0, 3);
    if (key == "size") return sizeRule();
    if (key == "fps") return frameRateRule();
    if (key == "quality") return qualityRule();
    if (key == "useBandWidth" || key == "includeEventGOP") return onOff();
    if (key == "bandWidth") return integer(0, INT_MAX);
    if (key == "eventImageInterval") return integer(1, INT_MAX);
    // Matches by prefix, so keys with a suffix after eventPushServerPort get the port rule as
    // well.
    if (startsWith(key, "eventPushServerPort")) return port();
    if (oneOf(key, {"emergencyDur", "broadcast"})) return integer();
    return text();
}

FieldRule mailRule(const std::string& key) {
    if (key == "authentication") return onOff();
    if (key == "smtpPort") return port();
    if (key == "alarmIn" || key == "motion" || key == "videoLoss") return channelFlags();
    if (key == "notify" || key == "powerUp" || key == "hdd" || key == "duration") return integer();
    return text();
}

FieldRule keypadRule(const std::string& key) {
    if (key == "dvrId") return integer(0, 255);
    if (key == "baudrate") return baudRule();
    if (key == "databit") return dataBitRule();
    if (key == "paritybit") return parityRule();
    if (key == "stopbit") return stopBitRule();
    // Keys not listed get 31 characters here, not the 127 that text() allows by default.
    return text(31);
}

FieldRule ftpRule(const std::string& key) {
    // Checked just like text of up to 40 bytes; the separate kind changes the wording in
    // rangeText.
    if (key == "password") return text(40, FieldKind::kPassword);
    if (key == "address" || key == "id" || key == "cycleType") return text();
    if (key == "port") return port();
    if (key == "duration") return integer(1, 99);
    if (key == "cycleWeek") return integer(0, 6);
    if (key == "cycleHour") return integer(0, 23);
    if (key == "cycleMin") return integer(0, 59);
    if (key == "cycleDate") return integer(1, 31);
    if (key == "passive") return onOff();
    // A single integer here, whereas the schedule of a CAMERA or ALARMOUT section is a list of
    // digits.
    if (key == "schedule") return integer();
    return text();
}

// Takes an optional minus and decimal digits, with no plus sign or blanks, and leaves *out alone
// on failure. The limit of 12 characters keeps strtoll from overflowing while leaving room for
// each 32-bit value: "-2147483648" has 11.
bool parseInteger(const std::string& s, long long* out) {
    if (s.empty() || s.size() > 12) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    *out = std::strtoll(s.c_str(), nullptr, 10);
    return true;
}

bool printable(const std::string& s) {
    // The unsigned type matters: where char is signed, bytes of UTF-8 text above 0x7F would be
    // negative and be taken for control characters.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The pieces of a list value, each checked by `piece`.
template <typename Check>
bool listAccepts(const FieldRule& rule, const std::string& value, Check piece) {
    // Refuses tabs and line breaks before the split, so they cannot serve as separators.
    if (!printable(value)) return false;
    const std::vector<std::string> pieces = DVR::splitBlanks(value);
    if (pieces.size() > size_t(rule.count)) return false;
    for (const std::string& p : pieces)
        if (!piece(p)) return false;
    return true;
}

// Up to four dot-separated groups of at most three digits, each at most 255.
bool dottedPrefix(const std::string& s, int* groups, bool* complete) {
    int count = 1;
    int digits = 0;
    int value = 0;
    bool ok = true;
    for (char c : s) {
        if (c == '.') {
            // An empty group or a fourth dot ends the match, so "1..2" and "1.2.3.4." are refused,
            // while "1.2.3." passes as a prefix. It has four groups but no digit in the last, and
            // is therefore not complete. Empty text is also a prefix.
            if (digits == 0 || count == 4) return false;
            ++count;
            digits = 0;
            value = 0;
        } else if (c >= '0' && c <= '9') {
            if (++digits > 3) return false;
            value = value * 10 + (c - '0');
            // Tested after each digit, so "256" fails at its 6.
            if (value > 255) return false;
        } else {
            return false;
        }
    }
    *groups = count;
    *complete = ok && count == 4 && digits > 0;
    return true;
}

}  // namespace

// CAMERA+3 gives CAMERA, so one rule serves all numbered sections of a kind; a name without a plus
// comes back whole.
std::string FieldRules::sectionPrefix(const std::string& section) {
    const size_t plus = section.find('+');
    return plus == std::string::npos ? section : section.substr(0, plus);
}

FieldRule FieldRules::rule(const std::string& section, const std::string& key) {
    const std::string prefix = sectionPrefix(section);
    // The size of CONFIG is a plain integer, not the choice of codes that the same key gets in
    // camera sections. Prefixes are compared whole and with case, so the order of these tests does
    // not matter.
    if (prefix == "CONFIG") return oneOf(key, {"firstStart", "size"}) ? integer() : text();
    if (prefix == "CAMERA") return cameraRule(key);
    if (prefix == "NETCAMERA" || prefix == "ALARMIN_CAMERA" || prefix == "NETALARMIN_CAMERA" ||
        prefix == "MOTION_CAMERA" || prefix == "NETMOTION_CAMERA" || prefix == "PANIC_CAMERA" ||
        prefix == "NETPANIC_CAMERA") {
        FieldRule r;
        // These sections know the profile keys alone; saturation, for one, is limited to 0 to 255
        // in CAMERA but is plain text here.
        return profileRule(key, &r) ? r : text();
    }
    if (prefix == "MOTION") return motionRule(key);
    if (prefix == "EMERGENCY") return emergencyRule(key);
    if (prefix == "ALARMIN") return alarmRule(true, key);
    if (prefix == "ALARMOUT") return alarmRule(false, key);
    if (prefix == "SYSTEM") return systemRule(key);
    if (prefix == "NETWORK") {
        if (key == "usedhcp" || key == "use_upnp_nat_traverse") return onOff();
        // The five address keys get a rule that expects dotted text. A value taken from the
        // document has to pass through addressToDotted before accepts can judge it.
        if (!oneOf(key, {"ip", "gateway", "subnet", "dns1", "dns2"})) return text();
        FieldRule r;
        r.kind = FieldKind::kAddress;
        return r;
    }
    if (prefix == "DDNS") return key == "useDdns" ? onOff() : text();
    if (prefix == "NETSERVER") return netServerRule(key);
    // The key is not looked at: each entry of the section is a list of up to 372 flags.
    if (prefix == "HOLIDAY") return list(FieldKind::kFlagList, 372, 0, 1);
    if (prefix == "EMAILNOTIFY") return mailRule(key);
    if (prefix == "BEEP") {
        if (key == "alarmIn" || key == "motion" || key == "videoLoss") return channelFlags();
        return oneOf(key, {"duration", "powerUp", "hdd"}) ? integer() : text();
    }
    if (prefix == "SCREEN") {
        if (key == "sequenceDuration") return integer(1, 60);
        if (key == "statusBarDuration") return integer();
        if (oneOf(key, {"showCameraName", "showRecordMode", "showAudioRecIcon", "statusBarAutoHide",
                        "showMotionBlock", "sequenceCheck"}))
            return onOff();
        return text();
    }
    if (prefix == "Storage") {
        if (key == "useEarlyWarning") return onOff();
        if (oneOf(key, {"recordDurationMode", "recordDuration", "writeMode", "earlyWarning"}))
            return integer();
        return text();
    }
    if (prefix == "KEYPAD") return keypadRule(key);
    if (prefix == "FTP") return ftpRule(key);
    return text();
}

bool FieldRules::accepts(const FieldRule& rule, const std::string& value) {
    switch (rule.kind) {
        case FieldKind::kInteger:
        case FieldKind::kSwitch: {
            long long v;
            // The limits are tested after parsing, so a port of "0" or "65536" is refused, and so
            // is empty text.
            return parseInteger(value, &v) && v >= rule.min && v <= rule.max;
        }
        case FieldKind::kChoice:
            for (const auto& c : rule.choices)
                if (c.first == value) return true;
            return false;
        case FieldKind::kText:
        case FieldKind::kPassword:
            // Empty text is accepted, and testing for it first keeps front() and back() from being
            // called on an empty string, which is undefined.
            return value.size() <= size_t(rule.count) && printable(value) &&
                   (value.empty() || (!isBlank(value.front()) && !isBlank(value.back())));
        case FieldKind::kAddress: {
            int groups;
            bool complete;
            // Only the full four groups count here; mayBecomeAcceptable uses the same parser and
            // drops that condition.
            return dottedPrefix(value, &groups, &complete) && complete;
        }
        case FieldKind::kFlagList:
            return listAccepts(rule, value,
                               [](const std::string& p) { return p == "0" || p == "1"; });
        case FieldKind::kDigitList:
            return listAccepts(rule, value, [](const std::string& p) {
                return p.size() == 1 && p[0] >= '0' && p[0] <= '9';
            });
        case FieldKind::kNumberList:
            // The rule is captured by reference, which is enough because listAccepts uses the
            // check only during this call.
            return listAccepts(rule, value, [&rule](const std::string& p) {
                long long v;
                return parseInteger(p, &v) && v >= rule.min && v <= rule.max;
            });
        case FieldKind::kCells:
            if (value.size() > size_t(rule.count)) return false;
            for (char c : value)
                if (c != '0' && c != '1') return false;
            return true;
    }
    return false;
}

bool FieldRules::mayBecomeAcceptable(const FieldRule& rule, const std::string& value) {
    if (accepts(rule, value)) return true;
    switch (rule.kind) {
        case FieldKind::kInteger:
        case FieldKind::kSwitch: {
            // Empty text and a lone minus are the beginnings of a number, the minus only where
            // negative values are allowed, as with posPort.
            if (value.empty() || (value == "-" && rule.min < 0)) return true;
            long long v;
            // A number below a positive minimum may still grow into range.
            return parseInteger(value, &v) && v >= 0 && v < rule.min && v <= rule.max;
        }
        case FieldKind::kText:
        case FieldKind::kPassword:
            // Blanks at the ends are allowed while typing; they go on commit.
            return value.size() <= size_t(rule.count) && printable(value);
        case FieldKind::kAddress: {
            int groups;
            bool complete;
            return dottedPrefix(value, &groups, &complete);
        }
        // Choices have to match in full. Flag and digit lists need no case of their own, because a
        // shorter list already passes accepts.
        default:
            return false;
    }
}

std::string FieldRules::rangeText(const FieldRule& rule) {
    switch (rule.kind) {
        case FieldKind::kInteger:
            if (rule.min == INT_MIN && rule.max == INT_MAX) return "integer";
            // A rule from 1 to INT_MAX reads "1 or more", while a port reads "1 to 65535".
            if (rule.max == INT_MAX) return std::to_string(rule.min) + " or more";
            return std::to_string(rule.min) + " to " + std::to_string(rule.max);
        case FieldKind::kSwitch:
            return "on or off";
        case FieldKind::kChoice: {
            std::string s = "one of ";
            // Lists the labels and not the stored values, so videoType reads "one of NTSC, PAL".
            for (size_t i = 0; i < rule.choices.size(); ++i)
                s += (i ? ", " : "") + rule.choices[i].second;
            return s;
        }
        case FieldKind::kText:
            return "text, up to " + std::to_string(rule.count) + " characters";
        case FieldKind::kPassword:
            return "password, up to " + std::to_string(rule.count) + " characters";
        case FieldKind::kAddress:
            return "IPv4 address";
        case FieldKind::kFlagList:
            return std::to_string(rule.count) + " flags (0 or 1)";
        case FieldKind::kDigitList:
            return std::to_string(rule.count) + " digits (0 to 9)";
        case FieldKind::kNumberList:
            return std::to_string(rule.count) + " numbers";
        case FieldKind::kCells:
            return "cells (0 or 1), up to " + std::to_string(rule.count);
    }
    return {};
}

// Falls back to the value itself when it is not among the choices or its label is empty, so a
// non-empty value never shows as blank.
std::string FieldRules::choiceLabel(const FieldRule& rule, const std::string& value) {
    for (const auto& c : rule.choices)
        if (c.first == value) return c.second.empty() ? value : c.second;
    return value;
}

bool FieldRules::addressToDotted(const std::string& documentValue, std::string* dotted) {
    long long v;
    // Takes the signed and the unsigned reading of the same 32 bits: "-256" and "4294967040" both
    // give 255.255.255.0. The cast to uint32_t brings them together, and the first group is the
    // highest byte.
    if (!parseInteger(documentValue, &v) || v < INT32_MIN || v > UINT32_MAX) return false;
    const uint32_t a = static_cast<uint32_t>(v);
    *dotted = std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." +
              std::to_string((a >> 8) & 0xFF) + "." + std::to_string(a & 0xFF);
    return true;
}

bool FieldRules::dottedToAddress(const std::string& dotted, std::string* documentValue) {
    FieldRule r;
    r.kind = FieldKind::kAddress;
    // This check guarantees four groups of 0 to 255, which the loop below relies on.
    // *documentValue is left alone when it fails.
    if (!accepts(r, dotted)) return false;
    uint32_t a = 0;
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t dot = dotted.find('.', start);
        const std::string part =
            dotted.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        a = (a << 8) | uint32_t(std::atoi(part.c_str()));
        // After the last group dot is npos and start wraps to 0, but the loop has ended by then.
        start = dot + 1;
    }
    *documentValue = std::to_string(static_cast<int32_t>(a));
    return true;
}

}  // namespace setup

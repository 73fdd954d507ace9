#include "dvrsim/ConfigDocument.h"

#include <arpa/inet.h>

#include <cstdio>

#include "foundation/IniFile.h"
#include "foundation/PasswordCipher.h"

namespace dvrsim {

namespace {

// Passwords of the document sit right-aligned in a field of at least 40
// characters before they are enciphered.
constexpr int kDocumentPasswordWidth = 40;

std::string section(const char* prefix, int n) {
    char text[48];
    snprintf(text, sizeof text, "%s+%d", prefix, n);
    return text;
}

// n elements, each written as `element` followed by `separator`.
std::string repeated(const std::string& element, int n, const char* separator = " ") {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += element;
        out += separator;
    }
    return out;
}

// 16 flags with only `set` (0-based, or -1) on.
std::string flagsWith(int set) {
    std::string out;
    for (int i = 0; i < 16; ++i)
        out += (i == set) ? "1 " : "0 ";
    return out;
}

// An IPv4 address as the document's signed 32-bit integer.
int addressValue(const std::string& dotted, uint32_t fallback) {
    struct in_addr a {};
    uint32_t v = fallback;
    if (inet_pton(AF_INET, dotted.c_str(), &a) == 1) v = ntohl(a.s_addr);
    return static_cast<int32_t>(v);
}

struct CameraKind {
    const char* prefix;
    int fps;
    int preAlarm;
    int postAlarm;
    bool network;
};

constexpr CameraKind kCameraKinds[] = {
    {"CAMERA", 1, 0, 0, false},         {"NETCAMERA", 2, 0, 0, true},
    {"ALARMIN_CAMERA", 1, 1, 3, false}, {"NETALARMIN_CAMERA", 2, 0, 0, true},
    {"MOTION_CAMERA", 1, 1, 3, false},  {"NETMOTION_CAMERA", 2, 0, 0, true},
    {"PANIC_CAMERA", 1, 1, 0, false},   {"NETPANIC_CAMERA", 2, 0, 0, true},
};

void writeCamera(Zu::IniFile& d, int i, const ChannelSettings& c, bool emergencyPopup) {
    const int n = i + 1;
    for (const CameraKind& kind : kCameraKinds) {
        const std::string s = section(kind.prefix, n);
        const bool live =
            kind.prefix == std::string("CAMERA") || kind.prefix == std::string("NETCAMERA");
        d.setString(s, "name", c.name);
        d.setInt(s, "enable", c.enable ? 1 : 0);
        d.setInt(s, "audioEnable", live && c.audio ? 1 : 0);
        d.setInt(s, "audioChannel", i);
        d.setInt(s, "size", live ? c.resolution : 2);
        d.setInt(s, "quality", 0);
        d.setInt(s, "fps", live ? c.frameRate : kind.fps);
        d.setInt(s, "preAlarm", kind.preAlarm);
        d.setInt(s, "postAlarm", kind.postAlarm);
    }
    const std::string cam = section("CAMERA", n);
    d.setInt(cam, "saturation", 52);
    d.setInt(cam, "contrast", 70);
    d.setInt(cam, "brightness", 54);
    d.setString(cam, "model", "None");
    d.setInt(cam, "id", 1);
    d.setInt(cam, "tourDuration", 3);
    d.setInt(cam, "baudrate", 9600);
    d.setInt(cam, "databit", 8);
    d.setString(cam, "paritybit", "None");
    d.setString(cam, "stopbit", "1");
    d.setString(cam, "presetId", repeated("0", 128));
    d.setString(cam, "schedule", repeated("1", 192));

    const std::string motion = section("MOTION", n);
    d.setInt(motion, "enable", 0);
    d.setInt(motion, "region", 1);
    d.setInt(motion, "sensitivity", 0);
    d.setInt(motion, "maxRow", 18);
    d.setInt(motion, "maxCol", 15);
    d.setString(motion, "block", std::string(18 * 15, '1'));
    d.setString(motion, "alarm", flagsWith(-1));
    d.setString(motion, "camera", flagsWith(-1));
    d.setString(motion, "alarmDuration", repeated("3", 16));

    const std::string emergency = section("EMERGENCY", n);
    d.setInt(emergency, "preset", 0);
    d.setInt(emergency, "layout", 0);
    d.setInt(emergency, "beepDuration", 0);
    d.setInt(emergency, "beep", 0);
    d.setInt(emergency, "popup", emergencyPopup ? 1 : 0);
    d.setInt(emergency, "networkSend", 0);
}

void writeAlarms(Zu::IniFile& d, const Scenario& s) {
    for (int i = 0; i < kChannels; ++i) {
        const AlarmSettings& out = s.alarmOuts[size_t(i)];
        const std::string o = section("ALARMOUT", i + 1);
        d.setInt(o, "duration", 3);
        d.setString(o, "schedule", repeated("0", 192));
        d.setString(o, "alarmIn", flagsWith(-1));
        d.setString(o, "motion", flagsWith(-1));
        d.setString(o, "videoLoss", flagsWith(-1));
        d.setString(o, "name", out.name);
        d.setInt(o, "enable", out.enable ? 1 : 0);
        d.setInt(o, "type", 1);

        const AlarmSettings& in = s.alarmIns[size_t(i)];
        const std::string a = section("ALARMIN", i + 1);
        d.setString(a, "linkAlarm", flagsWith(-1));
        d.setString(a, "linkCamera", flagsWith(i));
        d.setString(a, "linkPreset", repeated("0", 16, "  "));
        d.setString(a, "presetInterval", repeated("3", 16, "  "));
        d.setInt(a, "beep", 0);
        d.setInt(a, "email", 0);
        d.setInt(a, "preset", 0);
        d.setInt(a, "outDuration", 3);
        d.setString(a, "name", in.name);
        d.setInt(a, "enable", in.enable ? 1 : 0);
        d.setInt(a, "type", 0);
    }
}

void writeSystem(Zu::IniFile& d, const DocumentInputs& in) {
    const char* s = "SYSTEM";
    d.setString(s, "name", in.serverName);
    d.setInt(s, "videoType", in.scenario->videoStandard);
    const std::pair<const char*, int> ints[] = {
        {"remoconId", 0},         {"volume", 5},
        {"language", 0},          {"spotDuration", 3},
        {"spotEnable", 0},        {"spotRotate", 0},
        {"spotRotateMode", 1},    {"dispTemp", 0},
        {"smartWarningTemp", 65}, {"smartWarningTempCheck", 1},
        {"keyBeep", 1},           {"systemBeep", 0},
        {"eventBeepMot", 0},      {"eventBeepSen", 0},
        {"alphaBlending", 2},     {"useNtp", 0},
        {"ntpPort", 123},         {"ntpDuration", 3},
        {"autoLogout", 0},        {"autoLogoutDur", 5},
        {"videoLossRecord", 0},   {"posPort", -1},
        {"useAlarmRec", 0},       {"useMotionRec", 0},
        {"usePanicRec", 0}};
    for (const auto& [key, value] : ints)
        d.setInt(s, key, value);
    d.setString(s, "spotChannel", "0");
    d.setString(s, "ntpServer", "pool.ntp.org");
    d.setString(s, "uiStyle", "Style1");
    d.setString(s, "posAddress", "");
}

void writeNetwork(Zu::IniFile& d, const DocumentInputs& in) {
    d.setInt("NETWORK", "ip", addressValue(in.host, 0xC0A80064));
    d.setInt("NETWORK", "gateway", addressValue("192.168.0.1", 0));
    d.setInt("NETWORK", "subnet", addressValue("255.255.255.0", 0));
    d.setInt("NETWORK", "dns1", addressValue("192.168.0.1", 0));
    d.setInt("NETWORK", "dns2", 0);
    d.setInt("NETWORK", "usedhcp", 0);
    d.setInt("NETWORK", "use_upnp_nat_traverse", 0);

    d.setInt("DDNS", "useDdns", 0);
    for (const char* key : {"server", "id", "password", "domain", "mac"})
        d.setString("DDNS", key, "");

    const char* n = "NETSERVER";
    d.setInt(n, "tcpPort", in.port);
    d.setInt(n, "udpPort", in.discoveryPort);
    d.setInt(n, "maxConnect", 10);
    d.setInt(n, "maxSearch", 3);
    d.setInt(n, "size", 2);
    d.setInt(n, "fps", 0);
    d.setInt(n, "quality", 2);
    d.setInt(n, "useBandWidth", 0);
    d.setInt(n, "bandWidth", 10000);
    d.setInt(n, "webSvrPort", 8080);
    d.setInt(n, "emergencyDur", 1);
    d.setInt(n, "includeEventGOP", 1);
    d.setInt(n, "eventImageInterval", 10);
    for (int i = 0; i < 10; ++i) {
        d.setString(n, "eventPushServer" + std::to_string(i), "");
        d.setInt(n, "eventPushServerPort" + std::to_string(i), 6000);
    }
    d.setInt(n, "broadcast", -256);
    d.setString(n, "emergencySvr", in.scenario->emergencyServer);
}

bool writeServices(Zu::IniFile& d) {
    d.setString("HOLIDAY", "curHol", repeated("0", 372));
    d.setString("HOLIDAY", "nextHol", repeated("0", 372));

    const char* m = "EMAILNOTIFY";
    d.setInt(m, "notify", 0);
    for (const char* key : {"email1", "email2", "email3", "server", "id", "password"})
        d.setString(m, key, "");
    d.setInt(m, "authentication", 1);
    d.setInt(m, "smtpPort", 25);
    for (const char* key : {"alarmIn", "motion", "videoLoss"}) {
        d.setString(m, key, flagsWith(-1));
        d.setString("BEEP", key, flagsWith(-1));
    }
    d.setInt(m, "powerUp", 0);
    d.setInt(m, "hdd", 0);
    d.setInt(m, "duration", 11);
    d.setInt("BEEP", "duration", 3);
    d.setInt("BEEP", "powerUp", 0);
    d.setInt("BEEP", "hdd", 0);

    const std::pair<const char*, int> screen[] = {
        {"showCameraName", 1},    {"showRecordMode", 1},    {"showAudioRecIcon", 1},
        {"statusBarAutoHide", 0}, {"statusBarDuration", 2}, {"showMotionBlock", 0},
        {"sequenceCheck", 0},     {"sequenceDuration", 3}};
    for (const auto& [key, value] : screen)
        d.setInt("SCREEN", key, value);
    const std::pair<const char*, int> storage[] = {{"recordDurationMode", 0},
                                                   {"recordDuration", 0},
                                                   {"writeMode", 0},
                                                   {"useEarlyWarning", 1},
                                                   {"earlyWarning", 5}};
    for (const auto& [key, value] : storage)
        d.setInt("Storage", key, value);

    d.setString("KEYPAD", "model", "None");
    d.setInt("KEYPAD", "dvrId", 0);
    d.setInt("KEYPAD", "baudrate", 9600);
    d.setInt("KEYPAD", "databit", 8);
    d.setString("KEYPAD", "paritybit", "None");
    d.setString("KEYPAD", "stopbit", "1");

    std::string ftpPassword;
    if (!Zu::PasswordCipher::encode("", &ftpPassword, Zu::PasswordCipher::kFtpMinWidth))
        return false;
    const char* f = "FTP";
    d.setString(f, "address", "");
    d.setString(f, "id", "");
    d.setString(f, "password", ftpPassword);
    d.setString(f, "cycleType", "Daily");
    const std::pair<const char*, int> ftp[] = {{"cycleWeek", 0}, {"port", 21},     {"schedule", 0},
                                               {"passive", 1},   {"cycleHour", 0}, {"cycleMin", 0},
                                               {"cycleDate", 1}, {"duration", 1}};
    for (const auto& [key, value] : ftp)
        d.setInt(f, key, value);
    return true;
}

bool writeUsers(Zu::IniFile& d, const std::vector<Account>& accounts) {
    std::string ids, permissions, passwords;
    for (const Account& a : accounts) {
        std::string cipher;
        if (!Zu::PasswordCipher::encode(a.password, &cipher, kDocumentPasswordWidth)) return false;
        ids += a.name + " ";
        permissions += std::to_string(a.permission) + " ";
        passwords += cipher + " ";
    }
    d.setInt("USER", "userCount", int(accounts.size()));
    d.setString("USER", "id", ids);
    d.setString("USER", "permission", permissions);
    d.setString("USER", "password", passwords);
    d.setString("USER", "hidden", repeated("0", 16 * int(accounts.size())));
    return true;
}

}  // namespace

std::string buildConfigDocument(const DocumentInputs& in) {
    Zu::IniFile d;
    d.setInt("CONFIG", "firstStart", 1);
    d.setInt("CONFIG", "size", 0);
    const bool popup = in.scenario->emergencyServer != "None";
    for (int i = 0; i < kChannels; ++i)
        writeCamera(d, i, in.scenario->channels[size_t(i)], popup);
    writeAlarms(d, *in.scenario);
    writeSystem(d, in);
    writeNetwork(d, in);
    if (!writeServices(d) || !writeUsers(d, in.accounts)) return {};
    d.setInt("ZENDFLAG", "endFlag", 1);
    return d.toText();
}

bool isWholeDocument(const std::string& document) {
    Zu::IniFile ini;
    if (ini.parse(document) != 0) return false;
    return ini.getInt("ZENDFLAG", "endFlag", 0) != 0;
}

}  // namespace dvrsim

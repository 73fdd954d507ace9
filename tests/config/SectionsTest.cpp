/*
 * Checks what each settings section makes of values that are out of range, empty or missing.
 * Single-key cases are table rows run by expectClamps, which passes a small document through
 * Config::loadText and reads one field back; the other tests call load on a section object
 * directly. Sections do not agree on missing keys: some reset the field to a load default, others
 * keep what it held, so tests set a field to an unusual value first where the difference matters.
 */
#include <gtest/gtest.h>

#include <functional>

#include "config/Config.h"

namespace {

// One section key given a value, and what loading makes of it.
struct Clamp {
    const char* section;
    const char* key;
    const char* value;
    // A function rather than a member pointer, because the fields sit at different depths, some in
    // arrays, and not all are plain ints.
    std::function<int(const DVR::Config&)> field;
    int expected;
};

void expectClamps(const std::vector<Clamp>& cases) {
    // Each case gets its own store and Config, so a value from one row cannot carry over into the
    // next.
    for (const Clamp& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "." + c.key + " = " + c.value);
        Zu::IniFile store;
        store.setString(c.section, c.key, c.value);
        store.setInt("ZENDFLAG", "endFlag", 1);
        DVR::Config config;
        // A failed ASSERT leaves only this helper, not the calling test; the remaining rows are
        // then skipped, and the trace names the one that failed.
        ASSERT_EQ(config.loadText(store.toText()), 0);
        EXPECT_EQ(c.field(config), c.expected);
    }
}

// Numbers that make no sense fall back to a default, not to the nearest limit. For autoLogoutDur
// only the 0 is replaced, by 5; -1 is a value in its own right and must survive.
TEST(SystemSection, ClampsAndTextFallbacks) {
    auto warn = [](const DVR::Config& c) { return c.system.smartWarningTemp; };
    auto ntpPort = [](const DVR::Config& c) { return c.system.ntpPort; };
    auto logout = [](const DVR::Config& c) { return c.system.autoLogoutDur; };
    expectClamps({
        {"SYSTEM", "smartWarningTemp", "0", warn, 60},
        {"SYSTEM", "smartWarningTemp", "70", warn, 70},
        {"SYSTEM", "ntpPort", "0", ntpPort, 123},
        {"SYSTEM", "ntpPort", "1123", ntpPort, 1123},
        {"SYSTEM", "autoLogoutDur", "0", logout, 5},
        {"SYSTEM", "autoLogoutDur", "-1", logout, -1},
    });

    struct Text {
        const char* key;
        const char* value;
        // A member pointer lets one loop check different string fields of the same class.
        std::string DVR::SystemSetting::*field;
        const char* expected;
    };
    // An unknown style and an empty one both give "Style1", an empty server name gives the default
    // server, and a spot channel loses its surrounding blanks.
    const Text texts[] = {
        {"uiStyle", "Kelp", &DVR::SystemSetting::uiStyle, "Style1"},
        {"uiStyle", "Style2", &DVR::SystemSetting::uiStyle, "Style2"},
        {"uiStyle", "", &DVR::SystemSetting::uiStyle, "Style1"},
        {"ntpServer", "", &DVR::SystemSetting::ntpServer, "pool.ntp.org"},
        {"ntpServer", "time.local", &DVR::SystemSetting::ntpServer, "time.local"},
        {"spotChannel", " 3 ", &DVR::SystemSetting::spotChannel, "3"},
    };
    for (const Text& t : texts) {
        Zu::IniFile store;
        store.setString("SYSTEM", t.key, t.value);
        DVR::SystemSetting system;
        system.load(store);
        EXPECT_EQ(system.*t.field, t.expected) << t.key << " = '" << t.value << "'";
    }
}

TEST(SystemSection, MissingKeysLoadTheirDefaults) {
    Zu::IniFile store;
    // One key is present, so the section exists and the defaults below come from missing keys, not
    // from a missing section.
    store.setString("SYSTEM", "name", "Lobby");
    DVR::SystemSetting system;
    system.load(store);
    EXPECT_EQ(system.name, "Lobby");
    EXPECT_EQ(system.ntpPort, 123);
    EXPECT_EQ(system.ntpServer, "pool.ntp.org");
    EXPECT_EQ(system.smartWarningTemp, 60);
    EXPECT_EQ(system.autoLogoutDur, 5);
    EXPECT_TRUE(system.smartWarningTempCheck);  // load default 1
    EXPECT_EQ(system.volume, 0);                // constructor default 5
    EXPECT_EQ(system.posPort, 0);               // constructor default -1
}

TEST(NetServerSection, Clamps) {
    auto connect = [](const DVR::Config& c) { return c.network.netServer.maxConnect; };
    auto search = [](const DVR::Config& c) { return c.network.netServer.maxSearch; };
    auto web = [](const DVR::Config& c) { return c.network.netServer.webSvrPort; };
    auto gop = [](const DVR::Config& c) { return c.network.netServer.includeEventGOP; };
    auto image = [](const DVR::Config& c) { return c.network.netServer.eventImageInterval; };
    // The keys of this array carry the element number at their end: eventPushServerPort9 fills
    // element 9.
    auto push = [](const DVR::Config& c) { return c.network.netServer.eventPushServerPort[9]; };
    // For includeEventGOP a written 0 is kept and only an empty value gives 1, so the two must not
    // be treated alike. For the ports and the image interval, 0 itself is replaced by the default.
    expectClamps({
        {"NETSERVER", "maxConnect", "25", connect, 10},
        {"NETSERVER", "maxConnect", "4", connect, 4},
        {"NETSERVER", "maxSearch", "9", search, 3},
        {"NETSERVER", "webSvrPort", "0", web, 8080},
        {"NETSERVER", "webSvrPort", "81", web, 81},
        {"NETSERVER", "includeEventGOP", "0", gop, 0},
        {"NETSERVER", "includeEventGOP", "", gop, 1},
        {"NETSERVER", "eventImageInterval", "0", image, 10},
        {"NETSERVER", "eventPushServerPort9", "0", push, 6000},
        {"NETSERVER", "eventPushServerPort9", "7001", push, 7001},
    });
}

TEST(ScreenSection, SequenceDurationOutOfRangeSwitchesTheSequenceOff) {
    struct Case {
        const char* duration;
        int expectedDuration;
        int expectedCheck;
    };
    // The valid range is 1 to 60, both ends included. Outside it the duration becomes 3 and the
    // check that the store had switched on is turned off, so one key changes the field of another.
    const Case cases[] = {{"61", 3, 0}, {"0", 3, 0}, {"-4", 3, 0}, {"60", 60, 1}, {"1", 1, 1}};
    for (const Case& c : cases) {
        Zu::IniFile store;
        store.setString("SCREEN", "sequenceCheck", "1");
        store.setString("SCREEN", "sequenceDuration", c.duration);
        DVR::ScreenSetting screen;
        screen.load(store);
        EXPECT_EQ(screen.sequenceDuration, c.expectedDuration) << c.duration;
        EXPECT_EQ(screen.sequenceCheck, c.expectedCheck) << c.duration;
    }
}

TEST(KeypadSection, Clamps) {
    auto id = [](const DVR::Config& c) { return int(c.keypad.dvrId); };
    auto baud = [](const DVR::Config& c) { return c.keypad.baudrate; };
    auto bits = [](const DVR::Config& c) { return int(c.keypad.databit); };
    // 300 has to give 0. Cutting it to a byte would give 44, so the range must be tested before
    // the value is narrowed; 255 is the last one accepted.
    expectClamps({
        {"KEYPAD", "dvrId", "300", id, 0},
        {"KEYPAD", "dvrId", "255", id, 255},
        {"KEYPAD", "baudrate", "0", baud, 9600},
        {"KEYPAD", "baudrate", "19200", baud, 19200},
        {"KEYPAD", "databit", "0", bits, 8},
        {"KEYPAD", "databit", "7", bits, 7},
    });
    DVR::KeypadSetting keypad;
    // Given a value beforehand to show that a missing key overwrites it with "None" and does not
    // keep it.
    keypad.model = "PK-1";
    keypad.load(Zu::IniFile());
    EXPECT_EQ(keypad.model, "None");
    EXPECT_EQ(keypad.paritybit, "None");
    EXPECT_EQ(keypad.stopbit, "1");
}

TEST(FtpSection, ClampsAndKeepWhenMissing) {
    auto port = [](const DVR::Config& c) { return c.ftp.port; };
    auto duration = [](const DVR::Config& c) { return c.ftp.duration; };
    // A port that is present but outside the valid range becomes 21, and a duration outside 1..99
    // becomes 1. This is separate from a missing key, which leaves the field alone.
    expectClamps({
        {"FTP", "port", "70000", port, 21},
        {"FTP", "port", "0", port, 21},
        {"FTP", "port", "2121", port, 2121},
        {"FTP", "duration", "0", duration, 1},
        {"FTP", "duration", "100", duration, 1},
        {"FTP", "duration", "99", duration, 99},
    });

    DVR::FtpSetting ftp;
    // Values unlike the defaults, so that keeping them can be told from resetting them. The store
    // below has an FTP section holding one other key.
    ftp.port = 2121;
    ftp.cycleType = "Weekly";
    ftp.passive = 0;
    ftp.address = "ftp.example";
    Zu::IniFile store;
    store.setString("FTP", "cycleHour", "4");
    ftp.load(store);
    EXPECT_EQ(ftp.port, 2121);
    EXPECT_EQ(ftp.cycleType, "Weekly");
    EXPECT_EQ(ftp.passive, 0);
    EXPECT_EQ(ftp.cycleHour, 4);
    EXPECT_EQ(ftp.address, "");  // address, id and password load empty
}

TEST(MailAndStorageSections, LoadDefaults) {
    DVR::EmailNotify mail;
    // Lists follow a different rule from the single values around them: without a key they stay as
    // they are, while port, duration and the rest take load defaults.
    mail.motion[2] = 1;
    mail.load(Zu::IniFile());
    EXPECT_EQ(mail.authentication, 0);
    EXPECT_EQ(mail.smtpPort, 25);
    EXPECT_EQ(mail.duration, 11);
    EXPECT_EQ(mail.motion[2], 1);  // lists unchanged

    DVR::StorageSetting storage;
    storage.load(Zu::IniFile());
    EXPECT_EQ(storage.useEarlyWarning, 0);
    EXPECT_EQ(storage.earlyWarning, 0);

    DVR::BeepSetting beep;
    beep.load(Zu::IniFile());
    EXPECT_EQ(beep.duration, 0);
}

TEST(HolidaySection, ShortListLeavesTheRemainingDays) {
    DVR::HolidaySetting holiday;
    // December 25 is set before loading. The list read below ends at February 1, so this day must
    // still be marked afterwards.
    DVR::HolidaySetting::setHoliday(holiday.current, 12, 25, true);
    DVR::HolidaySetting::setHoliday(holiday.current, 13, 1, true);  // not a month
    Zu::IniFile store;
    std::string january = "1 ";  // January 1, then the rest of January clear
    for (int day = 2; day <= 31; ++day)
        january += "0 ";
    // A month takes 31 pieces whatever its real length, so the 32nd piece is February 1. January
    // has to be written out in full to reach it.
    store.setString("HOLIDAY", "curHol", january + "1");  // and February 1
    holiday.load(store);
    EXPECT_TRUE(DVR::HolidaySetting::isHoliday(holiday.current, 1, 1));
    EXPECT_TRUE(DVR::HolidaySetting::isHoliday(holiday.current, 2, 1));  // piece 32
    EXPECT_TRUE(DVR::HolidaySetting::isHoliday(holiday.current, 12, 25));
    EXPECT_FALSE(DVR::HolidaySetting::isHoliday(holiday.current, 12, 24));

    Zu::IniFile written;
    holiday.save(written);
    // The list is always written whole: 12 x 31 = 372 days, each a digit and a blank. Next year's
    // list has not been touched here and still has full length.
    EXPECT_EQ(written.getString("HOLIDAY", "nextHol", "").size(), 372u * 2);
}

TEST(NetworkSection, AddressesReadBackAndMissingOnesLoadZero) {
    DVR::NetworkSetting network;
    Zu::IniFile store;
    network.save(store);
    EXPECT_EQ(store.getString("NETWORK", "ip", ""), "-1062731676");
    EXPECT_EQ(store.getString("NETWORK", "subnet", ""), "-256");
    EXPECT_TRUE(store.hasKey("NETWORK", "use_upnp_nat_traverse"));
    EXPECT_TRUE(store.hasSection("DDNS"));
    EXPECT_TRUE(store.hasSection("NETSERVER"));

    DVR::NetworkSetting back;
    back.load(store);
    EXPECT_TRUE(back == network);
    // Loading an empty store into the object that was just filled shows that missing keys reset
    // these fields; the constructor's address does not come back.
    back.load(Zu::IniFile());
    EXPECT_EQ(back.ip, 0u);
    EXPECT_EQ(back.netServer.tcpPort, 0);
    EXPECT_EQ(back.netServer.emergencySvr, "None");
}

}  // namespace

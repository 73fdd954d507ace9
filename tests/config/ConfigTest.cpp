/*
 * Checks that a configuration survives being written as text and read back, and that a refused
 * load or save leaves the records, the output string and the file on disk as they were.
 * filledConfig() is the common fixture: tests save it, load over it, or compare a result with a
 * fresh copy of it or with a plain Config(). Text cases go through saveText() and loadText(), file
 * cases through save() and load() on paths in a temporary directory. Standard output is captured
 * where a refusal may print, and in some tests it is searched for passwords.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "config/Config.h"
#include "support/TempDir.h"

namespace {

using DVR::Config;

// A document in which every section holds values other than its defaults.
Config filledConfig() {
    // The result depends on nothing outside this function, so tests call it again for an equal
    // copy instead of keeping one. Many values vary with the index, so that records swapped
    // between channels or kinds would show up in a comparison.
    Config c;
    c.firstStart = 0;
    c.size = 4242;
    for (int ch = 0; ch < Config::kChannels; ++ch) {
        for (int k = 0; k < DVR::kCameraKinds; ++k) {
            DVR::CameraBase* p = c.camera(DVR::CameraKind(k), ch);
            p->name = "Gate" + std::to_string(ch) + "_" + std::to_string(k);
            p->size = 10 + (ch + k) % 3;
            p->quality = (ch + k) % 5;
            p->fps = 20 + k % 5;
            p->enable = (ch + k) % 2 == 0;
            p->audioEnable = ch % 3 == 0;
            // The default is the channel's own number. 15 - ch differs from it on all 16 channels,
            // since the two would only meet at 7.5.
            p->audioChannel = 15 - ch;
            p->preAlarm = k % 2;
            p->postAlarm = (ch + k) % 17;
        }
        DVR::Camera& cam = *c.camera(ch);
        for (int r = 0; r < DVR::Schedule::kRows; ++r)
            for (int h = 0; h < DVR::Schedule::kHours; ++h)
                cam.schedule.setCell(r, h, uint8_t((r + h + ch) % 10));
        cam.motion.enable = true;
        cam.motion.sensitivity = ch % 4;
        // Grids differ in shape from channel to channel, from (20, 30) on channel 0 to (35, 15) on
        // channel 15. The size is set before the cells because the loops below take their bounds
        // from maxRow() and maxCol().
        cam.motion.setGridSize(20 + ch, 30 - ch);
        cam.motion.setRegion(DVR::MotionDetect::kRegionGrid);
        for (int r = 0; r < cam.motion.maxRow(); ++r)
            for (int col = 0; col < cam.motion.maxCol(); ++col)
                cam.motion.setCell(r, col, (r * col + ch) % 3 == 1);
        cam.motion.alarm[size_t(ch)] = 1;
        cam.motion.alarmDuration[size_t(ch)] = 7;
        cam.motion.camera[size_t(15 - ch)] = 1;
        // The whole record is assigned at once, so its index has to be carried over or it would be
        // overwritten.
        cam.image = {cam.image.index, 10 + ch, 20 + ch, 30 + ch};
        cam.ptz.model = "PTZ-" + std::to_string(ch);
        cam.ptz.id = ch + 2;
        cam.ptz.tourDuration = 9;
        // Spreads the marked presets over the table: channel 0 uses entry 0, channel 1 entry 8 and
        // channel 15 entry 120.
        cam.ptz.presetId[size_t(ch * 8)] = 1;
        cam.ptz.baudrate = 2400;
        cam.ptz.databit = 7;
        cam.ptz.paritybit = "Even";
        cam.ptz.stopbit = "2";
        cam.emergency.preset = ch;
        cam.emergency.layout = 3;
        cam.emergency.beep = true;
        cam.emergency.beepDuration = 5;
        cam.emergency.popup = true;
        cam.emergency.networkSend = true;
    }
    for (int i = 0; i < Config::kAlarms; ++i) {
        DVR::AlarmIn& in = *c.alarmIn(i);
        in.name = "Door" + std::to_string(i);
        in.type = 1;
        in.enable = false;
        in.linkAlarm[size_t(i)] = 1;
        // An alarm input links to the camera of its own number by default, so the neighbour is
        // marked here. The remainder wraps input 15 round to camera 0.
        in.linkCamera[size_t((i + 1) % 16)] = 1;
        in.preset = 4;
        in.linkPreset[size_t(i)] = 100 + i;
        in.presetInterval[size_t(i)] = 12;
        in.email = 1;
        in.beep = 1;
        in.outDuration = 30;
        DVR::AlarmOut& out = *c.alarmOut(i);
        out.name = "Siren" + std::to_string(i);
        out.type = 0;
        out.enable = false;
        out.duration = 15;
        out.schedule.setCell(i % 8, i, 2);
        out.alarmIn[size_t(i)] = 1;
        out.motion[size_t(15 - i)] = 1;
        out.videoLoss[size_t(i / 2)] = 1;
    }
    DVR::SystemSetting& s = c.system;
    // Values are matched to the fields by position. A field inserted into the middle of the struct
    // shifts the ones after it, so this list has to follow the declaration order.
    s = {"Lobby",  1,     7,  3,    2,          "1,2", 9,    1,    1,    2,           1,
         70,       false, 0,  1,    1,          1,     5,    1,    1123, "ntp.local", 12,
         "Style2", true,  15, true, "10.1.1.9", 9100,  true, true, true};
    // The addresses have first octets both below and above 127 (10 and 8 against 200, 255 and
    // 129), so that values with the top bit set go through the round trip too.
    c.network.ip = DVR::ipv4(10, 0, 0, 7);
    c.network.gateway = DVR::ipv4(200, 1, 2, 3);
    c.network.subnet = DVR::ipv4(255, 255, 0, 0);
    c.network.dns1 = DVR::ipv4(8, 8, 8, 8);
    c.network.dns2 = DVR::ipv4(129, 0, 0, 1);
    c.network.usedhcp = 1;
    c.network.useUpnpNatTraverse = 1;
    // ConfigSecrets searches for the passwords of this fixture by their literal text, and
    // refuseFtp() compares against the FTP one. Change them in all those places together.
    c.network.ddns = {true, "ddns.example", "acct", "ddns-secret", "cam.example", "00:11:22"};
    DVR::NetServerSetting& n = c.network.netServer;
    n.tcpPort = 6000;
    n.udpPort = 6100;
    n.maxConnect = 5;
    n.maxSearch = 2;
    n.size = 12;
    n.fps = 21;
    n.quality = 4;
    n.useBandWidth = 1;
    n.bandWidth = 512;
    n.webSvrPort = 81;
    n.emergencyDur = 4;
    n.includeEventGOP = 0;
    n.eventImageInterval = 5;
    for (int i = 0; i < 10; ++i) {
        n.eventPushServer[size_t(i)] = "push" + std::to_string(i) + ".example";
        n.eventPushServerPort[size_t(i)] = 7000 + i;
    }
    n.broadcast = -1;
    n.emergencySvr = "CMS";
    // The accounts cover an ordinary password, an empty one and one of 45 characters, and sit in
    // rows 0, 1 and 19 so that rows not set here lie between them.
    c.users.setUser(0, "Boss", "boss-pw", 0x11);
    c.users.setUser(1, "Guard", "", 0x10);
    c.users.setUser(19, "Night", std::string(45, 'n'), 0x1F);
    c.users.setHidden(1, 15, true);
    c.users.setHidden(19, 0, true);
    DVR::HolidaySetting::setHoliday(c.holiday.current, 1, 1, true);
    DVR::HolidaySetting::setHoliday(c.holiday.next, 12, 25, true);
    c.mail = {1,           "a@example", "b@example",
              "c@example", 0,           "smtp.example",
              587,         "mailer",    "mail-secret",
              {},          {},          {},
              1,           1,           3};
    // The single flags are set after the assignment above, which replaces the whole record and
    // would clear them.
    c.mail.alarmIn[1] = 1;
    c.mail.motion[2] = 1;
    c.mail.videoLoss[3] = 1;
    c.beep.duration = 8;
    c.beep.alarmIn[4] = 1;
    c.beep.motion[5] = 1;
    c.beep.videoLoss[6] = 1;
    c.beep.powerUp = 1;
    c.beep.hdd = 1;
    c.screen = {0, 0, 0, 1, 7, 1, 1, 30};
    c.storage = {1, 14, 1, 0, 9};
    c.keypad = {"KP-2", 12, 19200, 7, "Odd", "2"};
    c.ftp = {"ftp.example", "uploader", "ftp-secret", "Weekly", 3, 2121, 1, 0, 6, 30, 15, 50};
    return c;
}

TEST(ConfigRoundTrip, DefaultAndFilledDocumentsAreByteStable) {
    // Two rounds are made for each document. Equality with the original shows that reading loses
    // no compared value, and equal bytes show that reading changes nothing the next save writes.
    for (const Config& original : {Config(), filledConfig()}) {
        std::string first;
        ASSERT_EQ(original.saveText(&first), Config::kSaved);
        Config loaded;
        ASSERT_EQ(loaded.loadText(first), Config::kLoaded);
        std::string second;
        ASSERT_EQ(loaded.saveText(&second), Config::kSaved);
        Config reloaded;
        ASSERT_EQ(reloaded.loadText(second), Config::kLoaded);
        EXPECT_TRUE(reloaded.equals(loaded));
        EXPECT_TRUE(loaded.equals(original));
        // Passwords are enciphered block by block without chaining, so the
        // same records write the same bytes.
        EXPECT_EQ(first, second);
    }
    // Without this check, an equals() that returned true for everything would pass the comparisons
    // above.
    EXPECT_FALSE(filledConfig().equals(Config()));
}

TEST(ConfigRoundTrip, WrittenFormIsSortedWithTheEndMarkerLast) {
    std::string text;
    ASSERT_EQ(filledConfig().saveText(&text), Config::kSaved);
    // 23 is the length of the expected tail: 11 characters for the section line and 12 for the key
    // line, line feeds included.
    EXPECT_EQ(text.substr(text.size() - 23), "[ZENDFLAG]\nendFlag = 1\n");
    EXPECT_EQ(text.find('\r'), std::string::npos);

    std::vector<std::string> sections;
    std::string section, previousKey;
    size_t pos = 0;
    while (pos < text.size()) {
        // Each line, the last one too, has to end in a line feed. The step past the final one
        // brings pos to text.size() and ends the loop.
        const size_t end = text.find('\n', pos);
        ASSERT_NE(end, std::string::npos);
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.front() == '[') {
            sections.push_back(line.substr(1, line.size() - 2));
            // Keys are ordered within one section only, so the comparison starts afresh. The empty
            // string sorts before any real key and lets the first one pass.
            previousKey.clear();
            continue;
        }
        const size_t eq = line.find(" = ");
        ASSERT_NE(eq, std::string::npos) << line;
        const std::string key = line.substr(0, eq);
        // The strict comparison also fails on a key written twice in a section, since equal names
        // are not less than each other.
        EXPECT_LT(previousKey, key) << "in " << sections.back();
        previousKey = key;
    }
    EXPECT_TRUE(std::is_sorted(sections.begin(), sections.end()));
    EXPECT_EQ(sections.back(), "ZENDFLAG");
    // Channel 10 is written between channels 1 and 2, and still read back.
    const auto at = [&](const char* name) {
        return std::find(sections.begin(), sections.end(), name) - sections.begin();
    };
    // Names compare character by character: "CAMERA+1" is a prefix of "CAMERA+10" and sorts before
    // it, and "CAMERA+10" sorts before "CAMERA+2" because '1' is less than '2'.
    EXPECT_LT(at("CAMERA+1"), at("CAMERA+10"));
    EXPECT_LT(at("CAMERA+10"), at("CAMERA+2"));
    // The sum is 206. A section added to or dropped from the written form has to be counted here
    // as well.
    EXPECT_EQ(sections.size(), 1 + 16 * 10 + 32 + 11 + 1 + 1u);
}

TEST(ConfigRoundTrip, LongLinesAreWrittenWhole) {
    Config config;
    // A grid of 100 by 100 has 10,000 cells. Going through kRegionAll leaves them on, and back in
    // kRegionGrid only the last one is cleared, which gives the 9999 ones and single zero searched
    // for below.
    config.camera(3)->motion.setGridSize(100, 100);
    config.camera(3)->motion.setRegion(DVR::MotionDetect::kRegionAll);
    config.camera(3)->motion.setRegion(DVR::MotionDetect::kRegionGrid);
    config.camera(3)->motion.setCell(99, 99, false);
    config.system.posAddress = std::string(5000, 'p');
    std::string text;
    ASSERT_EQ(config.saveText(&text), Config::kSaved);
    // The search includes the key in front and the line feed behind, so a value that was cut off
    // or split over two lines would not match.
    EXPECT_NE(text.find("block = " + std::string(9999, '1') + "0\n"), std::string::npos);
    EXPECT_NE(text.find("posAddress = " + std::string(5000, 'p') + "\n"), std::string::npos);
    Config back;
    ASSERT_EQ(back.loadText(text), Config::kLoaded);
    EXPECT_TRUE(back.equals(config));
}

TEST(ConfigLoad, FailedLoadsLeaveEveryRecordUntouched) {
    std::string complete;
    ASSERT_EQ(Config().saveText(&complete), Config::kSaved);
    // The marker is the last section, so cutting here removes nothing else. The document cut in
    // half loses it too, although its first half is well formed.
    const size_t marker = complete.find("[ZENDFLAG]");
    const std::string withoutMarker = complete.substr(0, marker);
    const std::string endFlagZero = withoutMarker + "[ZENDFLAG]\nendFlag = 0\n";
    const std::string cutShort = complete.substr(0, complete.size() / 2);

    veyra_test::TempDir dir;
    struct Case {
        const char* what;
        std::string text;
        bool asFile;
        bool present;
        int expected;
    };
    // `present` matters only when `asFile` is set. The junk text is given its length of 8 because
    // it begins with a zero byte; as a plain C string it would be empty and test the wrong case.
    const Case cases[] = {
        {"no end marker", withoutMarker, false, true, Config::kBadFile},
        {"endFlag 0", endFlagZero, false, true, Config::kBadFile},
        {"cut short", cutShort, true, true, Config::kBadFile},
        {"binary junk", std::string("\x00\xff[\x01=\n=\n", 8), true, true, Config::kBadFile},
        {"empty", "", false, true, Config::kEmptyFile},
        {"empty file", "", true, true, Config::kEmptyFile},
        {"no file", "", true, false, Config::kNoFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from filled records, so one that was reset or partly loaded before the
        // failure would differ from `before`.
        Config config = filledConfig();
        const Config before = config;
        int result;
        if (c.asFile) {
            const std::string path = dir.file(std::string("doc-") + c.what);
            if (c.present) {
                ASSERT_TRUE(veyra_test::writeFile(path, c.text));
            }
            // For the "no file" case the path is made up but nothing is written to it, so load()
            // meets a file that does not exist.
            result = config.load(path);
        } else {
            result = config.loadText(c.text);
        }
        EXPECT_EQ(result, c.expected);
        EXPECT_TRUE(config.equals(before));
    }
}

TEST(ConfigLoad, EndMarkerOnlyGivesTheLoadDefaults) {
    Config config = filledConfig();
    // Set explicitly so that the expectation below does not depend on the number of this camera
    // kind, from which the fixture derives its fps.
    config.camera(DVR::CameraKind::NetMotionCamera, 5)->fps = 22;
    ASSERT_EQ(config.loadText("[ZENDFLAG]\nendFlag = 1\n"), Config::kLoaded);
    // The fixture holds 81 here and 0 in includeEventGOP, so 8080 and 1 show that a missing key
    // overwrites the old value. These load defaults are not the constructor's: a camera name
    // becomes empty, not "CAM01".
    EXPECT_EQ(config.network.netServer.webSvrPort, 8080);
    EXPECT_EQ(config.system.ntpPort, 123);
    EXPECT_EQ(config.network.netServer.includeEventGOP, 1);
    EXPECT_EQ(config.firstStart, 0);
    EXPECT_EQ(config.size, 0);
    EXPECT_EQ(config.camera(0)->name, "");
    // The fixture had 15 - 7 = 8 here; without a key the channel falls back to its own number.
    EXPECT_EQ(config.camera(7)->audioChannel, 7);
    // Code keys keep their value when missing.
    EXPECT_EQ(config.camera(DVR::CameraKind::NetMotionCamera, 5)->fps, 22);
    EXPECT_EQ(config.camera(2)->fps, filledConfig().camera(2)->fps);
    // Users stay as they were: nothing in the document replaces them.
    EXPECT_EQ(config.users.id(0), "Boss");
    EXPECT_EQ(config.ftp.port, 2121);  // FTP keeps what it had
    // Unlike the port, the password is not kept: without its key it becomes empty.
    EXPECT_EQ(config.ftp.password, "");
}

TEST(ConfigLoad, ReceivedDocuments) {
    Config config = filledConfig();
    EXPECT_TRUE(config.receive(""));  // empty: counts as received, records kept
    EXPECT_TRUE(config.equals(filledConfig()));
    // The section is well formed, but a document without the end marker is refused as a whole, so
    // the name stays "Lobby".
    EXPECT_FALSE(config.receive("[SYSTEM]\nname = x\n"));
    EXPECT_EQ(config.system.name, "Lobby");
    std::string text;
    ASSERT_EQ(Config().saveText(&text), Config::kSaved);
    // A recorder may end its lines with CR LF.
    std::string crlf;
    for (char ch : text)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    EXPECT_TRUE(config.receive(crlf));
    // The records were still the filled ones before this document, so equality with a new Config
    // shows that they were replaced and that no carriage return stuck to a value.
    EXPECT_TRUE(config.equals(Config()));
}

TEST(ConfigConstruction, NamesIndexesAndFrameRates) {
    const Config config;
    for (int ch = 0; ch < Config::kChannels; ++ch) {
        for (int k = 0; k < DVR::kCameraKinds; ++k) {
            const DVR::CameraBase* p = config.camera(DVR::CameraKind(k), ch);
            // Names count from 1 and are padded to two digits: channel 8 gives "CAM09" and channel
            // 9 gives "CAM10".
            EXPECT_EQ(p->name, (ch < 9 ? "CAM0" : "CAM") + std::to_string(ch + 1));
            EXPECT_EQ(p->index(), ch);
            EXPECT_EQ(p->audioChannel, ch);
            // fps holds a code, not a number of frames: kinds with an even number start with 1,
            // those with an odd number with 2.
            EXPECT_EQ(p->fps, k % 2 == 0 ? 1 : 2) << "kind " << k;
        }
    }
    // Section names count from 1 while the accessors count from 0, so index 15 belongs to "+16".
    EXPECT_EQ(config.camera(15)->emergency.sectionName(), "EMERGENCY+16");
    EXPECT_EQ(config.alarmOut(0)->name, "ALARMOUT01");
    EXPECT_EQ(config.alarmOut(15)->schedule.sectionName(), "ALARMOUT+16");
    EXPECT_EQ(config.alarmIn(9)->name, "ALARM10");
    EXPECT_EQ(config.alarmIn(9)->linkCamera[9], 1);
    EXPECT_EQ(config.alarmIn(9)->linkCamera[8], 0);
    // An index outside 0 to 15 gives null instead of a clamped record, so callers with an
    // unchecked number have to test the pointer.
    EXPECT_EQ(config.camera(16), nullptr);
    EXPECT_EQ(config.camera(DVR::CameraKind::Camera, -1), nullptr);
    EXPECT_EQ(config.alarmIn(16), nullptr);
}

TEST(ConfigSave, UnusableUserTableIsRefusedBySaveAndSend) {
    veyra_test::TempDir dir;
    const std::string path = dir.file("dvr_config");
    Config good;
    ASSERT_EQ(good.save(path), Config::kSaved);
    const std::string before = veyra_test::readFile(path);

    Config config;
    config.users.setUser(4, "  ", "pw", 0);
    // This text shows whether saveText() touches its output on failure; it may assign the string
    // only once the whole document has been accepted.
    std::string text = "unchanged";
    EXPECT_EQ(config.saveText(&text), Config::kInvalidUserId);
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(config.save(path), Config::kInvalidUserId);
    EXPECT_EQ(veyra_test::readFile(path), before);  // the old file is kept
}

TEST(ConfigSave, ALineBreakInANameIsRefusedBySaveAndSend) {
    veyra_test::TempDir dir;
    const std::string path = dir.file("dvr_config");
    ASSERT_EQ(Config().save(path), Config::kSaved);
    const std::string before = veyra_test::readFile(path);

    Config config;
    // Written as it stands, this name would add lines that a reader takes for the end marker, in
    // the middle of the document.
    config.system.name = "DVR\n[ZENDFLAG]\nendFlag = 1";
    std::string text = "unchanged";
    // Captured only to keep the messages of the expected refusals out of the test log; the text is
    // dropped below.
    testing::internal::CaptureStdout();
    EXPECT_EQ(config.saveText(&text), Config::kLineBreak);
    EXPECT_EQ(config.save(path), Config::kLineBreak);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(veyra_test::readFile(path), before);
}

// The document's values are trimmed when read: a password with blanks at its
// ends would come back changed after the round trip, so it is refused.
TEST(ConfigSave, PasswordsWithBlanksAtTheirEndsAreRefused) {
    struct Case {
        const char* what;
        void (*set)(Config&);
    };
    // The rule covers enciphered passwords (users, FTP) as well as the DDNS one, which is written
    // in plain text. Blanks in front and behind are both tried, and a tab counts as a blank.
    const Case cases[] = {
        {"user, blank in front", [](Config& c) { c.users.setUser(3, "Op", " pw", 0); }},
        {"user, tab behind", [](Config& c) { c.users.setUser(0, "Admin", "pw\t", 1); }},
        {"FTP", [](Config& c) { c.ftp.password = "ftp "; }},
        {"mail", [](Config& c) { c.mail.password = " mail"; }},
        {"DDNS", [](Config& c) { c.network.ddns.password = "ddns "; }},
    };
    veyra_test::TempDir dir;
    const std::string path = dir.file("dvr_config");
    ASSERT_EQ(Config().save(path), Config::kSaved);
    const std::string before = veyra_test::readFile(path);
    for (const Case& c : cases) {
        Config config;
        c.set(config);
        std::string text = "unchanged";
        testing::internal::CaptureStdout();
        EXPECT_EQ(config.saveText(&text), Config::kPasswordFailed) << c.what;
        EXPECT_EQ(config.save(path), Config::kPasswordFailed) << c.what;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(text, "unchanged") << c.what;
        EXPECT_EQ(veyra_test::readFile(path), before) << c.what;
    }
    // Blanks inside a password are kept.
    Config inside;
    inside.users.setUser(3, "Op", "two words", 0);
    inside.ftp.password = "f t p";
    std::string text;
    ASSERT_EQ(inside.saveText(&text), Config::kSaved);
    Config back;
    ASSERT_EQ(back.loadText(text), Config::kLoaded);
    EXPECT_EQ(back.users.password(3), "two words");
    EXPECT_EQ(back.ftp.password, "f t p");
}

bool refuseFtp(const std::string& password, std::string* hex, int minWidth) {
    // Fails for the fixture's FTP password alone and hands the others to the real cipher, so that
    // saveText() meets the failure in a single record.
    if (password == "ftp-secret") return false;
    return Zu::PasswordCipher::encode(password, hex, minWidth);
}

TEST(ConfigSave, PasswordThatCannotBeEncipheredIsRefused) {
    const Config config = filledConfig();
    std::string text = "unchanged";
    testing::internal::CaptureStdout();
    EXPECT_EQ(config.saveText(&text, refuseFtp), Config::kPasswordFailed);
    // A message about the failure may be printed, but it must not contain the password that caused
    // it.
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("ftp-secret"), std::string::npos);
    EXPECT_EQ(text, "unchanged");
}

TEST(ConfigSave, FileIsPrivateAndWriteFailureIsReported) {
    veyra_test::TempDir dir;
    const std::string path = dir.file("dvr_config");
    const Config config = filledConfig();
    ASSERT_EQ(config.save(path), Config::kSaved);
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries; 0600 lets only the owner read
    // and write.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    Config back;
    ASSERT_EQ(back.load(path), Config::kLoaded);
    EXPECT_TRUE(back.equals(config));
    testing::internal::CaptureStdout();
    // The directory "missing" was never created, so the file cannot be opened for writing.
    EXPECT_EQ(config.save(dir.file("missing/dvr_config")), Config::kWriteFailed);
    testing::internal::GetCapturedStdout();
}

TEST(ConfigSecrets, PasswordsNeverReachTheOutput) {
    const Config config = filledConfig();
    testing::internal::CaptureStdout();
    std::string text;
    config.saveText(&text);
    Config loaded;
    loaded.loadText(text);
    loaded.loadText(text.substr(0, text.size() / 2));  // a bad document
    // An FTP password that is not whole cipher blocks cannot be deciphered.
    std::string broken = text;
    // "password = " is 11 characters long, so this is where the value starts. The search begins at
    // [FTP] because other sections use the same key.
    const size_t value = broken.find("password = ", broken.find("[FTP]")) + 11;
    broken.replace(value, broken.find('\n', value) - value, "ABC");
    loaded.loadText(broken);
    const std::string out = testing::internal::GetCapturedStdout();
    // The message proves that the failing path ran and that output was captured; without it, the
    // searches for secrets below could pass on an empty string.
    EXPECT_NE(out.find("FtpSetting::load"), std::string::npos);
    // The value comes from the first, complete load: neither the document cut in half nor the
    // undecipherable password replaced it.
    EXPECT_EQ(loaded.ftp.password, "ftp-secret");
    for (const char* secret : {"boss-pw", "ddns-secret", "mail-secret", "ftp-secret"})
        EXPECT_EQ(out.find(secret), std::string::npos) << secret;
    // The plain-text secrets are carried as the recorder keeps them.
    EXPECT_NE(text.find("password = ddns-secret"), std::string::npos);
    EXPECT_EQ(text.find("boss-pw"), std::string::npos);
    EXPECT_EQ(text.find("ftp-secret"), std::string::npos);
}

TEST(ConfigCopy, CopyMakesEveryRecordEqual) {
    Config target;
    target.copy(filledConfig());
    EXPECT_TRUE(target.equals(filledConfig()));
    // Inverting the cell guarantees a difference whatever the fixture holds. The second copy below
    // restores equality, so that the hidden flag is then tested alone.
    target.camera(9)->motion.setCell(0, 0, !target.camera(9)->motion.cell(0, 0));
    EXPECT_FALSE(target.equals(filledConfig()));
    target.copy(filledConfig());
    target.users.setHidden(3, 3, true);
    EXPECT_FALSE(target.equals(filledConfig()));
}

}  // namespace

// The setup library's window-free logic: the ranges of the document's keys,
// editing a record through the configuration library, and what a model
// offers.
#include <gtest/gtest.h>

#include <algorithm>

#include "config/DefaultDocument.h"
#include "foundation/IniFile.h"
#include "setup/FieldRules.h"
#include "setup/ModelProfile.h"
#include "setup/RecordTable.h"

namespace {

using setup::FieldRules;
using setup::RecordTable;

// Most rows try a value at a limit or one step past it, such as ports 0, 1, 65535 and 65536. Sizes
// are codes with gaps, so 3 is refused though 12 is accepted. A list is judged piece by piece: "1
// 0 2" fails on its last one. A key without a known rule, such as anythingNew, takes free text.
TEST(FieldRules, ValuesOutsideAKeysRangeAreRefused) {
    const struct {
        const char* section;
        const char* key;
        const char* value;
        bool accepted;
    } cases[] = {
        {"NETSERVER", "tcpPort", "1", true},
        {"NETSERVER", "tcpPort", "65535", true},
        {"NETSERVER", "tcpPort", "0", false},
        {"NETSERVER", "tcpPort", "65536", false},
        {"NETSERVER", "maxConnect", "10", true},
        {"NETSERVER", "maxConnect", "11", false},
        {"NETSERVER", "maxSearch", "4", false},
        {"FTP", "duration", "0", false},
        {"FTP", "duration", "99", true},
        {"SCREEN", "sequenceDuration", "61", false},
        {"KEYPAD", "dvrId", "256", false},
        {"CAMERA+3", "saturation", "256", false},
        {"CAMERA+3", "saturation", "-1", false},
        {"CAMERA+3", "enable", "2", false},
        {"CAMERA+3", "size", "3", false},
        {"CAMERA+3", "size", "12", true},
        {"NETCAMERA+16", "fps", "24", true},
        {"NETCAMERA+16", "fps", "5", false},
        {"CAMERA+1", "postAlarm", "17", false},
        {"CAMERA+1", "name", " Door", false},
        {"CAMERA+1", "name", "Front door", true},
        {"CAMERA+1", "name", "tab\there", false},
        {"MOTION+2", "alarm", "1 0 1", true},
        {"MOTION+2", "alarm", "1 0 2", false},
        {"MOTION+2", "maxRow", "101", false},
        {"MOTION+2", "block", "0101", true},
        {"MOTION+2", "block", "0121", false},
        {"MOTION+2", "alarmDuration", "3 12", false},
        {"ALARMIN+1", "linkPreset", "5 -7 300", true},
        {"NETWORK", "ip", "192.168.0.300", false},
        {"NETWORK", "ip", "10.0.0.1", true},
        {"NETWORK", "ip", "10.0.1", false},
        {"SYSTEM", "videoType", "2", false},
        {"SYSTEM", "anythingNew", "free text", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldRules::accepts(FieldRules::rule(c.section, c.key), c.value), c.accepted)
            << c.section << "/" << c.key << " = '" << c.value << "'";

    // The longest name is 31 characters; the 32nd is refused.
    EXPECT_FALSE(FieldRules::accepts(FieldRules::rule("CAMERA+1", "name"), std::string(32, 'x')));
    EXPECT_TRUE(FieldRules::accepts(FieldRules::rule("CAMERA+1", "name"), std::string(31, 'x')));

    // More pieces than the list holds are refused.
    std::string flags;
    // Builds 17 pieces of two characters, 34 in all. Cutting to 32 below removes exactly one piece
    // and leaves 16 with a trailing blank, which a list allows although a name does not.
    for (int i = 0; i < 17; ++i)
        flags += "1 ";
    EXPECT_FALSE(FieldRules::accepts(FieldRules::rule("MOTION+1", "camera"), flags));
    flags.resize(32);
    EXPECT_TRUE(FieldRules::accepts(FieldRules::rule("MOTION+1", "camera"), flags));
}

// The looser check asks whether more typing could lead to an accepted value. Anything that accepts
// takes must pass here too, or the user could never type it.
TEST(FieldRules, PartialInputCanStillBecomeValidWhileTyping) {
    const auto port = FieldRules::rule("NETSERVER", "webSvrPort");
    EXPECT_TRUE(FieldRules::mayBecomeAcceptable(port, ""));
    // No port is negative, so a minus sign can lead nowhere; 70000 is already past 65535 and
    // further digits only make it larger.
    EXPECT_FALSE(FieldRules::mayBecomeAcceptable(port, "-"));
    EXPECT_FALSE(FieldRules::mayBecomeAcceptable(port, "70000"));
    const auto address = FieldRules::rule("NETWORK", "gateway");
    EXPECT_TRUE(FieldRules::mayBecomeAcceptable(address, "192.168."));
    EXPECT_FALSE(FieldRules::mayBecomeAcceptable(address, "192.168.256"));
    EXPECT_FALSE(FieldRules::mayBecomeAcceptable(address, "1.2.3.4.5"));
    const auto name = FieldRules::rule("CAMERA+1", "name");
    // Another word may follow the blank, but the name cannot end with it, so the two checks differ
    // on the same text.
    EXPECT_TRUE(FieldRules::mayBecomeAcceptable(name, "Front "));
    EXPECT_FALSE(FieldRules::accepts(name, "Front "));
}

TEST(FieldRules, AddressesConvertBetweenTheDocumentsIntegerAndDottedText) {
    std::string dotted, value;
    ASSERT_TRUE(FieldRules::addressToDotted("-1062731676", &dotted));
    EXPECT_EQ(dotted, "192.168.0.100");
    ASSERT_TRUE(FieldRules::dottedToAddress("192.168.0.100", &value));
    EXPECT_EQ(value, "-1062731676");
    ASSERT_TRUE(FieldRules::dottedToAddress("10.0.0.1", &value));
    EXPECT_EQ(value, "167772161");
    EXPECT_FALSE(FieldRules::dottedToAddress("10.0.0", &value));
    EXPECT_FALSE(FieldRules::addressToDotted("x", &dotted));
}

// set changes the config only when it returns true; otherwise it leaves the config alone and
// explains in the last argument.
TEST(RecordTable, EditsGoThroughTheLibraryAndItsCorrections) {
    DVR::Config config;
    std::string why;
    ASSERT_TRUE(RecordTable::set(&config, "NETSERVER", "maxConnect", "7", &why)) << why;
    EXPECT_EQ(config.network.netServer.maxConnect, 7);

    EXPECT_FALSE(RecordTable::set(&config, "NETSERVER", "maxConnect", "11", &why));
    EXPECT_EQ(config.network.netServer.maxConnect, 7) << "a refused value changes nothing";
    // The message must name the permitted range, so that the user can correct the value.
    EXPECT_NE(why.find("0 to 10"), std::string::npos) << why;

    // The library's own correction applies: a "Kelp" style reads as "Style1".
    ASSERT_TRUE(RecordTable::set(&config, "SYSTEM", "uiStyle", "Kelp", &why)) << why;
    EXPECT_EQ(config.system.uiStyle, "Style1");

    // Addresses are given as dotted text, as the table shows them, and land in the config as the
    // number that ipv4 builds.
    ASSERT_TRUE(RecordTable::set(&config, "NETWORK", "gateway", "10.1.2.254", &why)) << why;
    EXPECT_EQ(config.network.gateway, DVR::ipv4(10, 1, 2, 254));

    ASSERT_TRUE(RecordTable::set(&config, "CAMERA+10", "schedule", "0 1 2 3 4 5 6 7 8 9", &why))
        << why;
    // Sections count from 1 and cameras from 0, so CAMERA+10 is camera(9). The ten pieces fill
    // cells 0 to 9 of the first row.
    EXPECT_EQ(config.camera(9)->schedule.cell(0, 9), 9);
    EXPECT_EQ(config.camera(9)->schedule.cell(0, 10), 1) << "cells past the pieces keep their code";

    EXPECT_FALSE(RecordTable::set(&config, "USER", "userCount", "5", &why))
        << "users have their own page";
    // FieldRules accepts free text for a key it does not know, so this refusal has to come from
    // RecordTable, which requires the key to exist in the record.
    EXPECT_FALSE(RecordTable::set(&config, "NETSERVER", "noSuchKey", "5", &why));
}

TEST(RecordTable, TheFtpPasswordIsShownClearAndWrittenEnciphered) {
    DVR::Config config;
    std::string why;
    ASSERT_TRUE(RecordTable::set(&config, "FTP", "password", "ftp-secret", &why)) << why;
    // The config in memory holds the password in clear; only the saved text must not contain it.
    EXPECT_EQ(config.ftp.password, "ftp-secret");
    std::string text;
    ASSERT_EQ(config.saveText(&text), DVR::Config::kSaved);
    EXPECT_EQ(text.find("ftp-secret"), std::string::npos);
    for (const setup::RecordRow& row : RecordTable::rows(config, "FTP"))
        if (row.key == "password") {
            EXPECT_EQ(row.value, "ftp-secret");
        }
}

TEST(RecordTable, EveryRecordButTheUsersAndTheEndMarkerIsShown) {
    DVR::Config config;
    // A default document for model 6 is used so that the numbered records, up to CAMERA+16 and
    // ALARMIN+16, are there to be listed.
    ASSERT_TRUE(DVR::makeDefaultConfig(6, {}, &config));
    const std::vector<std::string> sections = RecordTable::sections(config);
    EXPECT_EQ(std::count(sections.begin(), sections.end(), "USER"), 0);
    EXPECT_EQ(std::count(sections.begin(), sections.end(), "ZENDFLAG"), 0);
    for (const char* s :
         {"CONFIG", "SYSTEM", "NETWORK", "DDNS", "NETSERVER", "FTP", "CAMERA+16", "MOTION+1",
          "EMERGENCY+3", "NETPANIC_CAMERA+7", "ALARMIN+16", "ALARMOUT+1"})
        EXPECT_EQ(std::count(sections.begin(), sections.end(), s), 1) << s;
    // Without this flag the loop would pass silently if the ip row were missing.
    bool sawIp = false;
    for (const setup::RecordRow& row : RecordTable::rows(config, "NETWORK"))
        if (row.key == "ip") {
            sawIp = true;
            // The row carries dotted text, not the signed number that the document stores.
            EXPECT_EQ(row.value, "192.168.0.100");
            EXPECT_EQ(row.rule.kind, setup::FieldKind::kAddress);
        }
    EXPECT_TRUE(sawIp);
}

// Codes are not positions: the first profile offers frame rates 0 to 4 and the second 20 to 24, so
// an editor has to take them from the profile and never count from zero.
TEST(ModelProfile, TheModelAndGroupChooseCamerasAudioAndResolutions) {
    using setup::LibraryGroup;
    using setup::ModelProfile;
    const ModelProfile kelp = ModelProfile::make(LibraryGroup::kKelp, 2, 0, 0, 0);
    EXPECT_EQ(kelp.cameras, 8);
    EXPECT_EQ(kelp.alarmOutputs, 4);
    EXPECT_EQ(kelp.sizeCodes(), (std::vector<int>{1, 2})) << "no full D1";
    EXPECT_EQ(kelp.frameRateCodes(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(kelp.hasDdns());
    const ModelProfile pal = ModelProfile::make(LibraryGroup::kKelp2, 6, 0, 0, 1);
    EXPECT_EQ(pal.cameras, 16);
    EXPECT_EQ(pal.sizeCodes(), (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(pal.frameRateCodes(), (std::vector<int>{20, 21, 22, 23, 24}));
    EXPECT_EQ(pal.audioChannels, 4);
    // Audio channels count from 0, so four of them are 0 to 3 and 4 is the first one without
    // audio.
    EXPECT_TRUE(pal.hasAudio(3));
    EXPECT_FALSE(pal.hasAudio(4));
    // Variant 10 gives model 6 sixteen audio channels where the profile above, with variant 0, has
    // four.
    EXPECT_EQ(ModelProfile::make(LibraryGroup::kKelp2, 6, 10, 0, 0).audioChannels, 16)
        << "variant 10";
    // A model number outside the known ones still gets a profile, with 16 cameras, although
    // SetupLibraryChoice finds no library for models above 9.
    EXPECT_EQ(ModelProfile::make(LibraryGroup::kKelp2, 42, 0, 0, 0).cameras, 16);
}

}  // namespace

// The scenario file and the command line: what they set, and clear reasons
// for what they refuse.
#include <gtest/gtest.h>

#include "dvrsim/Options.h"
#include "dvrsim/Scenario.h"

namespace {

// One text touches each kind of section, and a single parse fills the Scenario that the checks
// below read. [EVENT+10] stands before [EVENT+2] on purpose: file order and plain text order would
// both put 10 first, so only sorting by number gives the order expected below.
TEST(ScenarioFile, SetsChannelsEventsFloodAndFaults) {
    const std::string text =
        "# a comment\n"
        "[GENERAL]\nvideoStandard = 1\naudioRate = 8000\nkeepAliveProbe = 2.5\n"
        "emergencyServer = PNL_4100\n"
        "[CHANNEL+2]\nname = Back Door\nenable = 0\ncoding = 5\nresolution = 12\n"
        "frameRate = 21\naudio = 1\ntone = 800\nquality = 4\n"
        "[ALARMIN+3]\nname = Gate\nstate = 1\n"
        "[EVENT+10]\nat = 2\nkind = log\n"
        "[EVENT+2]\nat = 5\nevery = 1\ntimes = 3\nkind = alarmIn\nindex = 4\nstate = 1\n"
        "[FLOOD]\nat = 1\ncount = 100\nseconds = 2\n"
        "[FAULTS]\nmodelCode = 10\nlive.closeAfter = 7\nevent.oversizeLength = 99\n";
    dvrsim::Scenario s;
    std::string error;
    // Stops the test here on failure, with the parser's own message, because the checks that
    // follow would be reading a half-filled Scenario.
    ASSERT_TRUE(dvrsim::parseScenario(text, &s, &error)) << error;
    EXPECT_EQ(s.videoStandard, 1);
    EXPECT_EQ(s.audioRate, 8000);
    EXPECT_DOUBLE_EQ(s.keepAliveProbe, 2.5);
    EXPECT_EQ(s.emergencyServer, "PNL_4100");
    // Section numbers count from 1 and the containers from 0, so [CHANNEL+2] is channels[1] and
    // [ALARMIN+3] is alarmIns[2].
    const dvrsim::ChannelSettings& c = s.channels[1];
    EXPECT_EQ(c.name, "Back Door");
    EXPECT_FALSE(c.enable);
    EXPECT_EQ(c.coding, 5);
    EXPECT_EQ(c.resolution, 12);
    EXPECT_EQ(c.frameRate, 21);
    EXPECT_TRUE(c.audio);
    EXPECT_DOUBLE_EQ(c.tone, 800);
    EXPECT_EQ(c.quality, 4);
    // PAL: the other channels default to 704x576 at 25 frames per second.
    EXPECT_EQ(s.channels[0].resolution, 10);
    EXPECT_EQ(s.channels[0].frameRate, 20);
    EXPECT_EQ(s.channels[0].name, "CAM01");
    EXPECT_EQ(s.alarmIns[2].name, "Gate");
    EXPECT_EQ(s.alarmIns[2].state, 1);
    // Must be an ASSERT: events[0] and events[1] are indexed next.
    ASSERT_EQ(s.events.size(), 2u);
    EXPECT_EQ(s.events[0].number, 2) << "events in section-number order";
    EXPECT_EQ(s.events[0].kind, dvrsim::EventKind::AlarmIn);
    EXPECT_EQ(s.events[0].times, 3);
    EXPECT_EQ(s.events[1].kind, dvrsim::EventKind::Log);
    // [EVENT+10] sets just at and kind, so its code and text have to come from the defaults of a
    // log entry.
    EXPECT_EQ(s.events[1].code, 100) << "a log entry's default code";
    EXPECT_EQ(s.events[1].text, "Power On.");
    EXPECT_EQ(s.flood.count, 100);
    EXPECT_EQ(s.modelCode, 10);
    EXPECT_EQ(s.faultsOf(dvrsim::ConnKind::Live).closeAfter, 7);
    EXPECT_EQ(s.faultsOf(dvrsim::ConnKind::Event).oversizeLength, 99);
    // The text has faults for live and event but no key starting with command, so this shows that
    // one connection kind's faults do not leak into another's.
    EXPECT_FALSE(s.faultsOf(dvrsim::ConnKind::Command).any());
}

// Each row breaks one rule, and the error has to name the section and, where a key is at fault,
// the key as well. The section number is checked as written: 17 is refused, and so is 01, although
// it would read as 1. Unknown sections, keys and fault names are errors, not ignored.
TEST(ScenarioFile, RefusesWhatItCannotServeAndSaysWhere) {
    // First the scenario text, then the part that its error message must contain.
    const std::pair<const char*, const char*> cases[] = {
        {"[CHANNEL+1]\ncoding = 3\n", "[CHANNEL+1] coding"},
        {"[CHANNEL+1]\nresolution = 5\n", "[CHANNEL+1] resolution"},
        {"[CHANNEL+1]\nframeRate = 9\n", "[CHANNEL+1] frameRate"},
        {"[CHANNEL+1]\nquality = 0\n", "[CHANNEL+1] quality"},
        {"[CHANNEL+1]\naudio = yes\n", "[CHANNEL+1] audio"},
        {"[CHANNEL+17]\ncoding = 0\n", "[CHANNEL+17]"},
        {"[CHANNEL+01]\ncoding = 0\n", "[CHANNEL+01]"},
        {"[CHANNEL+1]\ncodec = 0\n", "[CHANNEL+1] codec"},
        {"[EVENT+1]\nkind = party\n", "[EVENT+1] kind"},
        {"[EVENT+1]\nkind = camera\nchannel = 17\n", "[EVENT+1] channel"},
        {"[EVENT+1]\nkind = camera\nevery = 0.001\n", "[EVENT+1] every"},
        {"[FAULTS]\nlive.explode = 1\n", "[FAULTS] live.explode"},
        {"[FAULTS]\ndiscovery.closeAfter = 1\n", "[FAULTS] discovery.closeAfter"},
        {"[FAULTS]\nrestartEvery = 0.1\n", "[FAULTS] restartEvery"},
        {"[FAULTS]\ncommand.garbageBytes = 0\n", "[FAULTS] command.garbageBytes"},
        {"[FAULTS]\nlive.stopReadingSeconds = -1\n", "[FAULTS] live.stopReadingSeconds"},
        {"[GENERAL]\naudioRate = 1e9\n", "[GENERAL] audioRate"},
        {"[SOMETHING]\nx = 1\n", "[SOMETHING]"},
        {"x = 1\n", "before the first"},
    };
    for (const auto& [text, says] : cases) {
        // Both are new for each row, so a message left by an earlier row cannot satisfy the search
        // below.
        dvrsim::Scenario s;
        std::string error;
        // EXPECT lets the remaining rows run after a failure; the text is printed to tell which
        // row it was.
        EXPECT_FALSE(dvrsim::parseScenario(text, &s, &error)) << text;
        EXPECT_NE(error.find(says), std::string::npos) << text << " -> " << error;
    }
}

// Builds an argument vector like the one main receives, with the program name in slot 0. The
// arguments are taken by value, so the pointers put into argv are writable and stay valid until
// parseOptions returns.
dvrsim::ParseResult parse(std::vector<std::string> args, dvrsim::Options* o, std::string* error) {
    std::vector<char*> argv{const_cast<char*>("veyra-dvrsim")};
    for (auto& a : args)
        argv.push_back(a.data());
    return dvrsim::parseOptions(int(argv.size()), argv.data(), o, error);
}

TEST(CommandLine, ValuesAndDefaults) {
    dvrsim::Options o;
    std::string error;
    ASSERT_EQ(parse({}, &o, &error), dvrsim::ParseResult::Ok);
    EXPECT_EQ(o.host, "127.0.0.1");
    EXPECT_EQ(o.port, 5000);
    EXPECT_EQ(o.discoveryPort, 5100);
    EXPECT_EQ(o.model, 6);
    EXPECT_EQ(o.name, "DVR-SIM");
    EXPECT_EQ(o.firmware, "1.0.0");
    EXPECT_EQ(o.refuse, -1);

    // Parses into the Options that already went through the empty command line. It mixes both
    // spellings, --port=0 and a value in the next argument, and repeats --user to show that users
    // add up.
    ASSERT_EQ(parse({"--port=0", "--user", "op:pa:ss:16", "--user", "x:y:z", "--duration", "2.5",
                     "--refuse", "4"},
                    &o, &error),
              dvrsim::ParseResult::Ok)
        << error;
    EXPECT_EQ(o.port, 0);
    ASSERT_EQ(o.users.size(), 2u);
    // In op:pa:ss:16 the first colon ends the name and the last part is a number, so it becomes
    // the permission; what lies between, pa:ss, is the password.
    EXPECT_EQ(o.users[0].name, "op");
    EXPECT_EQ(o.users[0].password, "pa:ss") << "a password may hold colons";
    EXPECT_EQ(o.users[0].permission, 16);
    EXPECT_EQ(o.users[1].password, "y:z") << "no number at the end: all of it is the password";
    // With x:y:z the last part is no number, so the flag stays false to tell "none given" from a
    // permission that was set.
    EXPECT_FALSE(o.users[1].hasPermission);
    EXPECT_DOUBLE_EQ(o.duration, 2.5);
    EXPECT_EQ(o.refuse, 4);
    // Help is a result of its own, so a caller can tell it from a successful parse.
    EXPECT_EQ(parse({"--help"}, &o, &error), dvrsim::ParseResult::Help);
}

}  // namespace

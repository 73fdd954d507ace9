// Alarm states, scripted events and the event connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "SimHarness.h"

namespace {

using namespace simtest;

std::string noticeText(const Message& m) {
    // The text's length is at byte 14 and the text itself starts at byte 22, after the fixed part.
    // The message must hold at least 22 + n1 bytes.
    const uint32_t n1 = be32(m.bytes, 14);
    return std::string(m.bytes.begin() + 22, m.bytes.begin() + 22 + long(n1));
}

TEST(AlarmStates, OneReplyPerOutputAndInputOfTheModel) {
    struct Case {
        int model, outputs, inputs;
    };
    // The cases cover differing input and output counts, so a fixed number of replies can't pass
    // for all of them.
    for (const Case c : {Case{6, 4, 16}, Case{1, 1, 4}, Case{8, 1, 4}, Case{5, 4, 8}}) {
        Simulator sim;
        ASSERT_TRUE(sim.start({"--model", std::to_string(c.model)},
                              "[ALARMIN+2]\nstate = 1\n[ALARMOUT+1]\nstate = 1\n"));
        Session s;
        ASSERT_TRUE(openSession(sim.port(), &s));
        ASSERT_TRUE(s.command.send({119, 0}));
        ASSERT_TRUE(s.command.send({123, 0}));
        // Keyed by index, the maps fold repeats together: a state sent twice uses up a read and
        // leaves the count one short.
        std::map<int, int> outputs, inputs;
        // Replies are sorted by type, so the two requests may be answered in either order. A
        // message of another type also takes a turn and leaves a map too small.
        for (int i = 0; i < c.outputs + c.inputs; ++i) {
            Message m;
            ASSERT_TRUE(s.command.read(&m)) << "model " << c.model;
            if (m.type == 120) outputs[m.bytes[2]] = m.bytes[3];
            if (m.type == 124) inputs[m.bytes[2]] = m.bytes[3];
        }
        EXPECT_EQ(int(outputs.size()), c.outputs) << "model " << c.model;
        EXPECT_EQ(int(inputs.size()), c.inputs) << "model " << c.model;
        // Scenario sections count from 1 and messages from 0: [ALARMOUT+1] is output 0 and
        // [ALARMIN+2] is input 1.
        EXPECT_EQ(outputs[0], 1);
        EXPECT_EQ(inputs[1], 1);
        EXPECT_EQ(inputs[0], 0);
        EXPECT_TRUE(s.command.silentFor(0.3)) << "nothing more";
    }
}

TEST(AlarmStates, SettingAnOutputIsConfirmedWithItsNewState) {
    Simulator sim;
    ASSERT_TRUE(sim.start());
    Session s;
    ASSERT_TRUE(openSession(sim.port(), &s));
    // The last two bytes are the output's index and its new state.
    ASSERT_TRUE(s.command.send({121, 0, 2, 1}));
    Message m;
    ASSERT_TRUE(s.command.read(&m));
    // The confirmation, type 122, comes before the state message, type 120. The order matters here
    // because read() takes whatever is next.
    ASSERT_EQ(m.type, 122);
    EXPECT_EQ(m.bytes[2], 2);
    ASSERT_TRUE(s.command.read(&m));
    ASSERT_EQ(m.type, 120);
    EXPECT_EQ(m.bytes[2], 2);
    EXPECT_EQ(m.bytes[3], 1);
    // Asking for all states again shows that the change was stored and not just echoed.
    ASSERT_TRUE(s.command.send({119, 0}));
    std::map<int, int> states;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(s.command.readType(120, &m));
        states[m.bytes[2]] = m.bytes[3];
    }
    EXPECT_EQ(states[2], 1) << "the state is kept";

    // Model 6 has four outputs: index 4 is refused and nothing changes.
    ASSERT_TRUE(s.command.send({121, 0, 4, 1}));
    ASSERT_TRUE(s.command.read(&m));
    ASSERT_EQ(m.type, 122);
    EXPECT_EQ(m.bytes[4], 0) << "refused";
    EXPECT_TRUE(s.command.silentFor(0.3)) << "no state message for a refused index";
}

TEST(ScriptedEvents, ArriveOnTheEventConnectionInTheirForms) {
    Connected f;
    const std::string scenario =
        "[GENERAL]\nemergencyServer = Marrowind\n"
        "[EVENT+1]\nat = 0.2\nkind = camera\nchannel = 4\ncode = 3\n"
        "[EVENT+2]\nat = 0.3\nkind = log\ncode = 100\ntext = Power On.\n"
        "[EVENT+3]\nat = 0.4\nkind = alarmIn\nindex = 5\nstate = 1\n"
        "[EVENT+4]\nat = 0.5\nkind = alarmOut\nindex = 1\nstate = 1\n"
        "[EVENT+5]\nat = 0.6\nkind = emergency\nchannel = 7\nstate = 1\nbuilding = 101\nunit = "
        "1203\n"
        "[EVENT+6]\nat = 0.7\nkind = emergency\nchannel = 7\nstate = 0\nbuilding = 101\nunit = "
        "1203\n";
    ASSERT_TRUE(f.open(3, {}, scenario));
    // The events are 0.1 seconds apart, so the messages are expected in the order of their `at`
    // times, and the index in `got` is the event's number less one.
    std::vector<Message> got(6);
    for (auto& m : got)
        ASSERT_TRUE(f.secondary.read(&m));
    EXPECT_EQ(got[0].type, 82);
    EXPECT_EQ(be16(got[0].bytes, 2), 0) << "camera event";
    // The code is a set of bits: 1 for motion plus 2 for alarm input gives 3.
    EXPECT_EQ(be16(got[0].bytes, 4), 3) << "motion and alarm input";
    EXPECT_EQ(noticeText(got[0]), "4") << "the channel in decimal";
    // The time field holds seconds since 1970; five seconds of slack cover the delay between
    // sending and checking.
    EXPECT_NEAR(double(be32(got[0].bytes, 6)), double(time(nullptr)), 5);
    EXPECT_EQ(be16(got[1].bytes, 2), 1) << "a log entry";
    EXPECT_EQ(be16(got[1].bytes, 4), 100);
    EXPECT_EQ(noticeText(got[1]), "Power On.");
    EXPECT_EQ(got[2].type, 124);
    // The `index` key is used as it stands, counted from 0, unlike the section numbers.
    EXPECT_EQ(got[2].bytes[2], 5);
    EXPECT_EQ(got[2].bytes[3], 1);
    EXPECT_EQ(got[3].type, 120);
    EXPECT_EQ(got[3].bytes[2], 1);
    EXPECT_EQ(got[3].bytes[3], 1);

    // Emergency calls as the client takes the "Marrowind" form apart.
    for (int i : {4, 5}) {
        const bool started = i == 4;
        EXPECT_EQ(be16(got[size_t(i)].bytes, 2), 1);
        // Emergency calls travel as log entries, with code 119 for the start and 120 for the end.
        EXPECT_EQ(be16(got[size_t(i)].bytes, 4), started ? 119 : 120);
        const std::string text = noticeText(got[size_t(i)]);
        // The text must split into exactly three pieces at its commas: the building in the first,
        // the unit in the second and the channel in the third.
        const size_t c1 = text.find(','), c2 = text.find(',', c1 + 1);
        ASSERT_NE(c2, std::string::npos) << text;
        ASSERT_EQ(text.find(',', c2 + 1), std::string::npos) << "three pieces";
        const std::string p1 = text.substr(0, c1), p2 = text.substr(c1 + 1, c2 - c1 - 1),
                          p3 = text.substr(c2 + 1);
        // The channel is read from the two characters after the bracket. std::stoi throws when it
        // finds no number, which also fails the test.
        EXPECT_EQ(std::stoi(p3.substr(p3.find('(') + 1, 2)), 7) << text;
        // The words before the building number are one character longer in the end form, so the
        // number starts at offset 22 there and at 21 in the start form.
        const std::string building = p1.substr(0, p1.find(')')).substr(started ? 21 : 22);
        EXPECT_EQ(std::stoi(building), 101) << text;
        EXPECT_EQ(std::stoi(p2.substr(0, p2.find(')')).substr(2)), 1203) << text;
    }

    // Alarm input 6 (index 5) is active in the states sent on request.
    ASSERT_TRUE(f.session.command.send({123, 0}));
    Message m;
    for (int i = 0; i < 16; ++i) {
        ASSERT_TRUE(f.session.command.readType(124, &m));
        if (m.bytes[2] == 5) {
            EXPECT_EQ(m.bytes[3], 1);
        }
    }
}

TEST(ScriptedEvents, Pnl4100EmergencyFormCarriesChannelAndCaption) {
    Connected f;
    ASSERT_TRUE(f.open(3, {},
                       "[GENERAL]\nemergencyServer = PNL_4100\n"
                       "[EVENT+1]\nat = 0\nkind = emergency\nchannel = 12\nstate = 1\n"));
    Message m;
    // readType looks for the notice by its type, so it need not be the very next message.
    ASSERT_TRUE(f.secondary.readType(82, &m));
    const std::string text = noticeText(m);
    const size_t c1 = text.find(','), c2 = text.find(',', c1 + 1);
    ASSERT_NE(c2, std::string::npos) << text;
    // In this form the channel stands in the second piece, in brackets, and the caption ends the
    // first.
    const std::string p1 = text.substr(0, c1), p2 = text.substr(c1 + 1, c2 - c1 - 1);
    ASSERT_NE(p2.find('('), std::string::npos);
    EXPECT_EQ(std::stoi(p2.substr(p2.find('(') + 1, 2)), 12);
    EXPECT_GE(p1.size(), 11u) << "the caption is the last 11 characters";
}

TEST(ScriptedEvents, NoticesReachTheCommandConnectionOnlyAfterReportsStart) {
    Simulator sim;
    ASSERT_TRUE(sim.start({},
                          "[EVENT+1]\nat = 0.3\nevery = 0.3\ntimes = 0\nkind = camera\n"
                          "channel = 2\ncode = 1\n"));
    Session s;
    ASSERT_TRUE(openSession(sim.port(), &s));
    // The event falls due every 0.3 seconds, so several are due within this second; the silence
    // shows that they are held back and not that none occurred.
    EXPECT_TRUE(s.command.silentFor(1.0)) << "no notices before type 81";
    ASSERT_TRUE(s.command.send({81, 0}));
    Message m;
    ASSERT_TRUE(s.command.read(&m));
    EXPECT_EQ(m.type, 82);
    EXPECT_EQ(noticeText(m), "2");
    // A second notice shows that the event goes on repeating after reports have started.
    ASSERT_TRUE(s.command.read(&m));
    EXPECT_EQ(m.type, 82) << "repeating";
}

TEST(ScriptedEvents, CameraEventsMarkTheChannelsFrames) {
    Simulator sim;
    ASSERT_TRUE(sim.start({},
                          "[EVENT+1]\nat = 2\nkind = camera\nchannel = 1\ncode = 1\n"
                          "duration = 1.5\n[ALARMIN+2]\nstate = 1\n"
                          "[CHANNEL+1]\nresolution = 2\n[CHANNEL+2]\nresolution = 2\n"
                          "[CHANNEL+3]\nresolution = 2\n"));
    Session s;
    Client live;
    Message result;
    ASSERT_TRUE(openSession(sim.port(), &s));
    ASSERT_TRUE(openSecondary(sim.port(), 1, s.loginId, &live, &result));
    for (int c = 1; c <= 3; ++c)
        ASSERT_TRUE(liveRequest(s, true, c));
    std::map<int, std::vector<uint16_t>> bits;
    // The event runs from 2 to 3.5 seconds, so six seconds of frames include some from during it
    // and some from after it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(6);
    while (std::chrono::steady_clock::now() < end) {
        Frame f;
        ASSERT_TRUE(readFrame(live, &f));
        bits[f.channel].push_back(f.event);
    }
    bool motionSeen = false, motionGone = false;
    for (uint16_t b : bits[0]) {
        if (b & 1) motionSeen = true;
        // A clear bit counts as the end only once motion was seen; otherwise the frames from
        // before the event would pass for it.
        if (motionSeen && !(b & 1)) motionGone = true;
    }
    EXPECT_TRUE(motionSeen) << "motion marks channel 1 while the event lasts";
    EXPECT_TRUE(motionGone) << "and ends with its duration";
    // Both element searches return the end iterator for an empty range, so the list must hold
    // something before they are dereferenced.
    ASSERT_FALSE(bits[1].empty());
    EXPECT_EQ(*std::min_element(bits[1].begin(), bits[1].end()), 2)
        << "alarm input 2 is active: channel 2's frames carry its bit";
    // Smallest and largest both being 2 means that each frame of channel 2 carried the alarm bit
    // and no other.
    EXPECT_EQ(*std::max_element(bits[1].begin(), bits[1].end()), 2);
    ASSERT_FALSE(bits[2].empty());
    // Channel 3 has neither an event nor an active input, so a largest value of 0 shows that marks
    // don't spill over to other channels.
    EXPECT_EQ(*std::max_element(bits[2].begin(), bits[2].end()), 0);
}

TEST(EventFlood, IsBoundedInCount) {
    Connected f;
    ASSERT_TRUE(f.open(3, {}, "[FLOOD]\nat = 0\ncount = 3000\nseconds = 30\n"));
    Message m;
    int notices = 0;
    // The number of messages isn't assumed: a full second of silence is taken as the end of the
    // flood.
    while (!f.secondary.silentFor(1.0)) {
        ASSERT_TRUE(f.secondary.read(&m));
        notices += m.type == 82;
    }
    // 3000 notices take far less than the 30 seconds allowed, so the count is the limit that ends
    // this flood.
    EXPECT_EQ(notices, 3000);
}

TEST(EventFlood, IsBoundedInTime) {
    Connected f;
    // Here the limits are reversed: ten million notices can't go out in half a second, so time has
    // to end it.
    ASSERT_TRUE(f.open(3, {}, "[FLOOD]\nat = 0\ncount = 10000000\nseconds = 0.5\n"));
    Message m;
    int notices = 0;
    const auto start = std::chrono::steady_clock::now();
    while (!f.secondary.silentFor(1.0)) {
        ASSERT_TRUE(f.secondary.read(&m));
        notices += m.type == 82;
    }
    EXPECT_GT(notices, 0);
    EXPECT_LT(notices, 10000000);
    // The elapsed time includes the last second of silence and reading whatever was still queued,
    // hence the wide margin.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

}  // namespace

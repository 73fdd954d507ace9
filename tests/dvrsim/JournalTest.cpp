// The journal: one JSON object per line for every message in both directions.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "SimHarness.h"
#include "support/TempDir.h"

namespace {

using namespace simtest;

// The -1 defaults mark a line that was not understood and cannot be mistaken for a journalled
// value, since the pattern admits no minus sign.
struct Line {
    double t = 0;
    std::string conn, dir, head;
    int type = -1, status = -1;
    long long size = -1;
};

// The pattern has to match the whole line, so a missing field, another field order or capital
// hexadecimal digits make the line count as malformed. Such a line is still returned, which lets
// the test fail on it rather than pass over it.
std::vector<Line> readJournal(const std::string& path) {
    static const std::regex kLine(
        R"re(^\{"t": ([0-9.]+), "conn": "([a-z]+)", "dir": "(in|out)", "type": ([0-9]+), )re"
        R"re("status": ([0-9]+), "size": ([0-9]+), "head": "([0-9a-f]*)"\}$)re");
    std::vector<Line> lines;
    std::istringstream in(veyra_test::readFile(path));
    std::string text;
    while (std::getline(in, text)) {
        // The matches point into text, which the next getline overwrites, so each value is copied
        // into the Line within the same turn of the loop.
        std::smatch m;
        Line l;
        if (std::regex_match(text, m, kLine)) {
            l.t = std::stod(m[1]);
            l.conn = m[2];
            l.dir = m[3];
            l.type = std::stoi(m[4]);
            l.status = std::stoi(m[5]);
            l.size = std::stoll(m[6]);
            l.head = m[7];
        }
        lines.push_back(l);  // a line that does not match keeps type -1
    }
    return lines;
}

TEST(Journal, EveryMessageBothWaysWithoutThePassword) {
    Simulator sim;
    veyra_test::TempDir dir;
    const std::string path = dir.file("journal.jsonl");
    ASSERT_TRUE(sim.start({"--journal", path, "--user", "guard:Secret-42"}));
    Session s;
    ASSERT_TRUE(openSession(sim.port(), &s, "guard", "Secret-42"));
    Client live;
    Message result;
    // The secondary login carries the password too, so it is a second place where the journal
    // could give it away.
    ASSERT_TRUE(openSecondary(sim.port(), 1, s.loginId, &live, &result, "guard", "Secret-42"));
    ASSERT_TRUE(liveRequest(s, true, 2));
    Frame frame;
    ASSERT_TRUE(readFrame(live, &frame));
    s.command.send({200, 0});  // not a request: journalled, then the connection ends
    EXPECT_TRUE(s.command.closedWithin(5));
    // The simulator is stopped before its journal is read, so the checks work on a finished file.
    ASSERT_EQ(sim.stop(), 0);

    const std::vector<Line> lines = readJournal(path);
    // Nine are certain: six on the command connection (types 2, 3, 4, 21, 22 and 200), and on the
    // live connection the login, its result and one frame. More frames may have been sent before
    // the stop.
    ASSERT_GE(lines.size(), 9u);
    double previous = 0;
    for (const Line& l : lines) {
        ASSERT_NE(l.type, -1) << "every line is one JSON object of the journal's form";
        EXPECT_GE(l.t, previous) << "times do not go back";
        previous = l.t;
        EXPECT_LE(l.head.size(), 128u) << "at most the first 64 bytes";
        // Each byte takes two digits, and the size stays that of the full message: a 46-byte login
        // shows 92 digits, a 300-byte message 128.
        EXPECT_EQ(l.head.size(), std::min<size_t>(128, size_t(l.size) * 2));
    }
    // Returns the first match in file order. When nothing matches, the default Line comes back
    // with size -1, so the size checks below fail.
    auto find = [&](const std::string& conn, const std::string& dir, int type) {
        for (const Line& l : lines)
            if (l.conn == conn && l.dir == dir && l.type == type) return l;
        return Line{};
    };
    const Line login = find("command", "in", 3);
    EXPECT_EQ(login.size, 46);
    // Byte n of the message starts at digit 2n. The user name at byte 2 is therefore at digit 4,
    // and the five letters of "guard" take ten digits.
    EXPECT_EQ(login.head.substr(4, 10), "6775617264") << "the user name is shown";
    // The password field covers bytes 22 to 41, which are digits 44 to 83. It is blanked with
    // zeros rather than cut out, so the later fields keep their places and the size is still 46.
    EXPECT_EQ(login.head.substr(44, 40), std::string(40, '0')) << "the password never is";
    EXPECT_EQ(find("command", "out", 2).size, 44);
    EXPECT_EQ(find("command", "out", 4).size, 28);
    EXPECT_EQ(find("command", "in", 21).size, 3);
    EXPECT_EQ(find("command", "out", 22).size, 3);
    EXPECT_EQ(find("command", "in", 200).size, 2);
    const Line secondary = find("live", "in", 3);
    EXPECT_EQ(secondary.head.substr(44, 40), std::string(40, '0'));
    const Line sent = find("live", "out", 26);
    // Both sides speak of the first frame: find returns the earliest line, and the test read one
    // frame from a new connection. The header is 25 bytes.
    EXPECT_EQ(sent.size, 25 + (long long)frame.payload.size());
    // Channel 2 of the request is 01 here, because frames count channels from 0.
    EXPECT_EQ(sent.head.substr(0, 6), "1a0001") << "type, frame-rate code, channel";
    const std::string text = veyra_test::readFile(path);
    EXPECT_EQ(text.find("Secret-42"), std::string::npos);
    EXPECT_EQ(text.find("5365637265742d3432"), std::string::npos) << "not even in hexadecimal";
}

}  // namespace

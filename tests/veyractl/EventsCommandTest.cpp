// veyractl events: rows in order, each once, and the CSV export read back.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <regex>
#include <thread>

#include "CtlRunner.h"
#include "support/TempDir.h"

namespace ctltest {
namespace {

using e2e::SimulatorProcess;

// A strict RFC 4180 reader: records of fields separated by commas, ended by
// CR LF; a quoted field may hold commas, doubled quotes and line breaks.
// False when the text is not well formed.
bool parseCsv(const std::string& text, std::vector<std::vector<std::string>>* records) {
    std::vector<std::string> record;
    std::string field;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"') {
            ++i;
            for (;;) {
                if (i >= text.size()) return false;
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '\r') {
                if (text[i] == '"' || text[i] == '\n') return false;
                field += text[i++];
            }
        }
        if (i < text.size() && text[i] == ',') {
            record.push_back(field);
            field.clear();
            ++i;
            continue;
        }
        if (text.compare(i, 2, "\r\n") != 0) return false;
        record.push_back(field);
        field.clear();
        records->push_back(record);
        record.clear();
        i += 2;
    }
    return record.empty() && field.empty();
}

std::string logEvent(int n, double at, const std::string& text) {
    return "[EVENT+" + std::to_string(n) + "]\nat = " + std::to_string(at) +
           "\nkind = log\nclass = 2\ncode = 150\ntext = " + text + "\n";
}

TEST(EventsCommand, PrintsEachEventOnceInOrder) {
    // Camera events, log entries and an alarm change (which is no notice);
    // the notices come on the event connection and, after the report start,
    // on the command connection too.
    const std::string scenario = "[EVENT+1]\nat = 0.5\nkind = camera\nchannel = 3\ncode = 1\n" +
                                 logEvent(2, 0.7, "Disk full.") +
                                 "[EVENT+3]\nat = 0.9\nkind = alarmIn\nindex = 1\nstate = 1\n" +
                                 "[EVENT+4]\nat = 1.1\nkind = camera\nchannel = 12\ncode = 3\n" +
                                 logEvent(5, 1.3, "Power On. Ready") +
                                 "[EVENT+6]\nat = 1.5\nkind = camera\nchannel = 1\ncode = 2\n";
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--name", "Yard"}, scenario));
    auto r = runCtl(connectArgs(sim) + std::vector<std::string>{"events", "--count", "5"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> rows = lines(r.out);
    ASSERT_EQ(rows.size(), 5u) << r.out;
    const std::vector<std::string> messages = {"CH 3 Motion", "Disk full.", "CH 12 Arm+Mot",
                                               "Power On.", "CH 1 AlarmIn"};
    const std::regex shape("Yard\t\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\t(.*)");
    for (size_t i = 0; i < rows.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(rows[i], m, shape)) << rows[i];
        EXPECT_EQ(m[1].str(), messages[i]);
    }
}

TEST(EventsCommand, StopsAfterItsSecondsWithWhatArrived) {
    const std::string scenario =
        "[EVENT+1]\nat = 0.2\nevery = 0.2\ntimes = 0\nkind = log\n"
        "class = 2\ncode = 150\ntext = Tick.\n";
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({}, scenario));
    auto r = runCtl(connectArgs(sim) + std::vector<std::string>{"events", "--seconds", "1.5"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const size_t rows = lines(r.out).size();
    EXPECT_GE(rows, 3u) << r.out;
    EXPECT_LE(rows, 12u) << r.out;
}

// A reader that stops reading (a full pipe) keeps neither the time limit nor
// Ctrl-C from ending the listing; the rows it did not take are reported lost.
TEST(EventsCommand, AReaderThatStopsReadingDoesNotHoldTheEnd) {
    // Some 800 rows a second, enough to fill a pipe within a second.
    std::string scenario;
    for (int i = 1; i <= 8; ++i)
        scenario += "[EVENT+" + std::to_string(i) +
                    "]\nat = 0.2\nevery = 0.01\ntimes = 0\nkind = log\nclass = 2\n"
                    "code = 150\ntext = A line long enough to fill a pipe before long.\n";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool interrupt;
    };
    const Case cases[] = {
        {"time limit", {"events", "--seconds", "4"}, false},
        {"Ctrl-C", {"events"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatorProcess sim;
        ASSERT_TRUE(sim.start({}, scenario));
        // Standard output is a pipe that this test never reads.
        veyra_test::BackgroundProcess ctl;
        ASSERT_TRUE(
            ctl.start(std::vector<std::string>{e2e::veyractlPath()} + connectArgs(sim) + c.args));
        // Until the pipe is full: some 1500 rows sent.
        auto sent = [&sim] { return sim.journal("event", "out").size(); };
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (sent() < 1500 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_GE(sent(), 1500u);
        if (c.interrupt) kill(ctl.pid(), SIGINT);
        EXPECT_EQ(ctl.waitExit(15000), 1) << "-2: still running";
    }
}

// Recorder texts with commas, quotes, a line break and formula starts must
// neither break rows nor run as formulas, on the terminal or in the CSV.
TEST(EventsCommand, HostileTextsKeepTheirRowsInTheCsv) {
    const std::vector<std::string> texts = {"Door, east side",
                                            "He said \"stop\" twice",
                                            "Line one\rLine two",
                                            "=HYPERLINK(\"http://x\")",
                                            "+1 555 0100",
                                            "-cmd",
                                            "@SUM(A1)"};
    std::string scenario;
    for (size_t i = 0; i < texts.size(); ++i)
        scenario += logEvent(int(i + 1), 0.3 + 0.15 * double(i), texts[i]);
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--name", "Gate, \"North\""}, scenario));
    veyra_test::TempDir dir;
    const std::string csv = dir.file("events.csv");
    auto r =
        runCtl(connectArgs(sim) + std::vector<std::string>{"events", "--count", "7", "--csv", csv});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    // One line per event on standard output, the line break made a blank.
    const std::vector<std::string> rows = lines(r.out);
    ASSERT_EQ(rows.size(), texts.size()) << r.out;
    EXPECT_EQ(rows[2].substr(rows[2].rfind('\t') + 1), "Line one Line two");

    std::vector<std::vector<std::string>> records;
    const std::string text = veyra_test::readFile(csv);
    ASSERT_TRUE(parseCsv(text, &records)) << text;
    ASSERT_EQ(records.size(), texts.size() + 1);
    EXPECT_EQ(records[0], (std::vector<std::string>{"Server Name", "Date/Time", "Message"}));
    for (size_t i = 0; i < texts.size(); ++i) {
        const auto& record = records[i + 1];
        ASSERT_EQ(record.size(), 3u);
        EXPECT_EQ(record[0], "Gate, \"North\"");
        EXPECT_EQ(record[1], rows[i].substr(rows[i].find('\t') + 1, 19));
        const bool formula = std::string("=+-@").find(texts[i][0]) != std::string::npos;
        EXPECT_EQ(record[2], (formula ? "'" : "") + texts[i]);
    }
}

TEST(EventsCommand, ALostConnectionFailsButKeepsTheCsv) {
    // The recorder goes away two and a half seconds after it started.
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--duration", "2.5"}, logEvent(1, 0.3, "Before.")));
    veyra_test::TempDir dir;
    auto r = runCtl(connectArgs(sim) + std::vector<std::string>{"events", "--seconds", "20",
                                                                "--csv", dir.file("e.csv")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "[DVR-SIM] Disconnected\n");
    std::vector<std::vector<std::string>> records;
    ASSERT_TRUE(parseCsv(veyra_test::readFile(dir.file("e.csv")), &records));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1][2], "Before.");
}

}  // namespace
}  // namespace ctltest

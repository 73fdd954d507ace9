// The supervision of an entry's connections as a table: each case is a run
// of inputs at given times, each with the actions it must answer and the
// state the entry must show afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/ConnectionSupervision.h"
#include "model/ConnectionTexts.h"

namespace {

using model::ConnectionSupervision;
using Link = ServerSession::Link;
using Look = ConnectionSupervision::Look;

// The actions in a few words: "start", "end", "keep", "release",
// "reopen:live", "streams", "say", "lost", "restored", "retry:1000".
std::string words(const ConnectionSupervision::Actions& a) {
    // The order of these checks is the order of the words in every expected text, so moving one
    // breaks the table. No action at all gives an empty text.
    std::string out;
    auto add = [&out](const std::string& w) { out += (out.empty() ? "" : " ") + w; };
    if (a.startConnect) add("start");
    if (a.endConnections) add("end");
    if (a.keepPanes) add("keep");
    if (a.releasePanes) add("release");
    for (Link l : a.reopen) add(std::string("reopen:") + ServerSession::linkName(l));
    if (a.requestStreams) add("streams");
    if (a.reportFailure) add("say");
    if (a.lost) add("lost");
    if (a.restored) add("restored");
    // A negative delay means that no retry is planned; 0 would still be printed.
    if (a.retryInMs >= 0) add("retry:" + std::to_string(a.retryInMs));
    return out;
}

// Configured: the document, after every secondary connection logged in;
// ConfiguredBare: the document alone.
enum class In { Auto, Hand, Configured, ConfiguredBare, Ended, NotStayingEnded, LinkOk, LinkFailed, Accepted, Refused, LinkEnded, Tick, TickNoStreams, Stop };

// The table fills the members by position, so their order matters. Rows that leave out the last
// two mean the live connection and a last frame at time 0.
struct Step {
    int64_t t;
    In in;
    std::string expect;  // words()
    Look look;
    Link link = Link::Live;
    int64_t lastFrame = 0;
};

// Turns one row into one call on the supervision, passing the row's time as the clock, so no test
// has to wait. Only the Configured input makes several calls.
ConnectionSupervision::Actions feed(ConnectionSupervision& s, const Step& step) {
    switch (step.in) {
        case In::Auto:
            return s.connect(step.t, false);
        case In::Hand:
            // A try by hand differs from an automatic one in two ways the table shows: it starts
            // again even while a try is under way, and its failure is said again. It does not
            // reset the back-off: after waits of 1000 and 2000 ms, a failure of the try by hand
            // waits 4000.
            return s.connect(step.t, true);
        case In::Configured:
            // Without these logins a connection would count as never logged in and be reopened 30
            // s after the start. An accepted login does not undo an earlier failure: audio that
            // failed at 100 still waits after the configuration at 600 and is reopened at 1100.
            for (Link l : {Link::Live, Link::Event, Link::Audio, Link::Backup})
                EXPECT_FALSE(s.linkLogin(step.t, l, true, true).any());
            return s.configured(step.t);
        case In::ConfiguredBare:
            return s.configured(step.t);
        case In::Ended:
            // The second argument says that the entry is to stay connected, so its panes are kept
            // and a retry is planned. With false, as in the next input, the panes are released and
            // the entry goes offline.
            return s.ended(step.t, true, "the connection ended");
        case In::NotStayingEnded:
            return s.ended(step.t, false, "Connection refused");
        case In::LinkOk:
            return s.linkConnect(step.t, step.link, true, true);
        case In::LinkFailed:
            // What a failed reopen leads to depends on the connection. Live and event end the
            // whole entry and start its retry at 1000 ms. Audio and backup are tried again alone
            // with growing waits: audio failing at 6010 is reopened at 8010, and refused at 8020
            // it is reopened at 12020.
            return s.linkConnect(step.t, step.link, false, true);
        case In::Accepted:
            return s.linkLogin(step.t, step.link, true, true);
        case In::Refused:
            return s.linkLogin(step.t, step.link, false, true);
        case In::LinkEnded:
            // The first end of a logged-in connection plans a reopen 1 s later, so 5000 gives
            // 6000. Only the live one reports a loss. An end during a live reopen, before its
            // login result, counts as a failed reopen.
            return s.linkEnded(step.t, step.link, true);
        case In::Tick:
            // The row's link is not used here; Tick rows name one only to reach the last frame
            // time behind it. That time feeds the 10 s watch on the live connection: a last frame
            // at 4000 ends it at 14000. After a reopen accepted at 15100 the count starts there,
            // so the same old frame time gives 25100.
            return s.tick(step.t, true, step.lastFrame, true);
        case In::TickNoStreams:
            // The last argument says that no stream is asked for, which holds the watch still. A
            // last such tick at 20000 makes the watch run out at 30000, although no frame ever
            // came.
            return s.tick(step.t, true, step.lastFrame, false);
        case In::Stop:
            // stop() returns no actions, so a Stop row always matches an empty text and only its
            // look is really checked.
            s.stop();
            return {};
    }
    // Reached only by a value outside the enum, since each input above returns.
    return {};
}

// The steps of a case run on one supervision, so each builds on the state left by those before it;
// taking one out changes what later rows must expect.
struct Case {
    const char* name;
    std::vector<Step> steps;
};

constexpr Look kOn = Look::Connected;
constexpr Look kTrying = Look::Connecting;
// Shown while a retry of the whole entry is pending and also while a single secondary connection
// waits for its reopen.
constexpr Look kWait = Look::Waiting;
constexpr Look kOff = Look::Offline;

// A row reads: time in ms, input, expected words, expected look, then the link and last frame
// where they matter. Many cases pair a tick just before a deadline with one on it, so a limit is
// reached at its exact millisecond: nothing at 5999, the reopen at 6000. The 30 s limits count
// from the start of the try: a reopen at 6000 gives up at 36000 even though it connected at 6010,
// and a retry started at 31000 gives up at 61000.
const std::vector<Case> kCases = {
    {"a live end reopens the live connection alone, with the same panes and streams",
     {{0, In::Auto, "start", kTrying},
      {300, In::Configured, "streams", kOn},
      {5000, In::LinkEnded, "lost", kWait},
      {5999, In::Tick, "", kWait, Link::Live, 4990},
      {6000, In::Tick, "reopen:live", kTrying, Link::Live, 4990},
      {6010, In::LinkOk, "", kTrying},
      {6020, In::Accepted, "streams restored", kOn}}},
    {"an event connection's end reopens it without a word",
     {{0, In::Auto, "start", kTrying},
      {300, In::Configured, "streams", kOn},
      {5000, In::LinkEnded, "", kWait, Link::Event},
      {6000, In::Tick, "reopen:event", kTrying, Link::Event, 5990},
      {6020, In::Accepted, "", kOn, Link::Event}}},
    {"a reopen the recorder refuses reconnects the whole entry",
     {{0, In::Auto, "start", kTrying},
      {300, In::Configured, "streams", kOn},
      {5000, In::LinkEnded, "lost", kWait},
      {6000, In::Tick, "reopen:live", kTrying, Link::Live, 4990},
      {6010, In::Refused, "end keep retry:1000", kWait},
      {7010, In::Tick, "start", kTrying},
      {7300, In::Configured, "streams restored", kOn}}},
    {"a reopen that cannot connect reconnects the whole entry",
     {{0, In::Auto, "start", kTrying},
      {300, In::Configured, "streams", kOn},
      {5000, In::LinkEnded, "", kWait, Link::Event},
      {6000, In::Tick, "reopen:event", kTrying, Link::Event, 5990},
      {6010, In::LinkFailed, "end keep lost retry:1000", kWait, Link::Event}}},
    {"the audio and backup connections are only ever reopened alone",
     {{0, In::Auto, "start", kTrying},
      {300, In::Configured, "streams", kOn},
      {5000, In::LinkEnded, "", kWait, Link::Audio},
      {6000, In::Tick, "reopen:audio", kTrying, Link::Audio, 5990},
      {6010, In::LinkFailed, "", kWait, Link::Audio},
      {8009, In::Tick, "", kWait, Link::Audio, 7990},
      {8010, In::Tick, "reopen:audio", kTrying, Link::Audio, 7990},
      {8020, In::Refused, "", kWait, Link::Audio},
      {12020, In::Tick, "reopen:audio", kTrying, Link::Audio, 12000},
      {12030, In::Accepted, "", kOn, Link::Audio}}},
    {"a reopened connection that ends before its login result reconnects the whole entry",
     {{0, In::Auto, "start", kTrying},
      {300, In::Configured, "streams", kOn},
      {5000, In::LinkEnded, "lost", kWait},
      {6000, In::Tick, "reopen:live", kTrying, Link::Live, 4990},
      {6010, In::LinkOk, "", kTrying},
      {6020, In::LinkEnded, "end keep retry:1000", kWait}}},
    {"a reopen that does not log in within 30 s reconnects the whole entry",
     {{0, In::Auto, "start", kTrying},
      {300, In::Configured, "streams", kOn},
      {5000, In::LinkEnded, "lost", kWait},
      {6000, In::Tick, "reopen:live", kTrying, Link::Live, 4990},
      {6010, In::LinkOk, "", kTrying},
      {35999, In::Tick, "", kTrying, Link::Live, 4990},
      {36000, In::Tick, "end keep retry:1000", kWait, Link::Live, 4990}}},
    {"a connection the login opened that never logs in is opened again after 30 s",
     {{0, In::Auto, "start", kTrying},
      {200, In::Accepted, "", kTrying, Link::Live},
      {200, In::Accepted, "", kTrying, Link::Audio},
      {200, In::Accepted, "", kTrying, Link::Backup},
      {300, In::ConfiguredBare, "streams", kOn},
      {29999, In::Tick, "", kOn, Link::Live, 29990},
      {30000, In::Tick, "", kWait, Link::Live, 29990},
      {31000, In::Tick, "reopen:event", kTrying, Link::Live, 30990},
      {31100, In::Accepted, "", kOn, Link::Event}}},
    {"the command connection's end: back-off 1, 2, 4 s, afresh after the document",
     {{0, In::Auto, "start", kTrying},
      {300, In::Configured, "streams", kOn},
      {5000, In::Ended, "keep lost retry:1000", kWait},
      {6000, In::Tick, "start", kTrying},
      {6100, In::Ended, "keep retry:2000", kWait},
      {8099, In::Tick, "", kWait},
      {8100, In::Tick, "start", kTrying},
      {8200, In::Ended, "keep retry:4000", kWait},
      {12200, In::Tick, "start", kTrying},
      {12500, In::Configured, "streams restored", kOn},
      {20000, In::Ended, "keep lost retry:1000", kWait}}},
    {"Disconnect cancels the waiting retry",
     {{0, In::Auto, "start", kTrying},
      {300, In::Configured, "streams", kOn},
      {5000, In::Ended, "keep lost retry:1000", kWait},
      {5500, In::Stop, "", kOff},
      {60000, In::Tick, "", kOff},
      {60001, In::Ended, "", kOff}}},
    {"a recorder down at start: said once, then retried quietly until it answers",
     {{0, In::Auto, "start", kTrying},
      {10, In::Ended, "keep say retry:1000", kWait},
      {1010, In::Tick, "start", kTrying},
      {1020, In::Ended, "keep retry:2000", kWait},
      {3020, In::Tick, "start", kTrying},
      {3030, In::Ended, "keep retry:4000", kWait},
      {7030, In::Tick, "start", kTrying},
      {7300, In::Configured, "streams", kOn},
      {9000, In::Ended, "keep lost retry:1000", kWait},
      {10000, In::Tick, "start", kTrying},
      {10010, In::Ended, "keep retry:2000", kWait}}},
    {"a Connect by hand says why it failed every time",
     {{0, In::Hand, "start", kTrying},
      {10, In::Ended, "keep say retry:1000", kWait},
      {1010, In::Tick, "start", kTrying},
      {1020, In::Ended, "keep retry:2000", kWait},
      {1500, In::Hand, "start", kTrying},
      {1510, In::Ended, "keep say retry:4000", kWait}}},
    {"an entry not to stay connected says its failure and goes offline",
     {{0, In::Hand, "start", kTrying},
      {10, In::NotStayingEnded, "release say", kOff},
      {60000, In::Tick, "", kOff}}},
    {"no configuration within 30 s: the attempt has failed and is retried",
     {{0, In::Auto, "start", kTrying},
      {29999, In::Tick, "", kTrying},
      {30000, In::Tick, "end keep say retry:1000", kWait},
      {31000, In::Tick, "start", kTrying},
      {61000, In::Tick, "end keep retry:2000", kWait}}},
    {"10 s without a frame while streams are asked for ends the live connection",
     {{0, In::Auto, "start", kTrying},
      {300, In::Configured, "streams", kOn},
      {5000, In::Tick, "", kOn, Link::Live, 4000},
      {13999, In::Tick, "", kOn, Link::Live, 4000},
      {14000, In::Tick, "lost", kWait, Link::Live, 4000},
      {15000, In::Tick, "reopen:live", kTrying, Link::Live, 4000},
      {15100, In::Accepted, "streams restored", kOn},
      {25099, In::Tick, "", kOn, Link::Live, 4000},
      {25100, In::Tick, "lost", kWait, Link::Live, 4000}}},
    {"no watch while no stream is asked for; it counts from the request",
     {{0, In::Auto, "start", kTrying},
      {300, In::Configured, "streams", kOn},
      {20000, In::TickNoStreams, "", kOn},
      {29999, In::Tick, "", kOn},
      {30000, In::Tick, "lost", kWait}}},
    {"a secondary connection that failed at the login is reopened once connected",
     {{0, In::Auto, "start", kTrying},
      {100, In::LinkFailed, "", kTrying, Link::Audio},
      {600, In::Configured, "streams", kWait},
      {1100, In::Tick, "reopen:audio", kTrying, Link::Audio, 1000},
      {1200, In::Accepted, "", kOn, Link::Audio}}},
    {"Reconnect now while waiting tries at once; a try under way goes on",
     {{0, In::Auto, "start", kTrying},
      {300, In::Configured, "streams", kOn},
      {5000, In::Ended, "keep lost retry:1000", kWait},
      {5010, In::Auto, "start", kTrying},
      {5020, In::Auto, "", kTrying},
      {5030, In::Hand, "start", kTrying}}},
    {"Reconnect now while a secondary connection waits reopens it at once",
     {{0, In::Auto, "start", kTrying},
      {300, In::Configured, "streams", kOn},
      {5000, In::LinkEnded, "lost", kWait},
      {5010, In::Auto, "reopen:live", kTrying}}},
    {"what the ended connections still report while waiting changes nothing",
     {{0, In::Auto, "start", kTrying},
      {300, In::Configured, "streams", kOn},
      {5000, In::Ended, "keep lost retry:1000", kWait},
      {5001, In::LinkEnded, "", kWait},
      {5002, In::Ended, "", kWait},
      {5003, In::Configured, "", kWait}}},
};

TEST(ConnectionSupervisionTest, EachRunAnswersWithItsActionsAndShowsItsState) {
    for (const Case& c : kCases) {
        // A fresh supervision for each case, with a random source that takes nothing off the
        // delays, so that the times in the table are exact.
        ConnectionSupervision s([] { return 0.0; });
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            // The input must be fed before the look is read, because the call is what changes it.
            // Both checks are non-fatal, so one wrong step still lets the rest of the run report;
            // steps are numbered from 1 in the message.
            EXPECT_EQ(words(feed(s, step)), step.expect) << c.name << ", step " << i + 1;
            EXPECT_EQ(s.look(), step.look) << c.name << ", step " << i + 1;
        }
    }
}

TEST(ConnectionSupervisionTest, TheNextTryAndTheLossAreWhatThePanesAndTheTreeSay) {
    ConnectionSupervision s([] { return 0.0; });
    s.connect(0, false);
    s.configured(300);
    // -1 means that nothing is waiting; 0 is left to mean a try that is due.
    EXPECT_EQ(s.nextTryIn(400), -1);
    s.linkEnded(5000, Link::Live, true);
    EXPECT_TRUE(s.isDown());
    EXPECT_EQ(s.lostAt(), 5000);
    // The reopen is due at 6000, so 600 ms remain at 5400. The pane text below rounds that up to 1
    // s.
    EXPECT_EQ(s.nextTryIn(5400), 600);
    EXPECT_EQ(s.lastError(), "the live connection ended");
    EXPECT_EQ(model::ConnectionTexts::paneLines(s, 5400, "12:03:44"),
              (std::vector<std::string>{"Connection lost 12:03:44", "Reconnecting in 1 s"}));
    // The tick starts the reopen that was due, so the countdown gives way to "Connecting..." while
    // the time of the loss stays.
    s.tick(6000, true, 4990, true);
    EXPECT_EQ(model::ConnectionTexts::paneLines(s, 6000, "12:03:44"),
              (std::vector<std::string>{"Connection lost 12:03:44", "Connecting..."}));
    // The live login alone ends the loss; no new configuration is needed, as the command
    // connection stayed up.
    s.linkLogin(6020, Link::Live, true, true);
    EXPECT_FALSE(s.isDown());
    EXPECT_EQ(s.restoredAt(), 6020);

    s.ended(9000, true, "the connection ended");
    EXPECT_EQ(model::ConnectionTexts::paneLines(s, 9000, "12:03:48"),
              (std::vector<std::string>{"Connection lost 12:03:48", "Reconnecting in 1 s"}));
    s.tick(10000, true, 0, true);
    s.ended(10010, true, "Connection refused");
    // The failure at 10010 plans the next try for 12010. At 10510 there are 1500 ms left, shown as
    // 2 s, and the loss keeps its first time through the failed try.
    EXPECT_EQ(model::ConnectionTexts::paneLines(s, 10510, "12:03:48"),
              (std::vector<std::string>{"Connection lost 12:03:48", "Reconnecting in 2 s"}));
    // Only the try that failed at 10010 counts. The end at 9000 broke a working connection and was
    // no failed attempt.
    EXPECT_EQ(s.failedAttempts(), 1);

    ConnectionSupervision never([] { return 0.0; });
    never.connect(0, false);
    // An entry that has never been connected has no loss to date, so the first line differs and
    // the empty clock text does not appear.
    EXPECT_EQ(model::ConnectionTexts::paneLines(never, 10, ""),
              (std::vector<std::string>{"Not connected", "Connecting..."}));
    never.stop();
    EXPECT_TRUE(model::ConnectionTexts::paneLines(never, 20, "").empty()) << "offline: no notice";
}

// "[Gate] Invalid Password" on every retry: said once, and the attempt's end
// adds no second box; a Connect by hand says it again.
TEST(ConnectionSupervisionTest, ARefusalIsTheAttemptsFailureAndIsSaidOnce) {
    ConnectionSupervision s([] { return 0.0; });
    s.connect(0, false);
    // True means that the caller should show the text. It also marks this attempt's failure as
    // said, which is why the end below carries no "say".
    EXPECT_TRUE(s.sayReport(10, "[Gate] Invalid Password"));
    EXPECT_EQ(words(s.ended(20, true, "the connection ended")), "keep retry:1000");
    // The refusal stays as the reason; the plain end that follows it does not replace it.
    EXPECT_EQ(s.lastError(), "[Gate] Invalid Password");
    s.tick(1020, true, 0, false);
    // The retry due at 1020 is still part of the same quiet series, so the repeated text is held
    // back while the back-off goes on doubling.
    EXPECT_FALSE(s.sayReport(1030, "[Gate] Invalid Password"));
    EXPECT_EQ(words(s.ended(1040, true, "the connection ended")), "keep retry:2000");
    s.connect(1500, true);
    EXPECT_TRUE(s.sayReport(1510, "[Gate] Invalid Password"));
    // Reports while connected are not about connecting: always said.
    s.connect(4000, false);
    // The try begun by hand at 1500 is still under way, so the automatic connect changes nothing,
    // and this configuration is what makes the entry connected.
    s.configured(4100);
    EXPECT_TRUE(s.sayReport(4200, "[Gate] Max connection exceed - Gate"));
}

TEST(ConnectionSupervisionTest, TheTreeWordsForEachLook) {
    EXPECT_STREQ(model::ConnectionTexts::lookWords(Look::Connected), "connected");
    EXPECT_STREQ(model::ConnectionTexts::lookWords(Look::Connecting), "connecting");
    EXPECT_STREQ(model::ConnectionTexts::lookWords(Look::Waiting), "waiting to retry");
    EXPECT_STREQ(model::ConnectionTexts::lookWords(Look::Offline), "offline");
    EXPECT_EQ(model::ConnectionTexts::retryText(1), "Reconnecting in 1 s");
    // Part seconds round up, so 29001 ms reads as 30 s, and the smallest number shown is 1, even
    // for a try that is already due.
    EXPECT_EQ(model::ConnectionTexts::retryText(29001), "Reconnecting in 30 s");
    EXPECT_EQ(model::ConnectionTexts::retryText(0), "Reconnecting in 1 s");
}

}  // namespace

// Soak: ServerSessions against recorder simulators that misbehave on purpose,
// for a long time (10 minutes unless told), meant to run in the
// AddressSanitizer build (scripts/soak). Each simulator has one kind of
// trouble:
//   restart   the whole recorder restarts every 5 s and stays away 1 s
//   cut       the live and event connections are cut in the middle of a message
//   garbage   noise between whole messages on the command, live and event
//             connections
//   flood     a flood of event notices after each login (a restart every 20 s
//             brings the next one)
//   hang      the recorder stops reading (and answering) on the command
//             connection soon after the login
//   broken    an oversized live frame, half an event header and then
//             silence, an unknown type on the audio connection
//   slow      a command connection that trickles, live frames that stop for
//             12 s now and then
// Every recorder streams channel 1 (352x240, 15 frames a second, with sound
// on the audio connection) and sends camera and log events. A session whose
// command connection or any other connection ends is disconnected and
// connected again after the window's back-off (1, 2, 4, ... s); a session is
// "up" when all five connections are logged in.
//
// Figures ("figure NAME VALUE UNIT"):
//   soak_seconds, soak_recorders
//   soak_<kind>_downs         times the session went down
//   soak_<kind>_recoveries    times all five connections came back
//   soak_<kind>_longest_outage_s  longest time from down to up again
//   soak_frames, soak_notices, soak_audio_blocks   what arrived
//   soak_final_recovery_s     after the run, time until every session was up
//                             once more (every connection recovers)
//   soak_rss_first_mib, soak_rss_last_mib, soak_rss_change_pct
//   soak_threads_first, soak_threads_last, soak_threads_change_pct
//                             medians of the samples (one a second) of the
//                             run's second half-minute of its first minute
//                             (30 to 60 s of 600) and of its last 30 s;
//                             shorter runs scale both windows
//   soak_simulators_clean     simulators that ran to the end and exited 0
// It ends with "soak: PASS", or "soak: FAIL ..." lines and exit code 1, when a
// session never recovered, memory or threads grew by more than 10 % or a
// simulator crashed.
//
// Options: --seconds S (600), --sim PATH (veyra-dvrsim of this build tree).
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "protocol/ServerSession.h"
#include "model/ReconnectBackoff.h"
#include "support/BenchRounds.h"
#include "support/SimulatorProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

struct Trouble {
    const char* kind;
    const char* faults;  // scenario text added to the common part
};

// What every simulator serves: channel 1 with sound, events now and then.
const char* const kCommon =
    "[GENERAL]\naudioConnection = 1\n"
    "[CHANNEL+1]\nresolution = 2\nframeRate = 1\naudio = 1\n"
    "[EVENT+1]\nkind = camera\nevery = 1\ntimes = 0\n"
    "[EVENT+2]\nkind = log\nat = 0.5\nevery = 2.5\ntimes = 0\n";

const Trouble kTroubles[] = {
    {"restart", "[FAULTS]\nrestartEvery = 5\nrestartSeconds = 1\n"},
    {"cut", "[FAULTS]\nlive.cutAfter = 120\nevent.cutAfter = 15\n"},
    {"garbage",
     "[FAULTS]\ncommand.garbageAfter = 3\ncommand.garbageBytes = 200\nlive.garbageAfter = 90\n"
     "event.garbageAfter = 10\n"},
    {"flood",
     "[FLOOD]\nat = 2\ncount = 200000\nseconds = 5\n[FAULTS]\nrestartEvery = 20\n"
     "restartSeconds = 1\n"},
    {"hang", "[FAULTS]\ncommand.stopReadingAfter = 4\ncommand.stopReadingSeconds = 40\n"},
    {"broken",
     "[FAULTS]\nlive.oversizeAfter = 150\nevent.halfHeaderAfter = 8\naudio.unknownTypeAfter = "
     "60\n"},
    {"slow",
     "[FAULTS]\ncommand.slowBytesPerSecond = 20000\nlive.silenceAfter = 60\n"
     "live.silenceSeconds = 12\n"},
};

// What a session's connections report; hooks run on the connection threads.
class Watch : public ServerSession::Listener {
  public:
    std::atomic<bool> ended{false};  // a connection of the session ended
    std::atomic<long long> frames{0}, notices{0}, audioBlocks{0}, reports{0};
    ServerSession* session = nullptr;

  protected:
    void onConnectFailed() override { ended = true; }
    void onDisconnected() override { ended = true; }
    void onLoginResult(const protocol::LoginResult& r) override {
        if (!r.accepted) ended = true;
    }
    void onSecondaryConnect(ServerSession::Link, bool connected) override {
        if (!connected) ended = true;
    }
    void onSecondaryEnded(ServerSession::Link) override { ended = true; }
    void onConfiguration() override {
        if (SocketClient* c = session->command()) c->sendLiveStart(1);
    }
    void onLiveFrame(ServerSession::Link, const CDataHdr&, uint8_t*, size_t) override { ++frames; }
    void onEventNotice(ServerSession::Link, const protocol::EventNotice&) override { ++notices; }
    void onAudioData(const AudioSocketClient::AudioHeader&, const uint8_t*, size_t) override {
        ++audioBlocks;
    }
    void onReport(const std::string&) override { ++reports; }
};

// One recorder, its session and its bookkeeping; all but the hooks on the
// main thread.
struct Slot {
    const Trouble* trouble = nullptr;
    bench::SimulatorProcess sim;
    Watch watch;
    std::unique_ptr<ServerSession> session;
    model::ReconnectBackoff backoff;
    bool attempting = false;  // connectServer called, not yet given up
    bool up = false;          // all five connections logged in
    Clock::time_point due{};  // next attempt
    Clock::time_point downSince{};
    int downs = 0;
    int recoveries = 0;
    double longestOutage = 0;

    bool allLoggedIn() const {
        return session->isLoggedIn() && session->isLoggedIn(ServerSession::Link::Live) &&
               session->isLoggedIn(ServerSession::Link::Event) &&
               session->isLoggedIn(ServerSession::Link::Audio) &&
               session->isLoggedIn(ServerSession::Link::Backup);
    }

    // One look; true when the session is up.
    bool step() {
        const auto now = Clock::now();
        if (attempting && watch.ended.load()) {
            session->disconnectAll();
            attempting = false;
            if (up) {
                ++downs;
                downSince = now;
            }
            up = false;
            due = now + std::chrono::milliseconds(backoff.nextDelayMs());
        }
        if (!attempting && now >= due) {
            watch.ended = false;
            ServerSession::Settings s;
            s.name = trouble->kind;
            s.host = "127.0.0.1";
            s.port = sim.port();
            s.userName = "Admin";
            s.password = "00000000";
            attempting = session->connectServer(s);
            if (!attempting) due = now + std::chrono::milliseconds(backoff.nextDelayMs());
        }
        if (attempting && !up && allLoggedIn()) {
            up = true;
            ++recoveries;
            longestOutage =
                std::max(longestOutage, std::chrono::duration<double>(now - downSince).count());
            backoff.reset();
        }
        return up;
    }
};

double medianOf(std::vector<double> v) {
    return bench::median(std::move(v));
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 600;
    std::string sim = bench::simulatorBesides();
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--sim") && i + 1 < argc)
            sim = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--seconds S] [--sim PATH]\n", argv[0]);
            return 2;
        }
    }
    if (seconds < 20) seconds = 20;
    setvbuf(stdout, nullptr, _IOLBF, 0);

    char folderTemplate[] = "/tmp/veyra-soak-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (!folder) {
        std::perror("mkdtemp");
        return 1;
    }

    std::vector<std::unique_ptr<Slot>> slots;
    for (const Trouble& t : kTroubles) {
        auto slot = std::make_unique<Slot>();
        slot->trouble = &t;
        std::string error;
        if (!slot->sim.start(sim, folder, std::string(kCommon) + t.faults, {}, &error)) {
            std::fprintf(stderr, "soak: %s: %s\n", t.kind, error.c_str());
            return 1;
        }
        slot->session = std::make_unique<ServerSession>(slot->watch);
        slot->watch.session = slot->session.get();
        slot->downSince = Clock::now();
        slots.push_back(std::move(slot));
    }

    // Samples of resident memory and threads, one a second.
    const double window = seconds / 20;  // 30 s of 600
    std::vector<double> rssFirst, rssLast, threadsFirst, threadsLast;
    const auto start = Clock::now();
    auto nextSample = start + std::chrono::seconds(1);
    auto nextLine = start + std::chrono::seconds(60);
    while (since(start) < seconds) {
        for (auto& s : slots)
            s->step();
        if (Clock::now() >= nextSample) {
            nextSample += std::chrono::seconds(1);
            const double t = since(start);
            const double rss = double(bench::residentKiB()) / 1024.0;
            const double threads = bench::threadCount();
            if (t >= window && t < 2 * window) {
                rssFirst.push_back(rss);
                threadsFirst.push_back(threads);
            }
            if (t >= seconds - window) {
                rssLast.push_back(rss);
                threadsLast.push_back(threads);
            }
        }
        if (Clock::now() >= nextLine) {
            nextLine += std::chrono::seconds(60);
            std::printf("soak: %.0f s, %.1f MiB, %d threads\n", since(start),
                        double(bench::residentKiB()) / 1024.0, bench::threadCount());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // Every session must come up once more after the run (the hang takes a
    // keep-alive time limit of 10 s twice, and the back-off up to 30 s).
    const auto end = Clock::now();
    std::vector<bool> recovered(slots.size(), false);
    std::vector<int> recoveriesAtEnd;
    for (auto& s : slots)
        recoveriesAtEnd.push_back(s->recoveries);
    double finalRecovery = -1;
    while (since(end) < 120) {
        bool all = true;
        for (size_t i = 0; i < slots.size(); ++i) {
            slots[i]->step();
            // Up now, or came up again since the end.
            if (slots[i]->up || slots[i]->recoveries > recoveriesAtEnd[i]) recovered[i] = true;
            all = all && recovered[i];
        }
        if (all) {
            finalRecovery = since(end);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    long long frames = 0, notices = 0, audio = 0;
    std::vector<std::string> failures;
    bench::printFigure("soak_seconds", seconds, "s", 0);
    bench::printFigure("soak_recorders", double(slots.size()), "recorders", 0);
    for (size_t i = 0; i < slots.size(); ++i) {
        Slot& s = *slots[i];
        const std::string k = std::string("soak_") + s.trouble->kind;
        bench::printFigure(k + "_downs", s.downs, "times", 0);
        bench::printFigure(k + "_recoveries", s.recoveries, "times", 0);
        bench::printFigure(k + "_longest_outage_s", s.longestOutage, "s", 1);
        frames += s.watch.frames;
        notices += s.watch.notices;
        audio += s.watch.audioBlocks;
        if (!recovered[i]) failures.push_back(std::string(s.trouble->kind) + " did not recover");
        if (s.recoveries < 2 && std::strcmp(s.trouble->kind, "slow") != 0)
            failures.push_back(std::string(s.trouble->kind) + " recovered fewer than twice");
    }
    bench::printFigure("soak_frames", double(frames), "frames", 0);
    bench::printFigure("soak_notices", double(notices), "notices", 0);
    bench::printFigure("soak_audio_blocks", double(audio), "blocks", 0);
    bench::printFigure("soak_final_recovery_s", finalRecovery, "s", 1);

    const double rss1 = medianOf(rssFirst), rss2 = medianOf(rssLast);
    const double th1 = medianOf(threadsFirst), th2 = medianOf(threadsLast);
    const double rssChange = rss1 > 0 ? 100.0 * (rss2 - rss1) / rss1 : 0;
    const double thChange = th1 > 0 ? 100.0 * (th2 - th1) / th1 : 0;
    bench::printFigure("soak_rss_first_mib", rss1, "MiB", 1);
    bench::printFigure("soak_rss_last_mib", rss2, "MiB", 1);
    bench::printFigure("soak_rss_change_pct", rssChange, "%", 1);
    bench::printFigure("soak_threads_first", th1, "threads", 1);
    bench::printFigure("soak_threads_last", th2, "threads", 1);
    bench::printFigure("soak_threads_change_pct", thChange, "%", 1);
    if (std::fabs(rssChange) > 10) failures.push_back("resident memory changed by more than 10 %");
    if (std::fabs(thChange) > 10) failures.push_back("thread count changed by more than 10 %");

    for (auto& s : slots)
        s->session->disconnectAll();
    int clean = 0;
    for (auto& s : slots) {
        const bool ran = s->sim.running();
        const int code = s->sim.stop();
        if (ran && code == 0)
            ++clean;
        else
            failures.push_back(std::string("simulator ") + s->trouble->kind +
                               (ran ? " exited with " + std::to_string(code) : " ended early"));
    }
    bench::printFigure("soak_simulators_clean", clean, "simulators", 0);
    slots.clear();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);

    if (failures.empty()) {
        std::printf("soak: PASS\n");
        return 0;
    }
    for (const auto& f : failures)
        std::printf("soak: FAIL %s\n", f.c_str());
    return 1;
}

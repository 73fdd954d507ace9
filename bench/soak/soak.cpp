// Soak: the program's own connection management (the main window's
// controller and supervisor, on the offscreen platform) against recorder
// simulators that misbehave on purpose, for a long time (10 minutes unless
// told), meant to run in the AddressSanitizer build (scripts/soak).
//
// The recorders (SoakRecorders.cpp): one per fault mode of the simulator on
// each connection kind (command, live, audio, event, backup; close, silence,
// half header, oversize, unknown type, trickle, cut, garbage, stop reading),
// each fault striking every connection anew a few seconds after it opened;
// one that restarts every 30 s; a mute one and one that answers a byte a
// second (they never connect: each try must end within the 30 s limit); one
// that comes up only 90 s after the start; two healthy ones, which must
// receive nothing while the others are in trouble; and a 16-channel one that
// plays its archive back to a search view while it is held to 5 % of a core
// (SIGSTOP/SIGCONT, 5 ms of every 100), into which an alarm output is
// switched every 5 s. Every entry is Auto Connect; camera 1 of each is in
// its own pane of an 8 x 8 wall loaded by the default layout at start.
// Nothing here reconnects anything: what comes back, the program brought back.
//
// Figures ("figure NAME VALUE UNIT"):
//   soak_<kind>_<mode>_connection_back, _connection_back_p50_s, _max_s
//       per fault recorder: times the faulty connection came back (logged in
//       again), and how long it was down
//   soak_<kind>_<mode>_outages, _frames_again_p50_s, _frames_again_max_s
//       times its pane went more than 1 s without a new picture, and how
//       long from the last picture before to the first after
//   soak_<kind>_frames_again_p50_s / _max_s, soak_frames_again_p50_s / _max_s
//       the same over a connection kind, and over every fault recorder
//   soak_lost_rows, soak_restored_rows   "Connection lost/restored" events
//   soak_outages_never_recovered     panes without a new picture within 90 s
//                                    after the run (goal 0)
//   soak_healthy_requests_during_trouble  requests the healthy recorders
//                                    received after the first 30 s (goal 0)
//   soak_mute_attempts, soak_mute_longest_attempt_s (and byte_a_second)
//   soak_down_at_start_first_picture_s  from its start to its first picture
//   soak_alarm_wait_p50_ms, _max_ms, soak_alarm_samples  the alarm output's
//       request to its answer during the slow playback (goal under 1 s)
//   soak_playback_data_outstanding_max  search data requests with the
//       recorder at once (at most 2)
//   soak_heap_in_use_first_mib, _last_mib, _change_pct   what the allocator
//       counts as allocated in the same windows (the C library's count, or
//       the address sanitizer's in its build; a growing resident size over a
//       flat count is the allocator's keeping, not the program's)
//   soak_rss_first_mib, _last_mib, _change_pct; soak_threads_first, _last,
//       _change_pct   medians of one sample a second over 120-150 s and the
//       last 30 s (shorter runs scale both windows)
//   soak_simulators_clean
// It ends with "soak: PASS", or "soak: FAIL ..." lines and exit code 1: a
// pane that shows no new picture after the run, a healthy recorder that
// received a request or lost its connection, a mute or slow recorder not
// tried again or tried for more than 30 s, a failure said more than once,
// no alarm measured, allocated memory (and, outside the sanitizer's build,
// resident memory) or threads grown by more than 10 %, a simulator that did
// not end cleanly.
//
// Options: --seconds S (600), --sim PATH (veyra-dvrsim of this build tree),
// --verbose (the libraries' diagnostic lines on standard output).
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QDate>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SoakRecorders.h"
#include "display/CPane.h"
#include "display/CPaneMgr.h"
#include "display/CVeyraPane.h"
#include "foundation/PasswordCipher.h"
#include "foundation/ProcessMemory.h"
#include "foundation/ProcessSignals.h"
#include "model/ServerEntry.h"
#include "playback/CSearchCtrl.h"
#include "shell/AppSettings.h"
#include "shell/CMainFrame.h"
#include "shell/ConnectionController.h"
#include "shell/ConnectionSupervisor.h"
#include "shell/SearchViewPlayback.h"
#include "shell/ServerCommands.h"
#include "support/BenchRounds.h"
#include "support/SimulatorProcess.h"
#include "ui/Prompt.h"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's count of what is allocated (its runtime exports it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using Clock = std::chrono::steady_clock;
using soak::Recorder;
using soak::Role;

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

constexpr double kGapSeconds = 1.0;  // a pane this long without a new picture is an outage

// Boxes go to standard error, counted by their text.
class CountingPrompt : public Prompt {
  public:
    std::map<std::string, int> shown;
    void inform(QWidget*, const QString& t) override { note(t); }
    void warn(QWidget*, const QString& t) override { note(t); }
    Answer ask(QWidget*, const QString&) override { return Answer::kYes; }

  private:
    void note(const QString& t) {
        std::fprintf(stderr, "[box] %s\n", qPrintable(QString(t).replace(QLatin1Char('\n'), QStringLiteral(" | "))));
        ++shown[t.toStdString()];
    }
};

// What one recorder's pane and entry did.
struct Watch {
    uint64_t lastKey = 0;
    Clock::time_point lastPicture{};
    bool anyPicture = false;
    std::vector<double> gaps;
    int lost = 0, restored = 0;
    bool connecting = false;
    Clock::time_point tryStart{};
    int attempts = 0;
    double longestAttempt = 0;
    // The connection the fault is on, as the session sees it (polled).
    bool linkUp = false;
    Clock::time_point linkDownSince{};
    std::vector<double> linkGaps;  // from its end to its login again
};

ServerSession::Link linkOf(const std::string& kind) {
    if (kind == "live") return ServerSession::Link::Live;
    if (kind == "audio") return ServerSession::Link::Audio;
    if (kind == "event") return ServerSession::Link::Event;
    if (kind == "backup") return ServerSession::Link::Backup;
    return ServerSession::Link::Command;
}

// What the program holds allocated, by its allocator's own count: the C
// library's, or the address sanitizer's in its build. When it stays while
// resident memory grows, the growth is the allocator's keeping (under the
// sanitizer also its records of every thread that ever ran), not the program's.
double allocatedMiB() {
#if defined(__SANITIZE_ADDRESS__)
    return double(__sanitizer_get_current_allocated_bytes()) / (1024.0 * 1024.0);
#else
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
#endif
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[size_t(std::min<double>(double(v.size() - 1), std::floor(p * double(v.size() - 1) + 0.5)))];
}

bool writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

// Holds a process to a share of a core: running `onMs` of every 100 ms.
class DutyCycle {
  public:
    void start(pid_t pid, int onMs) {
        pid_ = pid;
        thread_ = std::thread([this, onMs] {
            while (!stop_) {
                kill(pid_, SIGCONT);
                std::this_thread::sleep_for(std::chrono::milliseconds(onMs));
                if (stop_) break;
                kill(pid_, SIGSTOP);
                std::this_thread::sleep_for(std::chrono::milliseconds(100 - onMs));
            }
            kill(pid_, SIGCONT);
        });
    }
    ~DutyCycle() { end(); }
    void end() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

  private:
    pid_t pid_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
    // As the program's own main starts.
    Zu::initProcessSignals();
    Zu::initProcessMemory();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("PULSE_SERVER", "unix:/nonexistent-veyra-soak", 0);
    double seconds = 600;
    bool verbose = false;
    std::string sim = bench::simulatorBesides();
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--sim") && i + 1 < argc)
            sim = argv[++i];
        else if (!std::strcmp(argv[i], "--verbose"))
            verbose = true;
        else {
            std::fprintf(stderr, "usage: %s [--seconds S] [--sim PATH] [--verbose]\n", argv[0]);
            return 2;
        }
    }
    if (seconds < 120) seconds = 120;
    setvbuf(stdout, nullptr, _IOLBF, 0);
    // The libraries' diagnostic lines (every connection that ends says so)
    // go nowhere during the run unless asked for; the figures come after.
    const int figures = dup(STDOUT_FILENO);
    if (!verbose) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            ::close(null);
        }
    }

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veyra"));
    QCoreApplication::setApplicationName(QStringLiteral("VeyraSoak"));
    QTemporaryDir temp;
    const std::string folder = temp.path().toStdString();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, temp.path() + "/settings");
    CountingPrompt prompt;
    Prompt::install(&prompt);

    // ---- the recorders
    const std::vector<Recorder> recorders = soak::recorders();
    std::vector<std::unique_ptr<bench::SimulatorProcess>> sims(recorders.size());
    std::vector<Clock::time_point> simStarted(recorders.size());
    std::vector<int> ports(recorders.size(), 0);
    auto startSim = [&](size_t i, int port) {
        const Recorder& r = recorders[i];
        std::vector<std::string> args = {"--model", std::to_string(r.model), "--name", r.name};
        if (port) args.insert(args.end(), {"--port", std::to_string(port)});
        if (r.role == Role::kHealthy) args.insert(args.end(), {"--journal", folder + "/" + r.name + ".jsonl"});
        auto s = std::make_unique<bench::SimulatorProcess>();
        std::string error;
        if (!s->start(sim, folder, r.scenario, args, &error)) {
            std::fprintf(stderr, "soak: %s: %s\n", r.name.c_str(), error.c_str());
            return false;
        }
        ports[i] = s->port();
        simStarted[i] = Clock::now();
        sims[i] = std::move(s);
        return true;
    };
    for (size_t i = 0; i < recorders.size(); ++i) {
        if (!startSim(i, 0)) return 1;
        // Down at start: its port is known, the recorder goes away until later.
        if (recorders[i].role == Role::kDownAtStart) {
            sims[i]->stop();
            sims[i].reset();
        }
    }

    // ---- the server list and the wall
    const std::string data = folder + "/data";
    std::filesystem::create_directories(data);
    std::string hex;
    Zu::PasswordCipher::encode("00000000", &hex);
    std::string list, wall = "[wall]\nlayout = 8\n";
    std::vector<int> paneOf(recorders.size(), -1);
    int panes = 0;
    for (size_t i = 0; i < recorders.size(); ++i) {
        const Recorder& r = recorders[i];
        list += "[" + r.name + "]\nip = 127.0.0.1\nport = " + std::to_string(ports[i]) +
                "\nusername = Admin\npassword = " + hex + "\nauto_connect = Yes\n";
        if (!r.pictures) continue;
        paneOf[i] = panes;
        wall += "pane" + std::to_string(panes++) + " = " + r.name + " 0\n";
    }
    wall += "paneCount = " + std::to_string(panes) + "\n";
    writeText(data + "/serverList.ini", list);
    writeText(data + "/wall.txt", wall);
    writeText(data + "/options.ini", "[Pane]\nDefaultPaneLayoutFile-0 = " + data + "/wall.txt\n");

    AppSettings settings;
    auto frame = std::make_unique<CMainFrame>(settings, data);
    frame->setAskOnExit(false);
    frame->resize(1920, 1080);
    frame->show();
    ConnectionController& controller = frame->controller();
    ConnectionSupervisor& supervisor = controller.supervisor();

    std::vector<int> ids(recorders.size());
    std::map<int, size_t> byId;
    for (size_t i = 0; i < recorders.size(); ++i) {
        ids[i] = controller.entryByName(recorders[i].name)->id();
        byId[ids[i]] = i;
    }
    std::vector<Watch> watch(recorders.size());
    std::map<int, size_t> recorderOfPane;
    for (size_t i = 0; i < recorders.size(); ++i)
        if (paneOf[i] >= 0) recorderOfPane[paneOf[i]] = i;

    // Pictures as the live view's panes present them (delivering threads).
    std::mutex watchLock;  // guards the picture fields of `watch`
    const int wallSlot = frame->viewTable().view(0)->slot();
    std::atomic<int> playSlot{-1};
    std::atomic<long long> playFrames{0};
    CVeyraPane::setFrameObserver([&](int slot, int pane, const CDataHdr& header, media::FrameOutcome outcome) {
        if (outcome != media::FrameOutcome::kPresented) return;
        if (slot == playSlot.load()) ++playFrames;
        if (slot != wallSlot) return;
        auto it = recorderOfPane.find(pane);
        if (it == recorderOfPane.end()) return;
        std::lock_guard<std::mutex> guard(watchLock);
        Watch& w = watch[it->second];
        const uint64_t key = uint64_t(header.timeSeconds()) * 1000000 + header.timeMicroseconds();
        if (w.anyPicture && key == w.lastKey) return;
        const auto now = Clock::now();
        if (w.anyPicture) {
            const double gap = std::chrono::duration<double>(now - w.lastPicture).count();
            if (gap > kGapSeconds) w.gaps.push_back(gap);
        }
        w.anyPicture = true;
        w.lastKey = key;
        w.lastPicture = now;
    });
    QObject::connect(&supervisor, &ConnectionSupervisor::connectionLost, [&](int id) {
        if (byId.count(id)) ++watch[byId[id]].lost;
    });
    QObject::connect(&supervisor, &ConnectionSupervisor::connectionRestored, [&](int id) {
        if (byId.count(id)) ++watch[byId[id]].restored;
    });
    QObject::connect(&controller, &ConnectionController::entryStateChanged, [&](int id) {
        if (!byId.count(id)) return;
        Watch& w = watch[byId[id]];
        const bool connecting = supervisor.look(id) == ConnectionSupervisor::Look::Connecting &&
                                !supervisor.supervision(id)->hasConnected();
        if (connecting && !w.connecting) {
            w.tryStart = Clock::now();
            ++w.attempts;
        } else if (!connecting && w.connecting) {
            w.longestAttempt = std::max(w.longestAttempt, since(w.tryStart));
        }
        w.connecting = connecting;
    });

    // The alarm output's answers.
    std::vector<double> alarmWaits;
    bool alarmPending = false;
    Clock::time_point alarmSent{};
    QObject::connect(&controller, &ConnectionController::alarmOutSetResult, [&](int, int, bool) {
        if (!alarmPending) return;
        alarmPending = false;
        alarmWaits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - alarmSent).count());
        std::fprintf(stderr, "soak: alarm answered after %.0f ms\n", alarmWaits.back());
    });

    // The start-up's automatic connection, which loads the wall's layout.
    const auto start = Clock::now();
    controller.connectAll(true);

    // The automatic connection paces the entries a second apart: the first
    // window begins once all of them are under way.
    const double window = seconds / 20;      // 30 s of 600
    const double firstFrom = seconds / 5;    // 120 s of 600
    std::vector<double> rssFirst, rssLast, threadsFirst, threadsLast, heapFirst, heapLast;
    auto heapMiB = [] { return allocatedMiB(); };
    auto nextSample = start + std::chrono::seconds(1);
    auto nextLine = start + std::chrono::seconds(60);
    auto nextAlarm = start;
    bool alarmOn = false;
    int outstandingMax = 0;
    double downAtStartPicture = -1;
    size_t downIndex = 0, playIndex = 0;
    for (size_t i = 0; i < recorders.size(); ++i) {
        if (recorders[i].role == Role::kDownAtStart) downIndex = i;
        if (recorders[i].role == Role::kPlayback) playIndex = i;
    }
    DutyCycle duty;
    bool playing = false, measuringAlarm = false;
    const int playId = ids[playIndex];
    // Polls each fault recorder's faulty connection: down since when, up again when.
    auto pollLinks = [&] {
        const auto now = Clock::now();
        for (size_t i = 0; i < recorders.size(); ++i) {
            if (recorders[i].role != Role::kFault) continue;
            model::ServerEntry* e = controller.entry(ids[i]);
            if (!e) continue;
            const bool up = e->session().isLoggedIn(linkOf(recorders[i].kind));
            Watch& w = watch[i];
            if (w.linkUp && !up) w.linkDownSince = now;
            if (!w.linkUp && up && w.linkDownSince != Clock::time_point{})
                w.linkGaps.push_back(std::chrono::duration<double>(now - w.linkDownSince).count());
            w.linkUp = up;
        }
    };
    while (since(start) < seconds) {
        app.processEvents(QEventLoop::AllEvents, 20);
        pollLinks();
        const double t = since(start);
        if (!sims[downIndex] && t >= 90) {
            if (!startSim(downIndex, ports[downIndex])) return 1;
        }
        if (sims[downIndex] && downAtStartPicture < 0) {
            std::lock_guard<std::mutex> guard(watchLock);
            if (watch[downIndex].anyPicture)
                downAtStartPicture =
                    std::chrono::duration<double>(watch[downIndex].lastPicture - simStarted[downIndex]).count();
        }
        model::ServerEntry* player = controller.entry(playId);
        if (!playing && t >= 20 && player && player->isLoggedIn() && player->session().command() &&
            !player->session().command()->isInitialising()) {
            // Search, and play the archive of four days ago from 01:00.
            frame->serverCommands().onSearch(playId);
            for (CVeyraPane* v : frame->viewTable().views()) {
                auto* p = v->isSearchView() ? dynamic_cast<SearchViewPlayback*>(v->searchPlayback()) : nullptr;
                if (!p || v->searchEntryId() != playId) continue;
                const QDate day = QDate::currentDate().addDays(-4);
                Zu::DateTime begin, end, at;
                begin.setCalendar(day.year(), day.month(), day.day(), 0, 0, 0, 0, false);
                end.setCalendar(day.year(), day.month(), day.day(), 23, 59, 59, 0, false);
                at.setCalendar(day.year(), day.month(), day.day(), 1, 0, 0, 0, false);
                p->control().startSearchAt(begin, end, int64_t(at.seconds()) * 1000, false);
                playSlot = v->slot();
                playing = true;
            }
            std::fprintf(stderr, "soak: %.0f s: playback %s\n", t, playing ? "started" : "did not start");
        }
        // The recorder is held to 5 % of a core once its pictures play (it
        // codes them first), and the alarm output measured from 5 s later.
        if (playing && !measuringAlarm && playFrames.load() > 0) {
            std::fprintf(stderr, "soak: %.0f s: the first played picture; the recorder held to 5 %%\n", t);
            duty.start(sims[playIndex]->pid(), 5);
            measuringAlarm = true;
            nextAlarm = Clock::now() + std::chrono::seconds(5);
        }
        if (measuringAlarm && player && player->session().command()) {
            SocketClient* command = player->session().command();
            outstandingMax = std::max(outstandingMax, command->searchDataOutstanding());
            if (alarmPending && std::chrono::duration<double>(Clock::now() - alarmSent).count() > 30) {
                alarmPending = false;
                alarmWaits.push_back(30000);  // never answered
            }
            if (!alarmPending && Clock::now() >= nextAlarm) {
                alarmOn = !alarmOn;
                alarmSent = Clock::now();
                alarmPending = command->sendAlarmOutSet(0, alarmOn);
                std::fprintf(stderr, "soak: %.0f s: alarm output %s %s\n", t, alarmOn ? "on" : "off",
                             alarmPending ? "sent" : "not sent");
                nextAlarm = alarmSent + std::chrono::seconds(5);
            }
        }
        if (Clock::now() >= nextSample) {
            nextSample += std::chrono::seconds(1);
            const double rss = double(bench::residentKiB()) / 1024.0;
            const double threads = bench::threadCount();
            if (t >= firstFrom && t < firstFrom + window) {
                rssFirst.push_back(rss);
                threadsFirst.push_back(threads);
                heapFirst.push_back(heapMiB());
            }
            if (t >= seconds - window) {
                rssLast.push_back(rss);
                threadsLast.push_back(threads);
                heapLast.push_back(heapMiB());
            }
        }
        if (Clock::now() >= nextLine) {
            nextLine += std::chrono::seconds(60);
            int lost = 0;
            for (const Watch& w : watch) lost += w.lost;
            std::fprintf(stderr, "soak: %.0f s, %.1f MiB (%.1f MiB allocated), %d threads, %d losses so far\n",
                         t, double(bench::residentKiB()) / 1024.0, heapMiB(), bench::threadCount(), lost);
        }
    }
    duty.end();

    // Every pane must show a new picture once more after the run (a fault
    // keeps striking each new connection: the program keeps bringing it back).
    const auto end = Clock::now();
    std::vector<bool> recovered(recorders.size(), true);
    for (size_t i = 0; i < recorders.size(); ++i) recovered[i] = !recorders[i].expectPictures;
    while (since(end) < 90) {
        app.processEvents(QEventLoop::AllEvents, 20);
        bool all = true;
        std::lock_guard<std::mutex> guard(watchLock);
        for (size_t i = 0; i < recorders.size(); ++i) {
            if (!recovered[i]) recovered[i] = watch[i].anyPicture && watch[i].lastPicture > end;
            all = all && recovered[i];
        }
        if (all) break;
    }

    // ---- figures
    std::fflush(stdout);
    dup2(figures, STDOUT_FILENO);
    std::vector<std::string> failures;
    bench::printFigure("soak_seconds", seconds, "s", 0);
    bench::printFigure("soak_recorders", double(recorders.size()), "recorders", 0);
    std::map<std::string, std::vector<double>> byKind;
    std::vector<double> allGaps;
    int lostRows = 0, restoredRows = 0, unrecovered = 0;
    for (size_t i = 0; i < recorders.size(); ++i) {
        const Recorder& r = recorders[i];
        const Watch& w = watch[i];
        lostRows += w.lost;
        restoredRows += w.restored;
        if (!recovered[i]) {
            ++unrecovered;
            failures.push_back(r.name + " shows no new picture");
        }
        if (r.pictures && !r.expectPictures && w.lost == 0)
            failures.push_back(r.name + " shows no picture and never said so");
        if (r.role != Role::kFault) continue;
        const std::string k = "soak_" + r.kind + "_" + r.mode;
        bench::printFigure(k + "_connection_back", double(w.linkGaps.size()), "times", 0);
        bench::printFigure(k + "_connection_back_p50_s", percentile(w.linkGaps, 0.5), "s", 1);
        bench::printFigure(k + "_connection_back_max_s", percentile(w.linkGaps, 1.0), "s", 1);
        bench::printFigure(k + "_outages", double(w.gaps.size()), "times", 0);
        bench::printFigure(k + "_frames_again_p50_s", percentile(w.gaps, 0.5), "s", 1);
        bench::printFigure(k + "_frames_again_max_s", percentile(w.gaps, 1.0), "s", 1);
        byKind[r.kind].insert(byKind[r.kind].end(), w.gaps.begin(), w.gaps.end());
        allGaps.insert(allGaps.end(), w.gaps.begin(), w.gaps.end());
    }
    for (const auto& [kind, gaps] : byKind) {
        bench::printFigure("soak_" + kind + "_frames_again_p50_s", percentile(gaps, 0.5), "s", 1);
        bench::printFigure("soak_" + kind + "_frames_again_max_s", percentile(gaps, 1.0), "s", 1);
    }
    bench::printFigure("soak_frames_again_p50_s", percentile(allGaps, 0.5), "s", 1);
    bench::printFigure("soak_frames_again_max_s", percentile(allGaps, 1.0), "s", 1);
    bench::printFigure("soak_lost_rows", lostRows, "rows", 0);
    bench::printFigure("soak_restored_rows", restoredRows, "rows", 0);
    bench::printFigure("soak_outages_never_recovered", unrecovered, "panes", 0);

    // The healthy recorders: nothing after the first 30 s, no loss.
    int healthyRequests = 0, healthyLosses = 0;
    for (size_t i = 0; i < recorders.size(); ++i) {
        if (recorders[i].role != Role::kHealthy) continue;
        // Its own login is over long before the first 30 s after its turn.
        const double from = 30.0 + 1.0 * double(i) - std::chrono::duration<double>(simStarted[i] - start).count();
        const std::vector<int> types = soak::requestsAfter(folder + "/" + recorders[i].name + ".jsonl", from);
        healthyRequests += int(types.size());
        healthyLosses += watch[i].lost;
        for (int t : types) std::fprintf(stderr, "soak: %s received type %d\n", recorders[i].name.c_str(), t);
    }
    bench::printFigure("soak_healthy_requests_during_trouble", healthyRequests, "requests", 0);
    bench::printFigure("soak_healthy_losses", healthyLosses, "times", 0);
    if (healthyRequests != 0) failures.push_back("the healthy recorders received requests");
    if (healthyLosses != 0) failures.push_back("a healthy recorder lost its connection");

    for (size_t i = 0; i < recorders.size(); ++i) {
        const Recorder& r = recorders[i];
        if (r.role != Role::kMute && r.role != Role::kBytePerSecond) continue;
        std::string name = r.name;
        std::replace(name.begin(), name.end(), '-', '_');
        bench::printFigure("soak_" + name + "_attempts", watch[i].attempts, "times", 0);
        bench::printFigure("soak_" + name + "_longest_attempt_s", watch[i].longestAttempt, "s", 1);
        if (watch[i].attempts < 2) failures.push_back(r.name + " was not tried again");
        if (watch[i].longestAttempt > 31.0) failures.push_back(r.name + " was tried for more than 30 s");
        const std::string box = "Failed to connect [" + r.name + "]";
        int boxes = 0;
        for (const auto& [text, count] : prompt.shown) boxes += text.rfind(box, 0) == 0 ? count : 0;
        if (boxes > 1) failures.push_back(r.name + " said its failure more than once");
    }
    bench::printFigure("soak_down_at_start_first_picture_s", downAtStartPicture, "s", 1);
    if (downAtStartPicture < 0) failures.push_back("down-at-start never showed a picture");
    bench::printFigure("soak_alarm_wait_p50_ms", percentile(alarmWaits, 0.5), "ms", 0);
    bench::printFigure("soak_alarm_wait_max_ms", percentile(alarmWaits, 1.0), "ms", 0);
    bench::printFigure("soak_alarm_samples", double(alarmWaits.size()), "requests", 0);
    bench::printFigure("soak_playback_data_outstanding_max", outstandingMax, "requests", 0);
    if (alarmWaits.empty()) failures.push_back("no alarm output was measured during playback");

    const double rss1 = bench::median(rssFirst), rss2 = bench::median(rssLast);
    const double th1 = bench::median(threadsFirst), th2 = bench::median(threadsLast);
    const double rssChange = rss1 > 0 ? 100.0 * (rss2 - rss1) / rss1 : 0;
    const double thChange = th1 > 0 ? 100.0 * (th2 - th1) / th1 : 0;
    bench::printFigure("soak_rss_first_mib", rss1, "MiB", 1);
    bench::printFigure("soak_rss_last_mib", rss2, "MiB", 1);
    bench::printFigure("soak_rss_change_pct", rssChange, "%", 1);
    const double heap1 = bench::median(heapFirst), heap2 = bench::median(heapLast);
    const double heapChange = heap1 > 0 ? 100.0 * (heap2 - heap1) / heap1 : 0;
    bench::printFigure("soak_heap_in_use_first_mib", heap1, "MiB", 1);
    bench::printFigure("soak_heap_in_use_last_mib", heap2, "MiB", 1);
    bench::printFigure("soak_heap_in_use_change_pct", heapChange, "%", 1);
    if (std::fabs(heapChange) > 10) failures.push_back("allocated memory changed by more than 10 %");
    bench::printFigure("soak_threads_first", th1, "threads", 1);
    bench::printFigure("soak_threads_last", th2, "threads", 1);
    bench::printFigure("soak_threads_change_pct", thChange, "%", 1);
    // Under the sanitizer the resident size also holds its own records,
    // which grow with every thread started: its allocated count judges.
    if (!kSanitized && std::fabs(rssChange) > 10)
        failures.push_back("resident memory changed by more than 10 %");
    if (std::fabs(thChange) > 10) failures.push_back("thread count changed by more than 10 %");

    frame.reset();  // every connection ends with the window
    CVeyraPane::setFrameObserver({});
    std::vector<bool> ran(sims.size(), false);
    for (size_t i = 0; i < sims.size(); ++i) ran[i] = sims[i] && sims[i]->running();
    for (auto& s : sims)
        if (s) s->requestStop();
    int clean = 0;
    for (size_t i = 0; i < sims.size(); ++i) {
        if (!sims[i]) continue;
        const int code = sims[i]->stop();
        if (ran[i] && code == 0)
            ++clean;
        else
            failures.push_back("simulator " + recorders[i].name +
                               (ran[i] ? " exited with " + std::to_string(code) : " ended early"));
    }
    bench::printFigure("soak_simulators_clean", clean, "simulators", 0);

    if (failures.empty()) {
        std::printf("soak: PASS\n");
        return 0;
    }
    for (const auto& f : failures) std::printf("soak: FAIL %s\n", f.c_str());
    return 1;
}

// Event flood: several recorder simulators each push camera events at a fixed
// rate on their event connections, through ServerSession into the event
// list's queue and into the event list pane (offscreen, shown, painting).
// Prints "figure NAME VALUE UNIT" lines:
//   event_flood_posted            notices the connection threads posted
//   event_flood_rate              ... per second of the flood
//   event_flood_shown             events the list took in (rows stored; the
//                                 list keeps the last 1000 of them)
//   event_flood_dropped_queue     oldest notices pushed out of the full queue
//   event_flood_duplicates        notices left out as repeats of the other
//                                 connection's (0: only the event connection
//                                 reports here)
//   event_flood_lost_other        posted - shown - dropped - duplicates (goal: 0)
//   event_flood_rows              rows at the end (1000)
//   event_flood_ui_busy_mean      CPU time of the user-interface thread per second
//   event_flood_ui_busy_max       ... in the busiest second
//   event_flood_ui_stall_max      longest lateness of a 5 ms timer on that thread
//                                 (goal: at most 50 ms)
//   event_flood_ui_stall_p99      its 99th percentile
//   event_flood_post_max          longest time a connection thread spent in a
//                                 post (goal: at most 1 ms). The queue has no
//                                 lock: a post is one atomic add and one
//                                 exchange, and never waits for another
//                                 thread; what shows is its own time and any
//                                 time its thread was descheduled meanwhile
//   event_flood_post_p99_below, event_flood_post_p999_below
//                                 bounds of the 99th and 99.9th percentiles
//   event_flood_machine_load      the load average at the end (2 cores here,
//                                 shared: stalls grow with it)
// Options: --servers N (16) --rate EVENTS_PER_SECOND (1000) --seconds S (10).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "events/EventListPane.h"
#include "protocol/ServerSession.h"

extern char** environ;

namespace {

// One veyra-dvrsim on 127.0.0.1 with a free base port.
class Simulator {
  public:
    ~Simulator() { stop(); }

    bool start(const std::string& program, const std::string& scenario) {
        int out[2];
        if (pipe(out) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, out[1]);
        std::vector<std::string> args = {program, "--port",  "0", "--discovery-port",
                                         "0",     "--model", "6", "--scenario",
                                         scenario};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (rc != 0) {
            close(out[0]);
            pid_ = -1;
            return false;
        }
        // "veyra-dvrsim listening on 127.0.0.1:40123 discovery 0"
        std::string line;
        char c;
        while (line.find('\n') == std::string::npos && read(out[0], &c, 1) == 1)
            line += c;
        // The simulator drops its later lines when nobody reads them.
        fcntl(out[0], F_SETFL, O_NONBLOCK);
        output_ = out[0];
        const size_t colon = line.find("127.0.0.1:");
        if (colon == std::string::npos) return false;
        port_ = atoi(line.c_str() + colon + 10);
        return port_ > 0;
    }
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (output_ >= 0) close(output_);
        output_ = -1;
    }
    int port() const { return port_; }

  private:
    pid_t pid_ = -1;
    int output_ = -1;
    int port_ = 0;
};

// What the window's connection management does with a session's notices.
class Glue : public ServerSession::Listener {
  public:
    explicit Glue(events::EventQueue& queue) : queue_(queue) {}
    void setSession(ServerSession* s) { session_ = s; }
    bool configured() const { return configured_.load(); }

  protected:
    void onConfiguration() override { configured_ = true; }
    void onEventNotice(ServerSession::Link from, const protocol::EventNotice& notice) override {
        queue_.post(session_->name(), from, notice);
    }

  private:
    events::EventQueue& queue_;
    ServerSession* session_ = nullptr;
    std::atomic<bool> configured_{false};
};

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Runs the event loop (waiting, not spinning) for `ms`.
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void figure(const char* name, double value, const char* unit) {
    printf("figure %s %.3f %s\n", name, value, unit);
    fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    int servers = 16, rate = 1000, seconds = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const int value = atoi(argv[i + 1]);
        if (key == "--servers") servers = std::clamp(value, 1, 64);
        if (key == "--rate") rate = std::clamp(value, 1, 100000);
        if (key == "--seconds") seconds = std::clamp(value, 1, 600);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // The script: `sections` camera events, each every sections/rate seconds,
    // together `rate` a second, from 3 seconds after the login (every
    // simulator has its session by then).
    const int sections = (rate + 99) / 100;
    char scenarioPath[] = "/tmp/veyra-event-flood-XXXXXX";
    const int fd = mkstemp(scenarioPath);
    if (fd < 0) return 1;
    std::string scenario;
    const int each = rate * seconds / sections;
    for (int s = 1; s <= sections; ++s) {
        scenario += "[EVENT+" + std::to_string(s) +
                    "]\nat = 3\nkind = camera\nchannel = " + std::to_string((s - 1) % 16 + 1) +
                    "\ncode = 1\nduration = 0.05\n";
        char line[64];
        snprintf(line, sizeof line, "every = %.4f\ntimes = %d\n", double(sections) / rate, each);
        scenario += line;
    }
    if (write(fd, scenario.data(), scenario.size()) != ssize_t(scenario.size())) return 1;
    close(fd);

    const char* simEnv = getenv("VEYRA_DVRSIM");
    const std::string program = simEnv ? simEnv : VEYRA_DVRSIM_PATH;
    std::vector<std::unique_ptr<Simulator>> sims;
    for (int i = 0; i < servers; ++i) {
        sims.push_back(std::make_unique<Simulator>());
        if (!sims.back()->start(program, scenarioPath)) {
            fprintf(stderr, "event_flood: simulator %d did not start (%s)\n", i, program.c_str());
            unlink(scenarioPath);
            return 1;
        }
    }

    events::EventQueue queue;
    events::EventListPane pane(queue);
    pane.resize(420, 600);
    if (!getenv("EVENT_FLOOD_HIDDEN")) pane.show();
    std::vector<std::unique_ptr<Glue>> glues;
    std::vector<std::unique_ptr<ServerSession>> sessions;
    for (int i = 0; i < servers; ++i) {
        glues.push_back(std::make_unique<Glue>(queue));
        sessions.push_back(std::make_unique<ServerSession>(*glues.back()));
        glues.back()->setSession(sessions.back().get());
        ServerSession::Settings s;
        s.name = "DVR-" + std::to_string(i + 1);
        s.host = "127.0.0.1";
        s.port = sims[size_t(i)]->port();
        s.userName = "Admin";
        s.password = "00000000";
        sessions.back()->connectServer(s);
        pane.serverAdded(QString::fromStdString(s.name), 16);
    }
    pane.start();

    // The user-interface thread's own measures: its CPU time each second and
    // the lateness of a 5 ms timer.
    std::vector<double> busyPerSecond;
    double lastCpu = threadCpuMs();
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longestStallNs = 0;
    std::vector<qint64> stalls;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 late = sinceTick.nsecsElapsed() - 5'000'000;
        longestStallNs = std::max(longestStallNs, late);
        stalls.push_back(late);
        sinceTick.restart();
    });
    QTimer second;
    second.setInterval(1000);
    QObject::connect(&second, &QTimer::timeout, [&] {
        const double now = threadCpuMs();
        busyPerSecond.push_back(now - lastCpu);
        lastCpu = now;
    });

    // Wait for every login, then measure from the flood's start to its end.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 15000) {
        runFor(50);
        int ready = 0;
        for (auto& g : glues)
            ready += g->configured();
        if (ready == servers) break;
    }
    while (queue.stats().posted == 0 && waited.elapsed() < 20000)
        runFor(5);
    const uint64_t postedBefore = queue.stats().posted;
    lastCpu = threadCpuMs();
    sinceTick.restart();
    probe.start();
    second.start();
    runFor(seconds * 1000 + 1000);
    probe.stop();
    second.stop();
    pane.drainNow();

    // Counts over the whole run (a few notices came before the measured
    // time); the rate over the measured time.
    const events::EventQueue::Stats stats = queue.stats();
    const uint64_t shown = pane.model().list().totalAdded();
    const uint64_t duplicates = pane.model().list().totalDuplicates();
    double busyMax = 0, busySum = 0;
    // The last second is the tail after the flood: left out of the mean.
    const size_t floodSeconds = std::min(busyPerSecond.size(), size_t(seconds));
    for (size_t i = 0; i < floodSeconds; ++i) {
        busyMax = std::max(busyMax, busyPerSecond[i]);
        busySum += busyPerSecond[i];
    }
    figure("event_flood_posted", double(stats.posted), "events");
    figure("event_flood_rate", double(stats.posted - postedBefore) / seconds, "events/s");
    figure("event_flood_shown", double(shown), "events");
    figure("event_flood_dropped_queue", double(stats.dropped), "events");
    figure("event_flood_duplicates", double(duplicates), "events");
    figure("event_flood_lost_other",
           double(stats.posted) - double(shown) - double(stats.dropped) - double(duplicates),
           "events");
    figure("event_flood_rows", double(pane.model().rowCount()), "rows");
    figure("event_flood_ui_busy_mean", floodSeconds ? busySum / double(floodSeconds) : 0, "ms/s");
    figure("event_flood_ui_busy_max", busyMax, "ms/s");
    figure("event_flood_ui_stall_max", double(longestStallNs) / 1e6, "ms");
    std::sort(stalls.begin(), stalls.end());
    if (!stalls.empty())
        figure("event_flood_ui_stall_p99", double(stalls[stalls.size() * 99 / 100]) / 1e6, "ms");
    // No post waits for a lock or another thread (one atomic add and one
    // exchange); what a post takes is its own time plus any time its thread
    // was descheduled in the middle.
    figure("event_flood_post_max", double(stats.longestWaitNs) / 1e6, "ms");
    uint64_t posts = 0;
    for (uint64_t n : stats.waitHistogram)
        posts += n;
    for (double share : {0.99, 0.999}) {
        uint64_t seen = 0;
        size_t k = 0;
        while (k < stats.waitHistogram.size() &&
               double(seen + stats.waitHistogram[k]) < share * double(posts))
            seen += stats.waitHistogram[k++];
        figure(share == 0.99 ? "event_flood_post_p99_below" : "event_flood_post_p999_below",
               double(uint64_t(1) << (k + 1)) / 1e6, "ms");
    }
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) figure("event_flood_machine_load", load[0], "runnable");

    pane.stop();
    for (auto& s : sessions)
        s->disconnectAll();
    sessions.clear();
    for (auto& sim : sims)
        sim->stop();
    unlink(scenarioPath);
    return 0;
}

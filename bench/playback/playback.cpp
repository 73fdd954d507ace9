// Playback of a recorder's archive from the simulator, through a server
// session, the playback control and one real frame path per pane, for 1, 4
// and 16 channels at x1, x4 and x16, forward and backward. Prints
// "figure NAME VALUE UNIT" lines per case (NAME ends in _<N>ch_x<S>_<dir>):
//   playback_tick_jitter_p50 / _p99   |tick interval - 25 ms|       (goal p99 < 5 ms)
//   playback_tick_jitter_max          the largest (a tick late by a period skips it)
//   playback_tick_busy_p99 / _max     time a tick takes, frames included
//   playback_rate                     played time / (wall time x speed) (goal x1: 1 +- 0.01)
//   playback_decodes                  pictures decoded per second
//   playback_queue_peak               most GOP bytes buffered at once
//   playback_command_wait_max         longest a pause/resume command waited
// Each case measures 10 s (400 ticks; the first argument sets the seconds, a
// second one runs only that channel count),
// so that the p99 is the 99th percentile and not the largest interval but
// one. Each case first waits (up to a minute) for the machine to be quiet:
// the benchmarks run before this one leave the disk writing back their files
// for a while, and the timer's jitter would show their load instead of its
// own. It also prints how much of the cores the host of a virtual machine
// took during the case: a core taken away for a few milliseconds delays a
// tick whatever this program does.
// The simulator repeats one coded GOP per camera (stampedPictures = 0), so
// that its coding does not limit what the client is measured at: 352 x 240
// at 30 frames per second, GOPs of 30 frames.
#include <sys/resource.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/CMMTimer.h"
#include "media/PaneFramePath.h"
#include "playback/CSearchCtrl.h"
#include "playback/SessionSearchRequests.h"
#include "protocol/ServerSession.h"
#include "support/QuietMachine.h"
#include "support/SimulatorProcess.h"

namespace {

using Clock = std::chrono::steady_clock;
using playback::CSearchCtrl;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// What one tick spent on the frames it handed to the panes and on its data
// request; the rest of a tick is the control's own work and its lock. All
// three parts run on the tick's thread.
struct TickParts {
    double framesMs = 0;
    int frames = 0;
    double requestMs = 0;
};
thread_local TickParts tickParts;

// The tick thread's own processor time and context switches: a tick that
// took long while its thread ran little was waiting (a lock, or a core the
// scheduler gave to another thread), not working.
struct ThreadUse {
    double cpuMs = 0;
    long waits = 0;      // voluntary switches: the thread blocked
    long preempted = 0;  // involuntary switches: the scheduler took its core
    static ThreadUse now() {
        ThreadUse u;
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        u.cpuMs = double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
        rusage r{};
        getrusage(RUSAGE_THREAD, &r);
        u.waits = r.ru_nvcsw;
        u.preempted = r.ru_nivcsw;
        return u;
    }
};

struct LongestTick {
    double busyMs = 0;
    TickParts parts;
    ThreadUse use;  // during the tick
};

// The control's tick on the multimedia timer, with the start time of each
// tick and how long it ran written down.
class MeasuredTimer : public playback::TickTimer {
  public:
    bool start(unsigned periodMs, std::function<void()> tick) override {
        timer_.setResolution(periodMs);
        return timer_.start(
                   periodMs,
                   [this, tick = std::move(tick)] {
                       tickParts = TickParts();
                       const ThreadUse use0 = ThreadUse::now();
                       const auto begin = Clock::now();
                       tick();
                       const auto end = Clock::now();
                       const ThreadUse use1 = ThreadUse::now();
                       const ThreadUse use{use1.cpuMs - use0.cpuMs, use1.waits - use0.waits,
                                           use1.preempted - use0.preempted};
                       std::lock_guard<std::mutex> g(lock_);
                       if (recording_) {
                           starts_.push_back(begin);
                           busy_.push_back(ms(end - begin));
                           if (busy_.back() > longest_.busyMs)
                               longest_ = {busy_.back(), tickParts, use};
                       }
                   },
                   true) != 0;
    }
    void stop() override { timer_.stop(); }
    bool running() const override { return timer_.running() != 0; }
    // Starts writing down from now (what was written before is dropped), or stops.
    void record(bool on) {
        std::lock_guard<std::mutex> g(lock_);
        recording_ = on;
        if (!on) return;
        starts_.clear();
        busy_.clear();
        longest_ = LongestTick();
    }
    // The intervals' jitter, the tick times, the longest tick, and when the
    // tick after the largest interval started.
    void take(std::vector<double>* jitter, std::vector<double>* busy, LongestTick* longest,
              Clock::time_point* largestAt) {
        std::lock_guard<std::mutex> g(lock_);
        *longest = longest_;
        double largest = -1;
        for (size_t i = 1; i < starts_.size(); ++i) {
            jitter->push_back(std::abs(ms(starts_[i] - starts_[i - 1]) - 25.0));
            if (jitter->back() > largest) {
                largest = jitter->back();
                *largestAt = starts_[i];
            }
        }
        *busy = busy_;
    }

  private:
    CMMTimer timer_;
    std::mutex lock_;
    bool recording_ = false;
    std::vector<Clock::time_point> starts_;
    std::vector<double> busy_;
    LongestTick longest_;
};

// The session's requests, with the time of each data request written down.
class TimedRequests : public playback::SearchRequests {
  public:
    explicit TimedRequests(ServerSession& session) : requests_(session) {}
    bool sendSearchStop() override { return requests_.sendSearchStop(); }
    bool sendSearchStart(uint8_t kind, const Zu::DateTime& position, bool backward) override {
        return requests_.sendSearchStart(kind, position, backward);
    }
    bool sendSearchDataRequest(uint8_t direction) override {
        const auto begin = Clock::now();
        const bool sent = requests_.sendSearchDataRequest(direction);
        tickParts.requestMs += ms(Clock::now() - begin);
        return sent;
    }
    bool sendSearchSpeed(uint8_t kind) override { return requests_.sendSearchSpeed(kind); }

  private:
    playback::SessionSearchRequests requests_;
};

// A plain 25 ms sleep loop on its own thread beside the tick, doing nothing
// else: when it wakes late at the same moment as the tick, the machine held
// both threads back, not the control.
class Witness {
  public:
    Witness()
        : thread_([this] {
              auto due = Clock::now();
              std::unique_lock<std::mutex> g(lock_);
              while (!stop_) {
                  due += std::chrono::milliseconds(25);
                  if (wake_.wait_until(g, due, [this] { return stop_; })) break;
                  const auto now = Clock::now();
                  const double late = ms(now - due);
                  if (late > lateMs_) {
                      lateMs_ = late;
                      when_ = now;
                  }
                  if (now > due + std::chrono::milliseconds(25)) due = now;
              }
          }) {}
    ~Witness() {
        {
            std::lock_guard<std::mutex> g(lock_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    // The largest lateness since the last call, and when.
    double takeLate(Clock::time_point* when) {
        std::lock_guard<std::mutex> g(lock_);
        const double late = lateMs_;
        *when = when_;
        lateMs_ = 0;
        return late;
    }

  private:
    std::mutex lock_;
    std::condition_variable wake_;
    bool stop_ = false;
    double lateMs_ = 0;
    Clock::time_point when_;
    std::thread thread_;
};

class Panes : public playback::PlaybackOutput {
  public:
    Panes() {
        for (int i = 0; i < 16; ++i)
            panes_.push_back(std::make_unique<media::PaneFramePath>(i, 32));
    }
    void putFrame(int pane, uint16_t coding, const CDataHdr& hdr, uint8_t* payload,
                  size_t length) override {
        if (pane < 0 || pane >= 16) return;
        const auto begin = Clock::now();
        if (panes_[size_t(pane)]->putFrame(coding, hdr, payload, length) ==
            media::FrameOutcome::kPresented)
            ++decoded;
        tickParts.framesMs += ms(Clock::now() - begin);
        ++tickParts.frames;
    }
    void report(const std::string& text) override { printf("# report: %s\n", text.c_str()); }
    std::atomic<long> decoded{0};

  private:
    std::vector<std::unique_ptr<media::PaneFramePath>> panes_;
};

class Listener : public ServerSession::Listener {
  public:
    std::atomic<CSearchCtrl*> control{nullptr};
    std::mutex lock;
    std::condition_variable changed;
    bool configured = false;
    void onConfiguration() override {
        std::lock_guard<std::mutex> g(lock);
        configured = true;
        changed.notify_all();
    }
    void onSearchStartResult(const protocol::SearchStartResult& r) override {
        if (CSearchCtrl* c = control.load()) c->onSearchStartResult(r.status, r.noData);
    }
    void onSearchData(uint8_t status, uint8_t channel, const uint8_t* block, size_t size) override {
        if (CSearchCtrl* c = control.load()) c->onSearchData(status, channel, block, size);
    }
};

struct Case {
    int channels;
    int presses;  // 1 x1, 3 x4, 5 x16
    bool backward;
};

void runCase(ServerSession& session, Listener& listener, Witness& witness, const Case& c,
             double seconds) {
    const bench::Quiet quiet = bench::waitForQuiet();
    printf("# %s: cores %.0f %% idle after %.1f s\n", quiet.quiet ? "quiet" : "not quiet",
           quiet.idleShare * 100, quiet.waitedSeconds);
    Panes panes;
    TimedRequests requests(session);
    auto timer = std::make_unique<MeasuredTimer>();
    MeasuredTimer* measured = timer.get();
    CSearchCtrl ctrl(requests, panes, std::move(timer));
    ctrl.setRecorderModel(c.channels == 16 ? 3 : 1);
    ctrl.setChannelCount(c.channels == 16 ? 16 : 4);
    listener.control = &ctrl;
    Zu::DateTime begin, end, position;
    begin.setCalendar(2025, 3, 10, 0, 0, 0, 0, false);
    end.setCalendar(2025, 3, 10, 23, 59, 59, 0, false);
    position.setCalendar(2025, 3, 10, 12, 0, 0, 0, false);
    ctrl.startSearchAt(begin, end, int64_t(position.seconds()) * 1000, c.backward);
    for (int i = 1; i < c.presses; ++i)
        c.backward ? ctrl.playBackward() : ctrl.playForward();
    const int speed = 1 << ctrl.speedIndex();
    // Warm up until pictures flow.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (panes.decoded < 10 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    measured->record(true);
    Clock::time_point witnessAt;
    witness.takeLate(&witnessAt);
    const bench::CpuTicks cpu0 = bench::readCpuTicks();
    const long decoded0 = panes.decoded;
    const int64_t clock0 = ctrl.clockMs();
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const auto t1 = Clock::now();
    const int64_t clock1 = ctrl.clockMs();
    const long decoded1 = panes.decoded;
    measured->record(false);
    const bench::CpuTicks cpu1 = bench::readCpuTicks();
    std::vector<double> jitter, busy;
    LongestTick longest;
    Clock::time_point largestAt;
    measured->take(&jitter, &busy, &longest, &largestAt);
    const double witnessLate = witness.takeLate(&witnessAt);

    // Then, as a user would, pause and resume a few times: how long a command
    // waits shows whether ticks hold the control's lock long.
    double commandWait = 0;
    for (int i = 0; i < 5; ++i) {
        const auto a = Clock::now();
        ctrl.pausePlayback();
        commandWait = std::max(commandWait, ms(Clock::now() - a));
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        const auto b = Clock::now();
        c.backward ? ctrl.playBackward() : ctrl.playForward();  // resumes at the same speed
        commandWait = std::max(commandWait, ms(Clock::now() - b));
        std::this_thread::sleep_for(std::chrono::milliseconds(140));
    }
    ctrl.stopPlayback();
    listener.control = nullptr;

    const double wall = ms(t1 - t0);
    const double rate = double(std::llabs(clock1 - clock0)) / (wall * speed);
    char suffix[64];
    snprintf(suffix, sizeof suffix, "_%dch_x%d_%s", c.channels, speed, c.backward ? "bwd" : "fwd");
    if (cpu0.valid && cpu1.valid && cpu1.steal >= cpu0.steal)
        printf("# the host took %.0f ms of these cores during the %.0f s\n",
               double(cpu1.steal - cpu0.steal) * 1000.0 / double(sysconf(_SC_CLK_TCK)),
               ms(t1 - t0) / 1000.0);
    printf(
        "# the longest tick: %.2f ms, of which %.2f ms in %d frames to the panes, %.2f ms in "
        "the data request, %.2f ms the control's own; the thread ran %.2f ms, blocked %ld "
        "times, was preempted %ld times\n",
        longest.busyMs, longest.parts.framesMs, longest.parts.frames, longest.parts.requestMs,
        longest.busyMs - longest.parts.framesMs - longest.parts.requestMs, longest.use.cpuMs,
        longest.use.waits, longest.use.preempted);
    if (witnessLate > 0)
        printf(
            "# a plain 25 ms sleep loop beside the tick woke at most %.2f ms late, %.0f ms from "
            "the tick after the largest interval\n",
            witnessLate, std::abs(ms(witnessAt - largestAt)));
    else
        printf("# a plain 25 ms sleep loop beside the tick never woke late\n");
    printf("figure playback_tick_jitter_p50%s %.2f ms\n", suffix, percentile(jitter, 0.5));
    printf("figure playback_tick_jitter_p99%s %.2f ms\n", suffix, percentile(jitter, 0.99));
    printf("figure playback_tick_jitter_max%s %.2f ms\n", suffix, percentile(jitter, 1.0));
    printf("figure playback_tick_busy_p99%s %.2f ms\n", suffix, percentile(busy, 0.99));
    printf("figure playback_tick_busy_max%s %.2f ms\n", suffix, percentile(busy, 1.0));
    printf("figure playback_rate%s %.4f ratio\n", suffix, rate);
    printf("figure playback_decodes%s %.1f pictures/s\n", suffix,
           double(decoded1 - decoded0) / (ms(t1 - t0) / 1000.0));
    printf("figure playback_queue_peak%s %.2f MiB\n", suffix,
           double(ctrl.peakBufferedBytes()) / 1048576.0);
    printf("figure playback_command_wait_max%s %.2f ms\n", suffix, commandWait);
    fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? atof(argv[1]) : 10.0;
    double load[3] = {};
    if (getloadavg(load, 3) > 0)
        printf("# load average %.2f on %ld cpus\n", load[0], sysconf(_SC_NPROCESSORS_ONLN));
    Witness witness;
    const int only = argc > 2 ? atoi(argv[2]) : 0;  // one channel count, or all
    for (int channels : {1, 4, 16}) {
        if (only != 0 && channels != only) continue;
        std::string scenario = "[ARCHIVE]\nstampedPictures = 0\n";
        for (int ch = 1; ch <= channels; ++ch)
            scenario += "[RECORD+" + std::to_string(ch) + "]\nchannel = " + std::to_string(ch) +
                        "\nday = 2025-03-10\nfrom = 00:00\nto = 24:00\ntype = 1\n";
        bench::SimulatorProcess sim;
        sim.setNiceness(10);
        std::string error;
        if (!sim.start(VEYRA_DVRSIM, "/tmp", scenario,
                       {"--model", std::to_string(channels == 16 ? 3 : 1)}, &error)) {
            fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        Listener listener;
        ServerSession session(listener);
        ServerSession::Settings s;
        s.host = "127.0.0.1";
        s.port = sim.port();
        s.userName = "Admin";
        s.password = "00000000";
        if (!session.connectServer(s)) return 1;
        {
            std::unique_lock<std::mutex> g(listener.lock);
            if (!listener.changed.wait_for(g, std::chrono::seconds(20),
                                           [&] { return listener.configured; })) {
                fprintf(stderr, "no configuration from the simulator\n");
                return 1;
            }
        }
        for (int presses : {1, 3, 5})
            for (bool backward : {false, true})
                runCase(session, listener, witness, {channels, presses, backward}, seconds);
        session.disconnectAll();
    }
    return 0;
}

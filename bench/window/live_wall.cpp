// The live wall end to end: N simulated cameras of 704x480 H.264 at 30 frames
// per second (one simulator per 16), through the real connections, frame
// paths and painting of a main window on the offscreen platform. For 1, 16
// and 64 panes, and 16 panes all recording to AVI at once, it prints:
//   live_wall_N_sent_fps       frames the connections delivered to the panes
//   live_wall_N_shown_fps      distinct frames painted
//   live_wall_N_shown_ratio    shown / sent
//   live_wall_N_latency_p50_ms, _p99_ms   arrival to paint
//   live_wall_N_latency_p99_first_ms, _last_ms   the first and last third of the run
//   live_wall_N_skipped_fps    frames a late pane skipped to catch up
// and the decoder's own ceiling on this machine (frame path decode only, on
// as many threads as cores) beside the 64-pane wall.
//
// Usage: veyra-bench-live_wall [--seconds S] [--only 1|16|16rec|64]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "display/CPane.h"
#include "display/CPaneMgr.h"
#include "display/CVeyraPane.h"
#include "foundation/PasswordCipher.h"
#include "media/AsyncRecorder.h"
#include "media/PaneFramePath.h"
#include "protocol/ServerSession.h"
#include "shell/AppSettings.h"
#include "shell/CMainFrame.h"
#include "shell/ServerCommands.h"
#include "support/BenchRounds.h"
#include "ui/Prompt.h"

namespace {

using Clock = std::chrono::steady_clock;

// Writes messages to standard error and answers questions with yes at once, since a box waiting
// for a button would stall a run that nobody attends.
class QuietPrompt : public Prompt {
  public:
    void inform(QWidget*, const QString& t) override { std::fprintf(stderr, "[box] %s\n", qPrintable(t)); }
    void warn(QWidget*, const QString& t) override { std::fprintf(stderr, "[box] %s\n", qPrintable(t)); }
    Answer ask(QWidget*, const QString&) override { return Answer::kYes; }
};

// One veyra-dvrsim child on a free loopback port.
class Simulator {
  public:
    bool start(const std::string& program, int model) {
        int out[2];
        if (pipe(out) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            const std::string m = std::to_string(model);
            execl(program.c_str(), program.c_str(), "--port", "0", "--discovery-port", "0", "--model",
                  m.c_str(), "--scenario", "/dev/null", static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit leaves out the exit handlers and stdio buffers
            // copied from the parent, which then reads end of file and gives up with port_ still
            // at -1.
            _exit(127);
        }
        close(out[1]);
        std::string line;
        char c;
        // Lines before the one with the port are thrown away; the loop also ends when the child
        // closes its output without printing it.
        while (read(out[0], &c, 1) == 1) {
            if (c != '\n') {
                line += c;
                continue;
            }
            const auto at = line.find("listening on ");
            if (at != std::string::npos) {
                const auto colon = line.find(':', at);
                port_ = std::atoi(line.c_str() + colon + 1);
                break;
            }
            line.clear();
        }
        fd_ = out[0];
        // Keep reading its output so it never blocks on a full pipe.
        drain_ = std::thread([fd = fd_] {
            char buf[4096];
            while (read(fd, buf, sizeof buf) > 0) {
            }
        });
        return port_ > 0;
    }
    // The order matters. The drain thread sits in read() until the child's end of the pipe closes,
    // so the child has to end before the join, and the descriptor may be closed only when the
    // thread no longer reads from it.
    ~Simulator() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (drain_.joinable()) drain_.join();
        if (fd_ >= 0) close(fd_);
    }
    int port() const { return port_; }

  private:
    pid_t pid_ = -1;
    int port_ = -1;
    int fd_ = -1;
    std::thread drain_;
};

// A benchmark at /b/bench/window/live_wall gives /b/bench/window/../../tools/dvrsim/veyra-dvrsim,
// which lies under /b/tools. argv[0] stands in when the link cannot be read.
std::string simulatorPath(const char* argv0) {
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) std::strncpy(self, argv0, sizeof self - 1);
    std::string dir = self;
    dir = dir.substr(0, dir.find_last_of('/'));  // .../bench/window
    return dir + "/../../tools/dvrsim/veyra-dvrsim";
}

// What the hooks collect; the connection threads write arrivals, the UI
// thread reads them when it paints.
struct Measure {
    // Guards all the fields below: the two observers and main() hold it whenever they touch them.
    std::mutex lock;
    // pane -> (capture time in microseconds -> arrival)
    std::map<int, std::map<int64_t, Clock::time_point>> arrivals;
    // The key each pane painted last, so that painting the same picture again is not counted as
    // another frame.
    std::map<int, int64_t> lastShown;
    uint64_t sent = 0;
    uint64_t skipped = 0;
    uint64_t shown = 0;
    std::vector<std::pair<double, double>> latencies;  // (seconds since start, ms)
    Clock::time_point start;
    // While this is false the observers store nothing, which keeps warm-up and tear-down out of
    // the figures.
    bool counting = false;
};

// Takes the list by value because it sorts it, and picks the nearest rank without interpolating.
// For 10 values and p = 0.5 the index is 0.5 * 9 + 0.5 = 5, the sixth smallest. An empty list
// gives 0.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

// Decode-only ceiling: the frame path without painting, one pane per thread.
double decodeCeiling(const std::vector<std::pair<CDataHdr, std::vector<uint8_t>>>& frames, int threads,
                     double seconds) {
    // Without this the workers would index an empty list and take a remainder by zero.
    if (frames.empty()) return 0;
    std::atomic<uint64_t> decoded{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            // Each thread has a frame path of its own, so the workers share just the two atomics
            // and the frames, which they only read.
            media::PaneFramePath path(t, 32);
            std::vector<uint8_t> buf;
            size_t i = 0;
            while (!stop) {
                const auto& [hdr, payload] = frames[i];
                // The copy keeps the shared frame as it was captured, whatever putFrame does with
                // the buffer it is handed.
                buf = payload;
                if (path.putFrame(hdr.codec(), hdr, buf.data(), buf.size()) == media::FrameOutcome::kPresented)
                    ++decoded;
                // After the last frame it goes back to the first, which captureStream() made sure
                // is a key frame, so decoding can begin there again.
                i = (i + 1) % frames.size();
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto& w : workers) w.join();
    return static_cast<double>(decoded.load()) / seconds;
}

// `count` frames of camera 1 from a key frame on, through a session of its own.
class StreamCapture : public ServerSession::Listener {
  public:
    explicit StreamCapture(size_t count) : count_(count) {}
    void onConfiguration() override { configured_ = true; }
    void onLiveFrame(ServerSession::Link, const CDataHdr& h, uint8_t* payload, size_t size) override {
        std::lock_guard<std::mutex> g(lock_);
        if (h.ch() != 0 || frames_.size() >= count_) return;
        // Frames ahead of the first key frame refer to pictures a decoder would not have, so they
        // are dropped.
        if (frames_.empty() && !h.isKeyFrame()) return;
        // The bytes are copied, so the stored frames do not depend on how long the payload stays
        // valid after this call.
        frames_.emplace_back(h, std::vector<uint8_t>(payload, payload + size));
    }
    bool full() {
        std::lock_guard<std::mutex> g(lock_);
        return frames_.size() >= count_;
    }
    std::vector<std::pair<CDataHdr, std::vector<uint8_t>>> take() {
        std::lock_guard<std::mutex> g(lock_);
        return std::move(frames_);
    }
    // Atomic because captureStream() polls it without taking the lock.
    std::atomic<bool> configured_{false};

  private:
    const size_t count_;
    std::mutex lock_;
    std::vector<std::pair<CDataHdr, std::vector<uint8_t>>> frames_;
};

// Both waits share one deadline of 30 s, so a slow login leaves less time for the frames. When it
// passes, the frames collected so far are returned, perhaps none, and decodeCeiling() turns an
// empty list into 0.
std::vector<std::pair<CDataHdr, std::vector<uint8_t>>> captureStream(int port, size_t count) {
    // Declared before the session, and so destroyed after it, because the session is given this
    // object as its listener.
    StreamCapture capture(count);
    ServerSession session(capture);
    ServerSession::Settings s;
    s.host = "127.0.0.1";
    s.port = port;
    s.userName = "Admin";
    s.password = "00000000";
    session.connectServer(s);
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!capture.configured_ && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (SocketClient* c = session.command()) c->sendLiveStart(1);
    while (!capture.full() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    session.disconnectAll();
    return capture.take();
}

struct Run {
    int panes;
    bool record;
    // Matched against --only, and part of the figure names and of the data folder's name.
    std::string name;
};

}  // namespace

int main(int argc, char** argv) {
    // The 0 keeps a value that is already in the environment, so another platform can be chosen
    // from outside. It has to come before QApplication is made, which reads it.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("PULSE_SERVER", "unix:/nonexistent-veyra-bench", 0);
    double seconds = 60;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        // Anything not recognised is passed over, as is an option without its value. An --only
        // that matches no run leaves the loop below with nothing to do.
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) only = argv[++i];
    }
    const std::string sim = simulatorPath(argv[0]);
    if (access(sim.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "live_wall: %s is not built\n", sim.c_str());
        return 1;
    }
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veyra"));
    QCoreApplication::setApplicationName(QStringLiteral("VeyraBench"));
    QTemporaryDir folder;
    // Sends the user's settings to the temporary folder, so that the run neither reads nor changes
    // the real ones. It must come before the first QSettings is made.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path() + "/settings");
    QuietPrompt prompt;
    Prompt::install(&prompt);

    // Each observer holds a reference of its own, so the data lasts as long as an observer that
    // may still write to it.
    auto measure = std::make_shared<Measure>();
    CVeyraPane::setFrameObserver([m = measure](int, int pane, const CDataHdr& h, media::FrameOutcome o) {
        // Taken before the lock, so that waiting for it does not shift the arrival time.
        const auto now = Clock::now();
        std::lock_guard<std::mutex> g(m->lock);
        if (!m->counting) return;
        ++m->sent;
        if (o == media::FrameOutcome::kNotShown) ++m->skipped;
        auto& mine = m->arrivals[pane];
        // The capture time in microseconds is the key the paint observer looks up: 12 s and 500000
        // us give 12500000.
        mine[int64_t(h.timeSeconds()) * 1000000 + h.timeMicroseconds()] = now;
        // The map is ordered by capture time, so begin() is the oldest frame. The limit stops
        // frames that were not painted from piling up; at 30 frames per second, 256 entries cover
        // about 8.5 s.
        if (mine.size() > 256) mine.erase(mine.begin());
    });
    CPane::setPaintObserver([m = measure](int pane, const media::FrameInfo& info) {
        const auto now = Clock::now();
        const int64_t key = int64_t(info.seconds) * 1000000 + info.microseconds;
        std::lock_guard<std::mutex> g(m->lock);
        if (!m->counting) return;
        auto last = m->lastShown.find(pane);
        if (last != m->lastShown.end() && last->second == key) return;  // the same frame again
        m->lastShown[pane] = key;
        auto& mine = m->arrivals[pane];
        auto it = mine.find(key);
        // A picture that arrived before counting began, or whose entry was pushed out of the map,
        // has no arrival time to compare with and is not counted as shown.
        if (it == mine.end()) return;
        ++m->shown;
        // The first number places the paint within the run, which later sorts it into the first or
        // last third; the second is the latency itself.
        m->latencies.emplace_back(std::chrono::duration<double>(now - m->start).count(),
                                  std::chrono::duration<double, std::milli>(now - it->second).count());
    });

    const std::vector<Run> runs = {{1, false, "1"}, {16, false, "16"}, {16, true, "16rec"}, {64, false, "64"}};
    for (const Run& run : runs) {
        if (!only.empty() && only != run.name) continue;
        // Rounds up to whole simulators: 1 pane gives 16 / 16 = 1, 16 panes give 31 / 16 = 1 and
        // 64 panes give 79 / 16 = 4.
        const int simulators = (run.panes + 15) / 16;
        std::vector<std::unique_ptr<Simulator>> sims;
        std::string list;
        std::string hex;
        Zu::PasswordCipher::encode("00000000", &hex);
        for (int s = 0; s < simulators; ++s) {
            auto x = std::make_unique<Simulator>();
            if (!x->start(sim, run.panes == 1 ? 1 : 6)) {
                std::fprintf(stderr, "live_wall: the simulator did not start\n");
                return 1;
            }
            list += "[Sim" + std::to_string(s) + "]\nip = 127.0.0.1\nport = " + std::to_string(x->port()) +
                    "\nusername = Admin\npassword = " + hex + "\nauto_connect = No\n";
            sims.push_back(std::move(x));
        }
        const QString data = folder.path() + "/data-" + QString::fromStdString(run.name);
        QDir().mkpath(data);
        {
            // The block destroys the QFile at its end, which closes and flushes it, so the list is
            // complete on disk before CMainFrame is given the folder.
            QFile f(data + "/serverList.ini");
            f.open(QIODevice::WriteOnly);
            f.write(list.c_str());
        }
        AppSettings settings;
        auto frame = std::make_unique<CMainFrame>(settings, data.toStdString());
        frame->setAskOnExit(false);
        frame->resize(1920, 1080);
        frame->show();
        CVeyraPane& live = *frame->viewTable().view(0);
        // The layout number is the side of the square: 4 for 4 x 4 = 16 panes, 8 for 8 x 8 = 64.
        live.paneMgr().setLayout(run.panes == 1 ? 1 : run.panes == 16 ? 4 : 8, 0);
        for (const auto& e : frame->controller().entries()) frame->controller().connectEntry(e->id());
        QElapsedTimer wait;
        wait.start();
        // The wait on this runs the event loop instead of sleeping, since the window's events are
        // handled on this thread. After 30 s the run goes on even if a server is not ready.
        auto allConfigured = [&] {
            for (const auto& e : frame->controller().entries())
                if (!e->isLoggedIn() || !e->session().command() || e->session().command()->isInitialising())
                    return false;
            return true;
        };
        while (!allConfigured() && wait.elapsed() < 30000) app.processEvents(QEventLoop::AllEvents, 20);
        int e = 0;
        for (const auto& entry : frame->controller().entries()) {
            // The servers are placed 16 panes apart: the third one, with e = 2, is dropped on pane
            // 32.
            if (run.panes == 1)
                frame->serverCommands().dropOnPane(live, 0, entry->id(), 0);
            else
                frame->serverCommands().dropOnPane(live, 16 * e, entry->id(), -1);
            ++e;
        }
        // Warm up until every pane shows pictures (the simulator builds its media first).
        wait.restart();
        // Waiting for a picture in every pane keeps the start-up out of the figures. After 120 s
        // the measurement begins regardless, and panes that are still empty then pull the rates
        // down.
        auto allShowing = [&] {
            for (int i = 0; i < run.panes; ++i)
                if (!live.pane(i)->hasPicture()) return false;
            return true;
        };
        while (!allShowing() && wait.elapsed() < 120000) app.processEvents(QEventLoop::AllEvents, 20);
        // Owns the recorders. The panes get plain pointers to them, which must be taken back
        // before this list is cleared.
        std::vector<std::unique_ptr<media::AsyncRecorder>> recorders;
        if (run.record) {
            for (int i = 0; i < run.panes; ++i) {
                CPane* p = live.pane(i);
                const media::FrameInfo info = p->frameInfo();
                auto r = std::make_unique<media::AsyncRecorder>();
                {
                    // The decode lock is taken first and the pane's second. Both are released at
                    // the end of the block, before setFrameSinks(): a std::mutex is not recursive,
                    // so locking the pane's again on this thread would hang.
                    std::lock_guard<media::DecodeMutex> guard(media::decodeLock());
                    std::lock_guard<std::mutex> paneGuard(p->framePath().lock());
                    r->start((data + QStringLiteral("/rec%1.avi").arg(i)).toStdString(), i, info.channel,
                             p->framePath().coding(), info.width, info.height, 0);
                }
                p->setFrameSinks(nullptr, r.get());  // takes the pane's lock itself
                recorders.push_back(std::move(r));
            }
        }
        {
            // Clearing the figures and switching counting on under one lock keeps an observer from
            // mixing the previous run into this one.
            std::lock_guard<std::mutex> g(measure->lock);
            measure->arrivals.clear();
            measure->lastShown.clear();
            measure->latencies.clear();
            measure->sent = measure->skipped = measure->shown = 0;
            measure->start = Clock::now();
            measure->counting = true;
        }
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < seconds * 1000) app.processEvents(QEventLoop::AllEvents, 10);
        std::vector<std::pair<double, double>> lat;
        uint64_t sent, shown, skipped;
        {
            // Counting stops and the figures are copied in one step, so the sent, shown and
            // skipped counts belong to the same moment.
            std::lock_guard<std::mutex> g(measure->lock);
            measure->counting = false;
            lat = measure->latencies;
            sent = measure->sent;
            shown = measure->shown;
            skipped = measure->skipped;
        }
        // The time that really passed, which can exceed the seconds asked for because the loop
        // looks at the clock only between rounds of events. The rates are divided by it.
        const double elapsed = clock.elapsed() / 1000.0;
        std::vector<double> all, first, last;
        for (const auto& [t, ms] : lat) {
            all.push_back(ms);
            // In a run of 60 s the first third is t < 20 and the last is t > 40. A p99 that grows
            // between them shows a delay building up, which the figure for the whole run would
            // blur.
            if (t < elapsed / 3) first.push_back(ms);
            if (t > 2 * elapsed / 3) last.push_back(ms);
        }
        const std::string n = "live_wall_" + run.name;
        bench::printFigure(n + "_sent_fps", sent / elapsed, "fps", 1);
        bench::printFigure(n + "_shown_fps", shown / elapsed, "fps", 1);
        bench::printFigure(n + "_shown_ratio", sent ? double(shown) / double(sent) : 0, "ratio", 3);
        bench::printFigure(n + "_skipped_fps", skipped / elapsed, "fps", 1);
        bench::printFigure(n + "_latency_p50_ms", percentile(all, 0.5), "ms", 1);
        bench::printFigure(n + "_latency_p99_ms", percentile(all, 0.99), "ms", 1);
        bench::printFigure(n + "_latency_p99_first_ms", percentile(first, 0.99), "ms", 1);
        bench::printFigure(n + "_latency_p99_last_ms", percentile(last, 0.99), "ms", 1);
        std::fflush(stdout);

        if (run.panes == 64) {
            // The decoder's own ceiling: one camera's stream decoded by the
            // frame path alone, on as many threads as there are cores.
            const auto frames = captureStream(sims.front()->port(), 150);
            // hardware_concurrency() may give 0 when the number is not known; one thread is used
            // then.
            const int cores = std::max(1u, std::thread::hardware_concurrency());
            bench::printFigure("live_wall_decode_ceiling_fps", decodeCeiling(frames, cores, 5.0), "fps", 1);
            std::fflush(stdout);
        }
        for (auto& r : recorders) r->stop();
        // The panes let go of their pointers before the recorders are destroyed, and the window
        // goes before the simulators, so no pane keeps a dangling sink and the servers outlast the
        // window connected to them.
        for (int i = 0; i < run.panes; ++i) live.pane(i)->setFrameSinks(nullptr, nullptr);
        recorders.clear();
        frame->close();
        app.processEvents();
        frame.reset();
        sims.clear();
    }
    return 0;
}

// Scale: many recorders at once. Starts N recorder simulators (one process
// each, 127.0.0.1, base ports the system chose), connects one ServerSession
// to each with all five connections, streams channel 1 of each (352x240,
// 3.75 frames a second, not decoded: decoders are not counted), holds them,
// and disconnects them; then saves and loads a serverList.ini of M entries.
//
// Figures ("figure NAME VALUE UNIT"):
//   scale_recorders                 N
//   scale_simulators_start_s        starting the N simulators (not the client)
//   scale_connect_all_ms            from the first connectServer until every
//                                   session has its five connections logged in
//   scale_connections               connections logged in then (5 N)
//   scale_memory_per_recorder_kib   (resident memory with every session up and
//                                   streaming - before any session) / N
//                                   (goal: under 4096)
//   scale_threads                   threads of the client process, all up
//   scale_threads_per_recorder      (threads all up - threads before) / N
//   scale_frames_per_second         frames all sessions received while held
//   scale_still_up                  sessions still up after the hold
//   scale_disconnect_all_ms         disconnectAll of every session
//   scale_threads_after             threads after disconnecting (as before)
//   scale_serverlist_entries        M
//   scale_serverlist_save_ms        ServerRegistry::save of M entries (median
//                                   of 5)
//   scale_serverlist_load_ms        ServerRegistry::load of them (median of 5)
//   scale_serverlist_size_kib       the file's size
// Exit code 1 when a session did not come up, did not stay up, or the list
// did not load back as saved.
//
// Options: --recorders N (100) --entries M (1000) --hold S (10) --sim PATH.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "protocol/ServerSession.h"
#include "model/ServerRegistry.h"
#include "support/BenchRounds.h"
#include "support/SimulatorProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

const char* const kScenario =
    "[GENERAL]\nclipSeconds = 1\n"
    "[CHANNEL+1]\nresolution = 2\nframeRate = 3\n";

class Counter : public ServerSession::Listener {
  public:
    std::atomic<long long> frames{0};
    std::atomic<bool> failed{false};
    ServerSession* session = nullptr;

  protected:
    void onConnectFailed() override { failed = true; }
    void onDisconnected() override { failed = true; }
    void onConfiguration() override {
        if (SocketClient* c = session->command()) c->sendLiveStart(1);
    }
    void onLiveFrame(ServerSession::Link, const CDataHdr&, uint8_t*, size_t) override { ++frames; }
};

bool allUp(const ServerSession& s) {
    return s.isLoggedIn() && s.isLoggedIn(ServerSession::Link::Live) &&
           s.isLoggedIn(ServerSession::Link::Event) && s.isLoggedIn(ServerSession::Link::Audio) &&
           s.isLoggedIn(ServerSession::Link::Backup);
}

// Descriptors for N simulators' worth of sockets on the client side (and
// their pipes): 5 sockets and one pipe per recorder.
void raiseDescriptorLimit(int recorders) {
    struct rlimit r {};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0) return;
    const rlim_t want = rlim_t(recorders) * 8 + 256;
    if (r.rlim_cur < want) {
        r.rlim_cur = std::min(want, r.rlim_max);
        setrlimit(RLIMIT_NOFILE, &r);
    }
}

// M entries as a user could have made them.
std::vector<model::ServerRecord> manyRecords(int count) {
    std::vector<model::ServerRecord> records;
    for (int i = 0; i < count; ++i) {
        model::ServerRecord r;
        char name[32];
        std::snprintf(name, sizeof name, "Site %04d", i);
        r.name = name;
        r.host = "10." + std::to_string(i / 250) + "." + std::to_string(i % 250) + ".1";
        r.port = 5000 + (i % 10) * 10;
        r.userName = i % 3 ? "Admin" : "operator" + std::to_string(i);
        r.password = "pw" + std::to_string(i * 7919);
        r.autoConnect = i % 2 == 0;
        records.push_back(r);
    }
    return records;
}

int serverListFigures(int entries, const std::string& folder) {
    const std::string path = folder + "/" + model::ServerRegistry::kFileName;
    const std::vector<model::ServerRecord> records = manyRecords(entries);
    std::vector<double> saveMs, loadMs;
    std::vector<model::ServerRecord> loaded;
    for (int round = 0; round < 5; ++round) {
        std::string error;
        auto t = Clock::now();
        if (!model::ServerRegistry::save(path, records, &error)) {
            std::fprintf(stderr, "scale: save failed: %s\n", error.c_str());
            return 1;
        }
        saveMs.push_back(msSince(t));
        t = Clock::now();
        model::ServerRegistry::LoadReport report;
        loaded = model::ServerRegistry::load(path, &report);
        loadMs.push_back(msSince(t));
        if (!report.readable || !report.skipped.empty()) {
            std::fprintf(stderr, "scale: the list did not load cleanly: %s\n",
                         report.error.c_str());
            return 1;
        }
    }
    std::vector<model::ServerRecord> sorted = records;
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    struct stat st {};
    stat(path.c_str(), &st);
    bench::printFigure("scale_serverlist_entries", entries, "entries", 0);
    bench::printFigure("scale_serverlist_save_ms", bench::median(saveMs), "ms", 2);
    bench::printFigure("scale_serverlist_load_ms", bench::median(loadMs), "ms", 2);
    bench::printFigure("scale_serverlist_size_kib", double(st.st_size) / 1024.0, "KiB", 1);
    if (loaded != sorted) {
        std::fprintf(stderr, "scale: the list loaded back differs from the one saved\n");
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int recorders = 100;
    int entries = 1000;
    double hold = 10;
    std::string sim = bench::simulatorBesides();
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--recorders") && i + 1 < argc)
            recorders = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--entries") && i + 1 < argc)
            entries = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--hold") && i + 1 < argc)
            hold = std::max(1.0, std::atof(argv[++i]));
        else if (!std::strcmp(argv[i], "--sim") && i + 1 < argc)
            sim = argv[++i];
        else {
            std::fprintf(stderr,
                         "usage: %s [--recorders N] [--entries M] [--hold S] [--sim PATH]\n",
                         argv[0]);
            return 2;
        }
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);
    raiseDescriptorLimit(recorders);
    char folderTemplate[] = "/tmp/veyra-scale-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (!folder) {
        std::perror("mkdtemp");
        return 1;
    }
    int status = 0;

    std::vector<std::unique_ptr<bench::SimulatorProcess>> sims;
    auto t = Clock::now();
    for (int i = 0; i < recorders; ++i) {
        auto s = std::make_unique<bench::SimulatorProcess>();
        std::string error;
        if (!s->start(sim, folder, kScenario, {"--name", "SCALE-" + std::to_string(i)}, &error)) {
            std::fprintf(stderr, "scale: simulator %d: %s\n", i, error.c_str());
            return 1;
        }
        sims.push_back(std::move(s));
    }
    bench::printFigure("scale_recorders", recorders, "recorders", 0);
    bench::printFigure("scale_simulators_start_s", msSince(t) / 1000.0, "s", 1);

    const long long rssBefore = bench::residentKiB();
    const int threadsBefore = bench::threadCount();
    std::vector<std::unique_ptr<Counter>> counters;
    std::vector<std::unique_ptr<ServerSession>> sessions;
    for (int i = 0; i < recorders; ++i) {
        counters.push_back(std::make_unique<Counter>());
        sessions.push_back(std::make_unique<ServerSession>(*counters.back()));
        counters.back()->session = sessions.back().get();
    }
    t = Clock::now();
    for (int i = 0; i < recorders; ++i) {
        ServerSession::Settings s;
        s.host = "127.0.0.1";
        s.port = sims[size_t(i)]->port();
        s.userName = "Admin";
        s.password = "00000000";
        if (!sessions[size_t(i)]->connectServer(s)) {
            std::fprintf(stderr, "scale: session %d did not start\n", i);
            return 1;
        }
    }
    int up = 0;
    while (msSince(t) < 120000) {
        up = int(std::count_if(sessions.begin(), sessions.end(),
                               [](const auto& s) { return allUp(*s); }));
        if (up == recorders) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double connectMs = msSince(t);
    bench::printFigure("scale_connect_all_ms", connectMs, "ms", 0);
    bench::printFigure("scale_connections", 5.0 * up, "connections", 0);
    if (up != recorders) {
        std::fprintf(stderr, "scale: only %d of %d sessions came up\n", up, recorders);
        status = 1;
    }

    // Let the streams start and the buffers fill, then measure.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    long long framesBefore = 0;
    for (auto& c : counters)
        framesBefore += c->frames;
    const auto holdStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(hold));
    long long frames = 0;
    for (auto& c : counters)
        frames += c->frames;
    const double heldSeconds = msSince(holdStart) / 1000.0;
    const long long rssUp = bench::residentKiB();
    const int threadsUp = bench::threadCount();
    bench::printFigure("scale_memory_per_recorder_kib", double(rssUp - rssBefore) / recorders,
                       "KiB", 1);
    bench::printFigure("scale_threads", threadsUp, "threads", 0);
    bench::printFigure("scale_threads_per_recorder", double(threadsUp - threadsBefore) / recorders,
                       "threads", 2);
    bench::printFigure("scale_frames_per_second", double(frames - framesBefore) / heldSeconds,
                       "frames/s", 1);
    const int stillUp = int(
        std::count_if(sessions.begin(), sessions.end(), [](const auto& s) { return allUp(*s); }));
    bench::printFigure("scale_still_up", stillUp, "sessions", 0);
    if (stillUp != recorders) status = 1;

    t = Clock::now();
    for (auto& s : sessions)
        s->disconnectAll();
    bench::printFigure("scale_disconnect_all_ms", msSince(t), "ms", 0);
    bench::printFigure("scale_threads_after", bench::threadCount(), "threads", 0);
    sessions.clear();
    counters.clear();
    for (auto& s : sims)
        s->requestStop();
    for (auto& s : sims)
        s->stop();
    sims.clear();

    if (serverListFigures(entries, folder) != 0) status = 1;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return status;
}

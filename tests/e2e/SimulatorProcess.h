#pragma once

#include <string>
#include <vector>

#include "support/Process.h"
#include "support/TempDir.h"

// The recorder simulator (veyra-dvrsim) run by a test on 127.0.0.1 with a
// free base port, no discovery unless asked for, its journal and its output
// in a folder of its own.
namespace e2e {

// Where the build put the programs under test.
std::string simulatorPath();
std::string veyractlPath();

// One message of the simulator's journal.
struct JournalEntry {
    double t = 0;
    std::string conn;  // "command", "live", "event", "audio", "backup", "discovery"
    std::string dir;   // "in" (from the client) or "out"
    int type = 0;
    int status = 0;
    long long size = 0;
    std::vector<uint8_t> head;  // the first bytes of the message
    std::string sha256;         // raw upgrade files: the digest of what arrived (else empty)
};

class SimulatorProcess {
  public:
    SimulatorProcess() = default;
    // Stops it; a simulator that does not end cleanly (exit 0) fails the test.
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // Starts it with `--port 0`, `--discovery-port 0` unless `args` give one,
    // `--journal`, the scenario text when not empty, and `args`; waits for its
    // "listening" line. False (with the reason recorded as a test failure)
    // when it does not start.
    bool start(const std::vector<std::string>& args = {}, const std::string& scenario = {});
    int port() const { return port_; }
    int discoveryPort() const { return discoveryPort_; }
    // SIGTERM; the exit code (-1 when it had to be killed).
    int stop();

    std::vector<JournalEntry> journal() const;
    // The journal entries of one connection and direction.
    std::vector<JournalEntry> journal(const std::string& conn, const std::string& dir) const;
    // What it printed (its diagnostic lines), for failure messages.
    std::string output() const;

  private:
    veyra_test::TempDir dir_;
    veyra_test::BackgroundProcess process_;
    bool running_ = false;
    int port_ = -1;
    int discoveryPort_ = -1;
};

// Requests of a type the client sent on the command connection (21 live
// start, 23 live stop, 49 search stop, 61 PTZ, 121 alarm output, ...) for a
// channel as byte 2 of the message holds it (1-based in live requests,
// 0-based in PTZ ones), or of every channel with -1.
int commandRequests(const SimulatorProcess& sim, int type, int channel = -1);

// A UDP port on 127.0.0.1 that is free right now.
int freeUdpPort();

}  // namespace e2e

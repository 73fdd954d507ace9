#pragma once

// A veyra-dvrsim child for the benchmarks that need recorders (soak, scale):
// 127.0.0.1, a base port the system chose, no discovery, an optional scenario
// text written to a file in `folder`. Its later output lines are dropped (the
// simulator drops them itself when nobody reads the pipe); its standard error
// is the benchmark's own, so that a sanitizer report shows.

#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

class SimulatorProcess {
  public:
    SimulatorProcess() = default;
    // Stops it (SIGTERM, then SIGKILL).
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // Starts `program` and waits (up to 30 s) for its "listening" line. False
    // with the reason in *error.
    bool start(const std::string& program, const std::string& folder, const std::string& scenario,
               const std::vector<std::string>& extraArgs, std::string* error);
    // The niceness start() gives the simulator (through nice(1)); 0 keeps the
    // benchmark's own. A recorder is another machine: a benchmark that
    // measures the client's timing lets the simulator give way to it.
    void setNiceness(int niceness) { niceness_ = niceness; }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    // True while the process has not ended (it is not reaped here).
    bool running() const;
    // SIGTERM without waiting (to stop many at once; stop() then waits).
    void requestStop();
    // SIGTERM and wait up to timeoutMs, then remove the scenario file: the
    // exit code; -1 when it had to be killed, -(128 + signal) when a signal
    // ended it.
    int stop(int timeoutMs = 10000);

  private:
    pid_t pid_ = -1;
    int output_ = -1;
    int port_ = 0;
    int niceness_ = 0;
    std::string scenarioPath_;  // removed by stop()
};

// The path of veyra-dvrsim beside the benchmark in the build tree: the
// directory of /proc/self/exe, up two levels, tools/dvrsim/veyra-dvrsim.
std::string simulatorBesides();

// Resident memory (KiB) and thread count of a process (0: this one), from
// /proc/PID/status; 0 when it cannot be read.
long long residentKiB(pid_t pid = 0);
int threadCount(pid_t pid = 0);

}  // namespace bench

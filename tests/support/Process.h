#pragma once

#include <string>
#include <vector>

namespace veyra_test {

struct CommandResult {
    int exitCode = -1;  // -1 when the command could not be run or was killed
    std::string out;    // standard output
    std::string err;    // standard error
};

// Runs argv[0] with the arguments (no shell), collects both outputs, and kills
// it after timeoutSeconds.
CommandResult runCommand(const std::vector<std::string>& argv, int timeoutSeconds = 60,
                         const std::string& input = {});

// True when the program is found on the PATH.
bool haveProgram(const std::string& name);

// A child process running in the background (a simulator, a PulseAudio
// server). Killed with SIGTERM, then SIGKILL, at destruction.
class BackgroundProcess {
  public:
    BackgroundProcess() = default;
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    // Starts it with standard output on a pipe. False when it cannot start.
    bool start(const std::vector<std::string>& argv);
    // Reads one line of its standard output within timeoutMs; false on time-out or end.
    bool readLine(std::string* line, int timeoutMs);
    // SIGTERM, then wait up to timeoutMs; the exit code, or -1 when it had to be killed.
    int terminate(int timeoutMs = 5000);
    // Waits up to timeoutMs for it to end by itself: its exit code, -1 when a
    // signal ended it, -2 when it still runs (it is left running).
    int waitExit(int timeoutMs);
    int pid() const { return pid_; }

  private:
    int pid_ = -1;
    int outFd_ = -1;
    std::string pending_;
};

}  // namespace veyra_test

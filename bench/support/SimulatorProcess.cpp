/*
 * Runs a simulator as a child process and reads figures about processes from /proc. Starting
 * writes the scenario file, spawns the program with its standard output on a pipe and takes the
 * port from the line it prints; stopping ends and reaps the child, closes the pipe and deletes the
 * file. The pid, the pipe's descriptor and the scenario path tie the two together, and stopping
 * resets them, so that it can be called again without harm.
 */
#include "support/SimulatorProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

extern char** environ;

namespace bench {

SimulatorProcess::~SimulatorProcess() {
    stop(5000);
}

bool SimulatorProcess::start(const std::string& program, const std::string& folder,
                             const std::string& scenario, const std::vector<std::string>& extraArgs,
                             std::string* error) {
    std::vector<std::string> args = {program, "--port", "0", "--discovery-port", "0"};
    if (!scenario.empty()) {
        char name[64];
        static int counter = 0;
        // The pid and the counter keep the names apart when several simulators or several
        // benchmarks share a folder.
        std::snprintf(name, sizeof name, "/scenario-%d-%d.ini", int(getpid()), ++counter);
        const std::string path = folder + name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << scenario;
        if (!out.flush()) {
            *error = "cannot write " + path;
            return false;
        }
        scenarioPath_ = path;
        args.push_back("--scenario");
        args.push_back(path);
    }
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // Goes in front of the finished list, so that nice becomes argv[0] and the program one of its
    // arguments: nice -n 5 program --port 0 and so on.
    if (niceness_ != 0) args.insert(args.begin(), {"nice", "-n", std::to_string(niceness_)});

    int out[2];
    // Close-on-exec keeps both ends out of the children; the dup2 action below makes a copy
    // without the flag as the child's descriptor 1.
    if (pipe2(out, O_CLOEXEC) != 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc =
        niceness_ != 0
            ? posix_spawnp(&pid_, "nice", &actions, nullptr, argv.data(), environ)
            : posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end has to go, or the loop below would see no end of file
    // when the child ends early.
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        pid_ = -1;
        *error = "cannot start " + program + ": " + std::strerror(rc);
        return false;
    }
    output_ = out[0];
    // "veyra-dvrsim listening on 127.0.0.1:40123 discovery 0"
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
        struct pollfd p {};
        p.fd = output_;
        p.events = POLLIN;
        if (poll(&p, 1, 200) <= 0) continue;
        char buffer[256];
        const ssize_t n = read(output_, buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, size_t(n));
    }
    // Nobody reads its later lines; the simulator drops them.
    fcntl(output_, F_SETFL, O_NONBLOCK);
    const size_t at = line.find("listening on 127.0.0.1:");
    if (at == std::string::npos) {
        *error = "the simulator did not start: " + line;
        stop(2000);
        return false;
    }
    // 23 is the length of the text searched for, so parsing starts right after the colon.
    port_ = std::atoi(line.c_str() + at + 23);
    return port_ > 0;
}

bool SimulatorProcess::running() const {
    if (pid_ <= 0) return false;
    siginfo_t info{};
    // WNOWAIT leaves an ended child unreaped, so that stop() can still collect its exit status.
    if (waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
    return info.si_pid == 0;  // nothing to report: still running
}

void SimulatorProcess::requestStop() {
    if (pid_ > 0) kill(pid_, SIGTERM);
}

int SimulatorProcess::stop(int timeoutMs) {
    int result = 0;
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        pid_t r = 0;
        // waitpid gives 0 while the child is alive, so r tells the cases apart afterwards: 0 when
        // the time ran out, the pid when the child was reaped, negative when the wait failed.
        while ((r = waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (r == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            result = -1;
        } else if (r < 0) {
            result = -1;
        } else if (WIFEXITED(status)) {
            result = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            // A child ended by SIGTERM, signal 15, gives -(128 + 15) = -143.
            result = -(128 + WTERMSIG(status));
        }
        pid_ = -1;
    }
    if (output_ >= 0) close(output_);
    output_ = -1;
    if (!scenarioPath_.empty()) unlink(scenarioPath_.c_str());
    scenarioPath_.clear();
    return result;
}

std::string simulatorBesides() {
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return "veyra-dvrsim";
    std::string dir = self;
    dir = dir.substr(0, dir.rfind('/'));
    return dir + "/../../tools/dvrsim/veyra-dvrsim";
}

namespace {

long long statusField(pid_t pid, const char* key) {
    const std::string path =
        pid == 0 ? std::string("/proc/self/status") : "/proc/" + std::to_string(pid) + "/status";
    std::ifstream in(path);
    std::string line;
    const size_t n = std::strlen(key);
    // The key includes its colon and must start the line; atoll skips the blanks behind it and
    // stops at the unit, so "VmRSS:   5120 kB" gives 5120.
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0) return std::atoll(line.c_str() + n);
    return 0;
}

}  // namespace

long long residentKiB(pid_t pid) {
    return statusField(pid, "VmRSS:");
}

int threadCount(pid_t pid) {
    return int(statusField(pid, "Threads:"));
}

}  // namespace bench

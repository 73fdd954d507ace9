// veyra-dvrsim: a recorder on loopback for tests, demos and benchmarks.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "dvrsim/Options.h"
#include "dvrsim/Recorder.h"
#include "dvrsim/Scenario.h"
#include "foundation/ProcessSignals.h"

namespace {

// Waits for SIGINT or SIGTERM, or until `duration` seconds (0: no limit).
void waitForEnd(const sigset_t& signals, double duration) {
    struct timespec start {};
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (true) {
        if (duration <= 0) {
            int signal = 0;
            if (sigwait(&signals, &signal) == 0) return;
            continue;
        }
        struct timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const double left = duration - (double(now.tv_sec - start.tv_sec) +
                                        double(now.tv_nsec - start.tv_nsec) / 1e9);
        if (left <= 0) return;
        struct timespec wait {};
        wait.tv_sec = time_t(left);
        wait.tv_nsec = long((left - std::floor(left)) * 1e9);
        if (sigtimedwait(&signals, nullptr, &wait) > 0) return;
        if (errno != EAGAIN && errno != EINTR) return;
    }
}

// Diagnostics must never stall the simulator: when standard output is a pipe
// that nobody drains, lines are dropped instead of blocking.
void keepOutputFromBlocking() {
    struct stat st {};
    if (fstat(STDOUT_FILENO, &st) == 0 && S_ISFIFO(st.st_mode)) {
        const int flags = fcntl(STDOUT_FILENO, F_GETFL);
        if (flags >= 0) fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
    }
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    dvrsim::Options options;
    std::string error;
    switch (dvrsim::parseOptions(argc, argv, &options, &error)) {
        case dvrsim::ParseResult::Help:
            fputs(dvrsim::usageText().c_str(), stdout);
            return 0;
        case dvrsim::ParseResult::Error:
            fprintf(stderr, "veyra-dvrsim: %s\n%s", error.c_str(), dvrsim::usageText().c_str());
            return 2;
        case dvrsim::ParseResult::Ok:
            break;
    }
    dvrsim::Scenario scenario = dvrsim::defaultScenario();
    if (!options.scenarioPath.empty() &&
        !dvrsim::loadScenario(options.scenarioPath, &scenario, &error)) {
        fprintf(stderr, "veyra-dvrsim: %s\n", error.c_str());
        return 2;
    }

    // Every thread leaves SIGINT and SIGTERM to the main thread; a client
    // that goes away mid-send must not raise SIGPIPE, nor a journal that
    // reaches the file-size limit SIGXFSZ.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    Zu::initProcessSignals();

    dvrsim::Recorder recorder(options, scenario);
    if (!recorder.start(&error)) {
        fprintf(stderr, "veyra-dvrsim: %s\n", error.c_str());
        return 1;
    }
    printf("veyra-dvrsim listening on %s:%d discovery %d\n", options.host.c_str(),
           recorder.basePort(), recorder.discoveryPort());
    fflush(stdout);
    keepOutputFromBlocking();

    waitForEnd(signals, options.duration);
    recorder.stop();
    return 0;
}

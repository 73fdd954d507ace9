/*
 * Runs child programs for the tests, either to completion with their output collected or in the
 * background with standard output read line by line. Both ways fork, put pipes on the child's
 * standard streams and exec without a shell, and both enforce their time limits by polling against
 * a steady clock. A background child is described by pid_ and outFd_, where -1 means none;
 * waitExit() and terminate() reset both once the child is reaped, so later calls cannot touch a
 * process id that is no longer theirs.
 */
#include "support/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace veyra_test {

namespace {

// The pointers refer into the strings of argv, which must stay alive and unchanged until the exec.
// The closing null marks the end of the list for execvp.
std::vector<char*> toArgv(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    for (const auto& a : argv)
        out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

}  // namespace

CommandResult runCommand(const std::vector<std::string>& argv, int timeoutSeconds,
                         const std::string& input) {
    CommandResult result;
    int outPipe[2], errPipe[2], inPipe[2];
    // O_CLOEXEC removes the original pipe ends at exec, while the copies made by dup2 survive.
    // Without it the child would hold the write end of its own input and never see it end.
    if (pipe2(outPipe, O_CLOEXEC) || pipe2(errPipe, O_CLOEXEC) || pipe2(inPipe, O_CLOEXEC))
        return result;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        auto args = toArgv(argv);
        execvp(args[0], args.data());
        // Reached only when execvp fails. _exit skips the exit handlers and the stdio buffers
        // copied from the parent, and 127 reaches the caller as an ordinary exit code.
        _exit(127);
    }
    // The parent has to drop its copies of the child's ends, or the reads below would never report
    // the end of the output.
    close(outPipe[1]);
    close(errPipe[1]);
    close(inPipe[0]);
    if (pid < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        close(inPipe[1]);
        return result;
    }
    size_t inPos = 0;
    int inFd = inPipe[1];
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    } else {
        // A blocking write of a large input could stall while the child is itself stuck on a full
        // output pipe, and neither would move again.
        fcntl(inFd, F_SETFL, O_NONBLOCK);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int open = 2;
    bool killed = false;
    char buf[65536];
    while (open > 0) {
        struct pollfd fds[3] = {
            {outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
        // The 100 ms limit lets the deadline be checked even when the child is silent. An output
        // already closed is -1 here, which poll ignores.
        int n = poll(fds, inFd >= 0 ? 3 : 2, 100);
        if (std::chrono::steady_clock::now() > deadline && !killed) {
            kill(pid, SIGKILL);
            killed = true;
        }
        if (n <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            ssize_t r = read(fds[i].fd, buf, sizeof buf);
            if (r > 0) {
                (i == 0 ? result.out : result.err).append(buf, size_t(r));
            } else {
                // Zero bytes means that the last writer has closed this pipe. The loop ends when
                // both outputs have got there, also after a kill, so output written before it is
                // still collected.
                close(fds[i].fd);
                (i == 0 ? outPipe[0] : errPipe[0]) = -1;
                --open;
            }
        }
        if (inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t w = write(inFd, input.data() + inPos, input.size() - inPos);
            if (w > 0) inPos += size_t(w);
            if (w < 0 || inPos >= input.size()) {
                close(inFd);
                inFd = -1;
            }
        }
    }
    // Still open when the child closed its outputs before taking all the input.
    if (inFd >= 0) close(inFd);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = (!killed && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    return result;
}

bool haveProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string p = path;
    size_t start = 0;
    // The comparison includes p.size(), and the last entry sets start to p.size() + 1, which ends
    // the loop. For "/bin:/usr/bin", 13 characters long, start goes 0, 5, 14.
    while (start <= p.size()) {
        size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        std::string candidate = p.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

BackgroundProcess::~BackgroundProcess() {
    terminate();
}

// Only standard output is redirected; input and error output are shared with the test. A program
// that cannot be executed still counts as started and ends with code 127.
bool BackgroundProcess::start(const std::vector<std::string>& argv) {
    int outPipe[2];
    if (pipe2(outPipe, O_CLOEXEC)) return false;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        auto args = toArgv(argv);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(outPipe[1]);
    if (pid < 0) {
        close(outPipe[0]);
        return false;
    }
    pid_ = pid;
    outFd_ = outPipe[0];
    return true;
}

bool BackgroundProcess::readLine(std::string* line, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        // Looks in the buffer before the pipe, since one read may bring several lines. Complete
        // lines are thus still delivered after the output has ended, but a last piece without a
        // newline is not.
        size_t nl = pending_.find('\n');
        if (nl != std::string::npos) {
            *line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            return true;
        }
        if (outFd_ < 0) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) return false;
        struct pollfd p = {outFd_, POLLIN, 0};
        // A time-out or an interrupted poll goes round again, where the remaining time is worked
        // out afresh.
        if (poll(&p, 1, int(left)) <= 0) continue;
        char buf[4096];
        ssize_t r = read(outFd_, buf, sizeof buf);
        if (r <= 0) {
            close(outFd_);
            outFd_ = -1;
            continue;
        }
        pending_.append(buf, size_t(r));
    }
}

int BackgroundProcess::waitExit(int timeoutMs) {
    if (pid_ < 0) return -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        // Tried before the deadline check, so a timeoutMs of 0 still notices a child that has
        // ended. Output not yet read is lost when the pipe is closed here.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            if (outFd_ >= 0) close(outFd_);
            outFd_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (std::chrono::steady_clock::now() > deadline) return -2;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int BackgroundProcess::terminate(int timeoutMs) {
    if (pid_ < 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    int code = -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // SIGKILL cannot be caught, so the wait may block. code keeps its -1.
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    if (outFd_ >= 0) close(outFd_);
    outFd_ = -1;
    return code;
}

}  // namespace veyra_test

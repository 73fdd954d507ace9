/*
 * Keeps a private copy of the original standard output for results and points descriptor 1
 * elsewhere, so that library output cannot mix with them. Results are polled for room and written
 * in pieces under lock_, while the atomic abandoned_ lets another thread end a stuck write.
 * Messages go to standard error, and fail and note finish a progress line first.
 */
#include "Console.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "CommandLine.h"
#include "events/EventText.h"

Console::Console(bool verbose) {
    // Text buffered so far must leave before dup2, or it would end up in the new target.
    fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    if (saved >= 0) results_ = fdopen(saved, "w");
    if (!results_) results_ = stdout;
    const int target = verbose ? dup(STDERR_FILENO) : open("/dev/null", O_WRONLY | O_CLOEXEC);
    // If the copy failed, results_ is stdout itself, and redirecting it would send the results
    // away too.
    if (results_ != stdout && target >= 0) {
        dup2(target, STDOUT_FILENO);
        // Diagnostic lines appear as they are written.
        setvbuf(stdout, nullptr, _IOLBF, 0);
    }
    if (target >= 0) close(target);
    terminal_ = isatty(STDERR_FILENO) == 1;
}

Console::~Console() {
    std::lock_guard<std::mutex> guard(lock_);
    if (results_ && results_ != stdout) fclose(results_);
    results_ = nullptr;
}

bool Console::write(const std::string& bytes) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!results_ || fflush(results_) != 0) return false;
    const int fd = fileno(results_);
    // Pieces no larger than a pipe takes at once when it shows room, each
    // after the output showed room, so that a reader that stops reading holds
    // the writer only until the output is given up.
    size_t done = 0;
    while (done < bytes.size()) {
        if (abandoned_) return false;
        struct pollfd ready = {fd, POLLOUT, 0};
        // The 100 ms timeout bounds how long a stalled reader delays the next look at abandoned_.
        const int rc = poll(&ready, 1, 100);
        if (rc < 0 && errno != EINTR) return false;
        if (rc <= 0) continue;
        if (ready.revents & (POLLERR | POLLNVAL)) return false;
        // With a PIPE_BUF of 4096, 10000 bytes go out as at most 4096, 4096 and 1808.
        const size_t piece = std::min(bytes.size() - done, size_t(PIPE_BUF));
        const ssize_t n = ::write(fd, bytes.data() + done, piece);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Takes no lock on purpose: a stuck write holds lock_, so waiting for it here would block the very
// call meant to release it.
void Console::abandonOutput() {
    abandoned_ = true;
}

bool Console::line(const std::string& text) {
    return write(text + "\n");
}

int Console::fail(const std::string& reason) {
    endProgress();
    fprintf(stderr, "%s\n", events::singleLine(reason).c_str());
    return 1;
}

void Console::note(const std::string& text) {
    endProgress();
    fprintf(stderr, "%s\n", events::singleLine(text).c_str());
}

int Console::usageError(const std::string& reason) {
    fprintf(stderr, "veyractl: %s\n%s", events::singleLine(reason).c_str(),
            CommandLine::usage().c_str());
    return 2;
}

void Console::progress(const std::string& text) {
    if (!terminal_) return;
    std::lock_guard<std::mutex> guard(lock_);
    // The escape sequence erases the rest of the line, so a shorter text leaves no remains of a
    // longer one.
    fprintf(stderr, "\r%s\033[K", text.c_str());
    fflush(stderr);
    progressShown_ = true;
}

void Console::endProgress() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!progressShown_) return;
    fputc('\n', stderr);
    progressShown_ = false;
}

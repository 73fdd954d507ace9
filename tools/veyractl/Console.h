#pragma once

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

// Where veyractl writes. The command's results go to the process's standard
// output; the libraries' diagnostic lines, which they write to standard
// output too, are moved to standard error (--verbose) or dropped, so that
// they never mix with the results. A failure is one line on standard error.
class Console {
  public:
    // Call once, before any connection starts.
    explicit Console(bool verbose);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // One result line (a line feed is added). False when it could not be
    // written (the reader went away, or the output was given up). Any thread.
    bool line(const std::string& text);
    // Raw result bytes. Any thread. Waits while the reader does not read,
    // until abandonOutput.
    bool write(const std::string& bytes);
    // A write waiting for a reader that does not read gives up (false), and
    // so does every later one. Any thread.
    void abandonOutput();

    // The reason on standard error; returns exit status 1.
    int fail(const std::string& reason);
    // A warning line on standard error that does not end the command.
    void note(const std::string& text);
    // The reason and the usage on standard error; returns exit status 2.
    int usageError(const std::string& reason);

    // A progress line on standard error, rewritten in place; only when
    // standard error is a terminal. endProgress finishes it with a line feed.
    void progress(const std::string& text);
    void endProgress();

  private:
    std::atomic<bool> abandoned_{false};
    std::mutex lock_;
    FILE* results_ = nullptr;     // guarded by lock_: the original standard output
    bool progressShown_ = false;  // guarded by lock_
    bool terminal_ = false;       // standard error is a terminal; constant
};

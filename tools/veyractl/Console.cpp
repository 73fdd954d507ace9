#include "Console.h"

#include <fcntl.h>
#include <unistd.h>

#include "CommandLine.h"
#include "events/EventText.h"

Console::Console(bool verbose) {
    fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    if (saved >= 0) results_ = fdopen(saved, "w");
    if (!results_) results_ = stdout;
    const int target = verbose ? dup(STDERR_FILENO) : open("/dev/null", O_WRONLY | O_CLOEXEC);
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
    if (!results_) return false;
    if (fwrite(bytes.data(), 1, bytes.size(), results_) != bytes.size()) return false;
    return fflush(results_) == 0;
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

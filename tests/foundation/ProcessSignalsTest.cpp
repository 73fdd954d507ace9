/*
 * Checks that a write which would by default kill the process with a signal comes back as an error
 * code instead. Each test does the risky write in a forked child, because signal settings and
 * resource limits belong to a whole process, and the child's exit code carries the verdict back to
 * the parent.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "foundation/IniFile.h"
#include "foundation/ProcessSignals.h"
#include "support/TempDir.h"

namespace {

// Runs `body` in a child process set up as a program's main sets itself up;
// the child's exit code, or -(signal) when a signal ended it.
template <class Body>
int inProgram(Body body) {
    pid_t pid = fork();
    if (pid == 0) {
        Zu::initProcessSignals();
        // Leaves without running the exit handlers or flushing the stdio buffers that the child
        // copied from the test program.
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1000;
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

TEST(ProcessSignals, AWritePastTheFileSizeLimitFailsInsteadOfEndingTheProgram) {
    veyra_test::TempDir dir;
    const std::string path = dir.file("big.ini");
    const int code = inProgram([&] {
        rlimit lim{};
        getrlimit(RLIMIT_FSIZE, &lim);
        // Lowering the soft limit needs no privilege; 4096 bytes then cannot fit into 100.
        lim.rlim_cur = 100;
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0) return 3;
        const int rc = Zu::SafeFile::writeAtomically(path, std::string(4096, 'x'), 0600);
        return rc == EFBIG ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << (code == -SIGXFSZ ? "SIGXFSZ ended the program" : "");
    EXPECT_TRUE(veyra_test::readFile(path).empty()) << "no file is left behind";
}

TEST(ProcessSignals, AWriteToAPipeWithoutReaderFailsInsteadOfEndingTheProgram) {
    const int code = inProgram([] {
        int fds[2];
        if (pipe(fds) != 0) return 3;
        close(fds[0]);
        const ssize_t n = write(fds[1], "x", 1);
        return n == -1 && errno == EPIPE ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << (code == -SIGPIPE ? "SIGPIPE ended the program" : "");
}

}  // namespace

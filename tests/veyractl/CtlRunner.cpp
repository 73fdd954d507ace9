/*
 * Builds veyractl command lines, runs them and splits their output into lines. A test joins
 * connectArgs() and its own words with operator+ and hands the result to runCtl().
 */
#include "CtlRunner.h"

namespace ctltest {

veyra_test::CommandResult runCtl(const std::vector<std::string>& args, const std::string& cwd,
                                 int timeoutSeconds, const std::string& input) {
    std::vector<std::string> argv = {"/usr/bin/env"};
    // env changes the folder for the child alone, so the test program's own working folder stays
    // as it is.
    if (!cwd.empty()) argv.insert(argv.end(), {"-C", cwd});
    argv.push_back(e2e::veyractlPath());
    argv.insert(argv.end(), args.begin(), args.end());
    return veyra_test::runCommand(argv, timeoutSeconds, input);
}

std::vector<std::string> connectArgs(const e2e::SimulatorProcess& sim, const std::string& user,
                                     const std::string& password) {
    return {"--host", "127.0.0.1", "--port",     std::to_string(sim.port()),
            "--user", user,        "--password", password};
}

// Argument-dependent lookup searches std, not ctltest, for these operands, so callers outside this
// namespace need a using-declaration.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // Keeps a last line that lacks its line feed.
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

}  // namespace ctltest

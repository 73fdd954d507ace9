#pragma once

#include <string>
#include <vector>

#include "SimulatorProcess.h"
#include "support/Process.h"

// Running the veyractl program as a script would.
namespace ctltest {

// Runs veyractl with `args` in the folder `cwd` (the test's own when empty).
veyra_test::CommandResult runCtl(const std::vector<std::string>& args, const std::string& cwd = {},
                                 int timeoutSeconds = 90, const std::string& input = {});

// --host, --port, --user, --password for a simulator.
std::vector<std::string> connectArgs(const e2e::SimulatorProcess& sim,
                                     const std::string& user = "Admin",
                                     const std::string& password = "00000000");

// `a` followed by `b`.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b);

// The text split at line feeds (no empty last line).
std::vector<std::string> lines(const std::string& text);

}  // namespace ctltest

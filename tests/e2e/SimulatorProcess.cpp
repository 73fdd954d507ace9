/*
 * Runs the recorder simulator as a child process and reads back what it did through two text files
 * in the object's own folder. Starting goes through a shell that sends all output to one file, and
 * that file is polled for the line that tells the ports. The journal file is read and parsed
 * afresh on each call, so a test sees entries added since its last look. The filtered journal and
 * the request count are built on that same parse.
 */
#include "SimulatorProcess.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

namespace e2e {

namespace {

// The value after `"key": ` in one journal line.
std::string field(const std::string& line, const std::string& key) {
    // The marker holds the colon and one space, so the journal must be written in just that form.
    // From {"t": 1.5, "conn": "live"} the key t gives 1.5 and conn gives live without its quotes.
    // A missing key gives an empty string.
    const std::string marker = "\"" + key + "\": ";
    size_t at = line.find(marker);
    if (at == std::string::npos) return {};
    at += marker.size();
    if (line[at] == '"') {
        const size_t end = line.find('"', at + 1);
        return line.substr(at + 1, end - at - 1);
    }
    const size_t end = line.find_first_of(",}", at);
    return line.substr(at, end - at);
}

std::vector<uint8_t> fromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    // Testing i + 1 keeps an empty string out of the loop and drops an odd last digit: "0a1f"
    // gives 10 and 31, and "0a1" gives 10.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

}  // namespace

std::string simulatorPath() {
    return std::string(VEYRA_BINARY_DIR) + "/tools/dvrsim/veyra-dvrsim";
}

std::string veyractlPath() {
    return std::string(VEYRA_BINARY_DIR) + "/tools/veyractl/veyractl";
}

SimulatorProcess::~SimulatorProcess() {
    // A test that has already called stop() has cleared the flag, so its exit code is not judged a
    // second time here.
    if (running_) {
        EXPECT_EQ(stop(), 0) << "the simulator did not end cleanly:\n" << output();
    }
}

bool SimulatorProcess::start(const std::vector<std::string>& args, const std::string& scenario) {
    // "sh" becomes $0 and the output path $1; after the shift, "$@" is the simulator and its
    // arguments. The exec puts the simulator in the shell's place, so the signal from stop()
    // reaches it directly.
    std::vector<std::string> argv = {"/bin/sh",
                                     "-c",
                                     "out=$1; shift; exec \"$@\" >\"$out\" 2>&1",
                                     "sh",
                                     dir_.file("output.txt"),
                                     simulatorPath(),
                                     "--port",
                                     "0",
                                     "--journal",
                                     dir_.file("journal.txt")};
    bool discovery = false;
    for (const auto& a : args)
        discovery = discovery || a == "--discovery-port";
    if (!discovery) argv.insert(argv.end(), {"--discovery-port", "0"});
    if (!scenario.empty()) {
        veyra_test::writeFile(dir_.file("scenario.ini"), scenario);
        argv.insert(argv.end(), {"--scenario", dir_.file("scenario.ini")});
    }
    // The caller's arguments go last: a test that needs a fixed port passes a second --port and
    // counts on it overriding the 0 above.
    argv.insert(argv.end(), args.begin(), args.end());
    if (!process_.start(argv)) {
        ADD_FAILURE() << "cannot start " << simulatorPath();
        return false;
    }
    // Set before the wait, so that a start that fails below still has its process ended by the
    // destructor.
    running_ = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string text = output();
        const size_t at = text.find("listening on ");
        const size_t end = text.find('\n', at);
        // Asking for the newline too keeps a half-written line from being parsed with a port cut
        // short.
        if (at != std::string::npos && end != std::string::npos) {
            const std::string line = text.substr(at, end - at);
            unsigned a, b, c, d;
            if (sscanf(line.c_str(), "listening on %u.%u.%u.%u:%d discovery %d", &a, &b, &c, &d,
                       &port_, &discoveryPort_) == 6)
                return true;
            ADD_FAILURE() << "unexpected line: " << line;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the simulator did not start:\n" << output();
    return false;
}

int SimulatorProcess::stop() {
    running_ = false;
    return process_.terminate(10000);
}

std::string SimulatorProcess::output() const {
    return veyra_test::readFile(dir_.file("output.txt"));
}

std::vector<JournalEntry> SimulatorProcess::journal() const {
    std::vector<JournalEntry> entries;
    std::istringstream in(veyra_test::readFile(dir_.file("journal.txt")));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.back() != '}') continue;  // a line being written
        JournalEntry e;
        e.t = std::stod(field(line, "t"));
        e.conn = field(line, "conn");
        e.dir = field(line, "dir");
        e.type = std::stoi(field(line, "type"));
        e.status = std::stoi(field(line, "status"));
        e.size = std::stoll(field(line, "size"));
        e.head = fromHex(field(line, "head"));
        e.sha256 = field(line, "sha256");
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<JournalEntry> SimulatorProcess::journal(const std::string& conn,
                                                    const std::string& dir) const {
    std::vector<JournalEntry> out;
    for (auto& e : journal())
        if (e.conn == conn && e.dir == dir) out.push_back(e);
    return out;
}

int commandRequests(const SimulatorProcess& sim, int type, int channel) {
    int n = 0;
    // The size test guards the read of byte 2. A negative channel skips it, so short messages are
    // counted too.
    for (const JournalEntry& e : sim.journal("command", "in"))
        if (e.type == type && (channel < 0 || (e.head.size() >= 3 && e.head[2] == channel))) ++n;
    return n;
}

int freeUdpPort() {
    // The port is left at 0, so the system picks one and getsockname tells which. A failure of
    // either call gives -1.
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

}  // namespace e2e

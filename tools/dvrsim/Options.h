#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dvrsim {

// One --user NAME:PASSWORD[:PERMISSION].
struct UserOption {
    std::string name;
    std::string password;
    int permission = 17;  // Setup (0x01) and Search (0x10) for a new name
    bool hasPermission = false;
};

// The command line:
//   veyra-dvrsim [--host ADDR] [--port P] [--discovery-port D] [--model 1..9] [--variant V]
//                [--name TEXT] [--firmware TEXT] [--login-id N] [--user
//                NAME:PASSWORD[:PERMISSION]]...
//                [--refuse CODE] [--scenario FILE] [--journal FILE] [--duration SECONDS]
struct Options {
    std::string host = "127.0.0.1";
    int port = 5000;           // 0: a free base port whose four successors are free too
    int discoveryPort = 5100;  // 0: no discovery
    int model = 6;
    int variant = 0;
    std::string name = "DVR-SIM";
    std::string firmware = "1.0.0";
    uint32_t loginId = 1;  // the first login id handed out; each login takes the next
    std::vector<UserOption> users;
    int refuse = -1;  // a refusal code for every login, or -1
    std::string scenarioPath;
    std::string journalPath;
    double duration = 0;  // seconds; 0 serves until SIGINT or SIGTERM
};

enum class ParseResult { Ok, Help, Error };

// Reads argv into *out. Error comes with a one-line reason.
ParseResult parseOptions(int argc, char** argv, Options* out, std::string* error);
std::string usageText();

}  // namespace dvrsim

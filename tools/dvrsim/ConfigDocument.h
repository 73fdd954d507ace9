#pragma once

#include <string>
#include <vector>

#include "dvrsim/Options.h"
#include "dvrsim/Scenario.h"

namespace dvrsim {

// What the recorder's configuration document says about this recorder.
struct DocumentInputs {
    const Scenario* scenario = nullptr;
    int model = 6;
    std::string serverName;
    std::string host;  // the listening address (the document's NETWORK ip)
    int port = 5000;   // NETSERVER tcpPort
    int discoveryPort = 5100;
    std::vector<UserOption> users;  // --user accounts
};

// The recorder's configuration document "dvr_config", from the configuration
// library's factory document of the model, with the scenario's camera and
// alarm names, enable flags, live sizes, frame rates and sound switches, the
// listening ports, the emergency server type, and the --user accounts added
// (a name already in the table keeps its permission unless one is given).
// Passwords are enciphered under the password-store key setting. Empty, with
// a reason, when the document cannot be made.
std::string buildConfigDocument(const DocumentInputs& in, std::string* error);

// True when the text is a whole document: its end marker is there.
bool isWholeDocument(const std::string& document);

}  // namespace dvrsim

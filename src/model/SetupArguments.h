#pragma once

#include <string>

#include "protocol/Messages.h"
#include "model/ServerRegistry.h"

namespace model {

// The seven arguments of a setup library's `show`: the server entry's
// address, login user and password, the temporary document file, and from
// the recorder's description its model code, variant (byte 31) and device
// word (bytes 32 and 33).
struct SetupArguments {
    std::string host;
    std::string user;
    std::string password;  // never printed
    std::string configPath;
    int modelCode = 0;
    int variant = 0;
    int deviceWord = 0;

    static SetupArguments make(const ServerRecord& record, const protocol::ServerInfo& info,
                               const std::string& configPath);
    bool operator==(const SetupArguments&) const = default;
};

}  // namespace model

#include "model/SetupArguments.h"

namespace model {

SetupArguments SetupArguments::make(const ServerRecord& record, const protocol::ServerInfo& info,
                                    const std::string& configPath) {
    SetupArguments a;
    a.host = record.host;
    a.user = record.userName;
    a.password = record.password;
    a.configPath = configPath;
    // The model code is a 32-bit field; the library takes an int.
    a.modelCode = info.modelCode > 0x7FFFFFFFu ? -1 : static_cast<int>(info.modelCode);
    a.variant = info.variant;
    a.deviceWord = info.value;
    return a;
}

}  // namespace model

#pragma once

#include <string>
#include <vector>

#include "Config.h"

// The configuration document that a recorder of a given model holds after a
// factory reset: for the simulator, the demo and tests.
namespace DVR {

// What a recorder model has; models 1..9.
struct ModelCounts {
    int cameras = 0;
    int alarmInputs = 0;
    int alarmOutputs = 0;
    int audioChannels = 0;
};

// False (*counts unchanged) for a model outside 1..9.
bool modelCounts(int model, ModelCounts* counts);

// A recorder account to add to the default table, or to replace the one of
// the same name (compared without regard to letter case).
struct UserAccount {
    std::string name;
    std::string password;
    int permission = 0;  // UserTable::kPermissionSetup | kPermissionSearch, ...
};

struct DefaultDocumentOptions {
    std::string systemName = "DVR";
    int videoType = 0;  // 0 NTSC, 1 PAL (PAL size and frame-rate codes)
    std::vector<UserAccount> users;
};

// Makes *config the factory document of `model`: the channels, alarm inputs
// and alarm outputs that the model has are enabled, the others switched off;
// the user table holds "Admin" (Setup and Search), "Guest" and "User1".. with
// the default recorder-user password, plus options.users. False (*config
// unchanged) for a model outside 1..9 or an account name that cannot be an id
// (empty or holding white space) or finds no free slot.
bool makeDefaultConfig(int model, const DefaultDocumentOptions& options, Config* config);

// The written form of that document; empty when makeDefaultConfig fails.
std::string defaultDocumentText(int model, const DefaultDocumentOptions& options = {});

}  // namespace DVR

/*
 * Builds the recorder's configuration text by laying the scenario over the model's factory
 * document, and tests whether an uploaded text loads as a whole. Accounts go in while the factory
 * document is made, because the per-channel step looks users up by name to hide cameras from them.
 * Failures give an empty string and a reason in *error.
 */
#include "dvrsim/ConfigDocument.h"

#include <arpa/inet.h>

#include "config/Config.h"
#include "config/DefaultDocument.h"
#include "dvrsim/Codes.h"

namespace dvrsim {

std::string buildConfigDocument(const DocumentInputs& in, std::string* error) {
    const Scenario& s = *in.scenario;
    DVR::DefaultDocumentOptions options;
    options.systemName = in.serverName;
    options.videoType = s.videoStandard;
    DVR::Config factory;
    for (const UserOption& u : in.users) {
        int permission = u.permission;
        const int slot = factory.users.find(u.name);
        // An account without an explicit permission takes over that of the same name in a default
        // configuration. A new name keeps the value from its option.
        if (!u.hasPermission && slot >= 0) permission = factory.users.permission(slot);
        options.users.push_back({u.name, u.password, permission});
    }
    DVR::Config d;
    if (!DVR::makeDefaultConfig(in.model, options, &d)) {
        *error = "the user table has no room for the --user accounts";
        return {};
    }

    const int cameras = cameraCount(in.model);
    for (int c = 0; c < kChannels; ++c) {
        const ChannelSettings& settings = s.channels[size_t(c)];
        for (int k = 0; k < DVR::kCameraKinds; ++k) {
            DVR::CameraBase* profile = d.camera(DVR::CameraKind(k), c);
            profile->name = settings.name;
            // Channels past the model's cameras are named but stay disabled: with 8 cameras,
            // channels 8 and up are off whatever the scenario says.
            profile->enable = c < cameras && settings.enable;
        }
        // The normal and the network profile carry what the live stream is.
        for (DVR::CameraKind kind : {DVR::CameraKind::Camera, DVR::CameraKind::NetCamera}) {
            DVR::CameraBase* profile = d.camera(kind, c);
            profile->size = settings.resolution;
            profile->fps = settings.frameRate;
            profile->audioEnable = settings.audio;
        }
        d.camera(c)->emergency.popup = s.emergencyServer != "None";
        if (!settings.hiddenFrom.empty()) {
            const int slot = d.users.find(settings.hiddenFrom);
            // A name that is not in the user table is passed over without an error.
            if (slot >= 0) d.users.setHidden(slot, c, true);
        }
        DVR::AlarmIn* alarmIn = d.alarmIn(c);
        alarmIn->name = s.alarmIns[size_t(c)].name;
        // The scenario can only switch an alarm input off; one that the factory document leaves
        // disabled stays so. Outputs follow the same rule.
        alarmIn->enable = alarmIn->enable && s.alarmIns[size_t(c)].enable;
        DVR::AlarmOut* alarmOut = d.alarmOut(c);
        alarmOut->name = s.alarmOuts[size_t(c)].name;
        alarmOut->enable = alarmOut->enable && s.alarmOuts[size_t(c)].enable;
    }
    struct in_addr address {};
    if (inet_pton(AF_INET, in.host.c_str(), &address) == 1) d.network.ip = ntohl(address.s_addr);
    d.network.netServer.tcpPort = in.port;
    d.network.netServer.udpPort = in.discoveryPort;
    d.network.netServer.emergencySvr = s.emergencyServer;

    std::string text;
    if (d.saveText(&text) != DVR::Config::kSaved) {
        *error = "the configuration document cannot be written";
        return {};
    }
    return text;
}

bool isWholeDocument(const std::string& document) {
    // Loads into a throwaway configuration; any result but kLoaded counts as not whole.
    DVR::Config check;
    return check.loadText(document, "uploaded dvr_config") == DVR::Config::kLoaded;
}

}  // namespace dvrsim

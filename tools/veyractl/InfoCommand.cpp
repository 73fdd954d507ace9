// veyractl info: what the recorder says about itself and its cameras.
#include <string>

#include "Commands.h"
#include "RecorderConnection.h"
#include "events/EventText.h"
#include "protocol/ServerModel.h"

namespace {

// A code other than 0 and 1 is shown as its number, so 2 gives "2"; to_string takes the uint8_t as
// an integer, not as a character.
std::string videoStandardText(uint8_t standard) {
    switch (standard) {
        case 0:
            return "NTSC";
        case 1:
            return "PAL";
        default:
            return std::to_string(standard);
    }
}

}  // namespace

int runInfo(CommandContext& context) {
    if (int status = checkArguments(context, {}, 0, 0)) return status;
    int status = 0;
    auto deadline = makeDeadline(context, 0, false, &status);
    if (!deadline) return status;
    RecorderConnection connection;
    if ((status = openRecorder(context, connection, *deadline))) return status;
    // On this and the earlier return the connection's destructor does the disconnecting.
    if ((status = checkModel(context, connection))) return status;

    const protocol::ServerInfo info = connection.session().serverInfo();
    const protocol::ModelCounts counts = connection.session().counts();
    SocketClient& command = connection.command();
    const DVR::Config config = command.configuration();
    const int cameras = connection.session().cameraCount();
    const std::string model = protocol::modelName(info.modelCode, info.variant);

    // The whole answer is gathered first and written in one go, so a failure on the way here
    // leaves no partial listing.
    std::string out;
    // The names come from the recorder; singleLine keeps each value on its own line, so that every
    // line stays one "key: value" pair.
    auto add = [&out](const std::string& key, const std::string& value) {
        out += key + ": " + events::singleLine(value) + "\n";
    };
    add("name", info.name);
    add("model", model.empty() ? "Unknown" : model);
    add("version", info.firmware);
    add("videoStandard", videoStandardText(info.videoStandard));
    add("cameras", std::to_string(cameras));
    add("alarmInputs", std::to_string(counts.alarmInputs));
    add("alarmOutputs", std::to_string(counts.alarmOutputs));
    add("audioChannels", std::to_string(counts.audioChannels));
    add("loginId", std::to_string(command.loginId()));
    // Bounded by the recorder's camera count and also by the channels a configuration holds. Keys
    // count from 1: index 0 is listed as "camera 1".
    for (int i = 0; i < cameras && i < DVR::Config::kChannels; ++i) {
        const DVR::Camera* camera = config.camera(i);
        add("camera " + std::to_string(i + 1),
            camera->name + (camera->enable ? " (enabled)" : " (disabled)"));
    }
    // Everything needed has been copied into `out`, so the connection need not stay open while a
    // slow reader takes the output.
    connection.close();
    if (!context.console.write(out)) return context.console.fail("Failed to write the output");
    return 0;
}

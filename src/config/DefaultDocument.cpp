/*
 * Builds the factory configuration for a recorder model. The model's counts decide which channels
 * and alarms are switched on, the video type shifts the size and rate codes, and the requested
 * accounts are added last. The text form runs the same build and then serialises the result.
 */
#include "DefaultDocument.h"

namespace DVR {

namespace {
// PAL codes are the NTSC ones moved up by these steps.
constexpr int kPalRateStep = 20;
constexpr int kPalSizeStep = 10;
}  // namespace

bool modelCounts(int model, ModelCounts* counts) {
    // Rows follow the members of ModelCounts, and model 1 is row 0: model 8 reads {8, 4, 1, 1}, so
    // 8 cameras and 4 alarm inputs.
    static constexpr ModelCounts kModels[] = {
        {4, 4, 1, 4},   {8, 8, 4, 4}, {16, 16, 4, 4}, {4, 4, 1, 4},  {8, 8, 4, 4},
        {16, 16, 4, 4}, {4, 4, 1, 1}, {8, 4, 1, 1},   {16, 4, 1, 1},
    };
    if (model < 1 || model > 9) return false;
    *counts = kModels[model - 1];
    return true;
}

bool makeDefaultConfig(int model, const DefaultDocumentOptions& options, Config* config) {
    ModelCounts counts;
    if (!modelCounts(model, &counts)) return false;

    // Built in a local so that an account refused further down leaves the caller's *config
    // untouched.
    Config document;
    document.system.name = options.systemName;
    document.system.videoType = options.videoType;
    const bool pal = options.videoType == 1;
    for (int channel = 0; channel < Config::kChannels; ++channel) {
        for (int k = 0; k < kCameraKinds; ++k) {
            CameraBase* profile = document.camera(CameraKind(k), channel);
            profile->enable = channel < counts.cameras;
            if (pal) {
                // Added to the constructor's NTSC code, so a recording profile's rate code 1
                // becomes 21; this must run once per profile.
                profile->fps += kPalRateStep;
                profile->size += kPalSizeStep;
            }
        }
    }
    if (pal) document.network.netServer.size += kPalSizeStep;
    for (int i = 0; i < Config::kAlarms; ++i) {
        document.alarmIn(i)->enable = i < counts.alarmInputs;
        document.alarmOut(i)->enable = i < counts.alarmOutputs;
    }
    for (const UserAccount& account : options.users)
        if (document.users.addUser(account.name, account.password, account.permission) < 0)
            return false;

    *config = std::move(document);
    return true;
}

std::string defaultDocumentText(int model, const DefaultDocumentOptions& options) {
    Config document;
    std::string text;
    if (!makeDefaultConfig(model, options, &document) || document.saveText(&text) != 0) return {};
    return text;
}

}  // namespace DVR

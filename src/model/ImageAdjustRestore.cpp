/*
 * Compares two configurations channel by channel and returns requests carrying the stored picture
 * values wherever the edited ones differ, so equal picture values give an empty list.
 */
#include "model/ImageAdjustRestore.h"

#include <algorithm>

namespace model {

namespace {
uint8_t byteOf(int value) {
    // Clamping comes before the narrowing cast: 300 becomes 255, where the cast alone would wrap
    // it to 44.
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}
}  // namespace

std::vector<ImageAdjustRequest> imageAdjustRestores(const DVR::Config& edited,
                                                    const DVR::Config& stored) {
    std::vector<ImageAdjustRequest> requests;
    for (int ch = 0; ch < DVR::Config::kChannels; ++ch) {
        const DVR::ImageAdjust& now = edited.camera(ch)->image;
        const DVR::ImageAdjust& old = stored.camera(ch)->image;
        if (now.saturation == old.saturation && now.contrast == old.contrast &&
            now.brightness == old.brightness)
            continue;
        requests.push_back({static_cast<uint8_t>(ch), byteOf(old.saturation), byteOf(old.contrast),
                            byteOf(old.brightness)});
    }
    return requests;
}

}  // namespace model

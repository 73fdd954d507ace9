#pragma once

#include <cstdint>
#include <vector>

#include "config/Config.h"

namespace model {

// One image adjustment request (type 101): channel 0-based and the values to
// put back.
struct ImageAdjustRequest {
    uint8_t channel = 0;
    uint8_t saturation = 0;
    uint8_t contrast = 0;
    uint8_t brightness = 0;
    bool operator==(const ImageAdjustRequest&) const = default;
};

// A setup library may adjust the recorder's live picture while the user
// edits. When the user does not save, each channel whose saturation,
// contrast or brightness differs between the edited document and the stored
// one gets one request with the stored values, channel order. Values outside
// a byte are held to 0..255.
std::vector<ImageAdjustRequest> imageAdjustRestores(const DVR::Config& edited,
                                                    const DVR::Config& stored);

}  // namespace model

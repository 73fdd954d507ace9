/*
 * Turns a model number and video type into the counts and code lists that setup pages offer.
 */
#include "setup/ModelProfile.h"

#include "config/DefaultDocument.h"

namespace setup {

ModelProfile ModelProfile::make(LibraryGroup group, int model, int variant, int deviceWord,
                                int videoType) {
    ModelProfile p;
    p.group = group;
    p.model = model;
    p.variant = variant;
    p.deviceWord = deviceWord;
    p.pal = videoType == 1;
    DVR::ModelCounts counts;
    // When the lookup fails, the counts keep their defaults of 16.
    if (DVR::modelCounts(model, &counts)) {
        p.cameras = counts.cameras;
        p.alarmInputs = counts.alarmInputs;
        p.alarmOutputs = counts.alarmOutputs;
        p.audioChannels = counts.audioChannels;
    }
    // Variant 10 records sound with every camera.
    if (variant == 10) p.audioChannels = p.cameras;
    return p;
}

std::vector<int> ModelProfile::sizeCodes() const {
    // With PAL, kelp gives 11 and 12 and kelp2 gives 10, 11 and 12.
    const int base = pal ? 10 : 0;
    if (group == LibraryGroup::kKelp) return {base + 1, base + 2};
    return {base + 0, base + 1, base + 2};
}

std::vector<int> ModelProfile::frameRateCodes() const {
    // PAL gives 20 to 24, otherwise 0 to 4.
    const int base = pal ? 20 : 0;
    return {base, base + 1, base + 2, base + 3, base + 4};
}

}  // namespace setup

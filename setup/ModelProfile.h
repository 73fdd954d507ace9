#pragma once

#include <string>
#include <vector>

namespace setup {

// The two builds of the setup library: kelp for models 1 to 3, kelp2 for 4 to 9.
enum class LibraryGroup { kKelp = 1, kKelp2 = 2 };

// What the recorder being set up has and which choices its pages offer: the
// cameras, alarm inputs and outputs and audio inputs of its model, the
// resolutions of its library group in the document's video system, and the
// frame rates of that system.
struct ModelProfile {
    LibraryGroup group = LibraryGroup::kKelp2;
    int model = 0;
    int variant = 0;
    int deviceWord = 0;
    bool pal = false;
    int cameras = 16;
    int alarmInputs = 16;
    int alarmOutputs = 16;
    int audioChannels = 16;

    // A model outside 1..9 is treated as the largest recorder (16 of each).
    static ModelProfile make(LibraryGroup group, int model, int variant, int deviceWord,
                             int videoType);

    // Size codes, largest picture first: kelp2 offers full D1, kelp half D1 and CIF.
    std::vector<int> sizeCodes() const;
    // Frame-rate codes of the video system, fastest first.
    std::vector<int> frameRateCodes() const;
    // Whether channel (0-based) has an audio input to record.
    bool hasAudio(int channel) const { return channel >= 0 && channel < audioChannels; }
    // The DDNS settings belong to the kelp2 recorders.
    bool hasDdns() const { return group == LibraryGroup::kKelp2; }
    std::string libraryName() const { return group == LibraryGroup::kKelp ? "kelp" : "kelp2"; }
};

}  // namespace setup

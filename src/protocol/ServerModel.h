#pragma once

#include <cstdint>
#include <string>

// What a recorder's model code says about it.
namespace protocol {

struct ModelCounts {
    bool known = false;  // false for codes outside 1 to 9: the counts say nothing then
    int cameras = 0;
    int alarmInputs = 0;
    int alarmOutputs = 0;
    int audioChannels = 0;
};

// Counts of a model code; variant 10 gives as many audio channels as cameras.
ModelCounts modelCounts(uint32_t modelCode, uint8_t variant);

// The command connection's channel count for a model code: 4, 8 or 16, or
// `current` for a code outside 1 to 9.
int channelCountForModel(uint32_t modelCode, int current);

// The model's name ("TL4-A" ...); empty for a code outside 1 to 9 (the
// properties pane shows "Unknown" instead).
std::string modelName(uint32_t modelCode, uint8_t variant);

// Payload coding of the frames of search data by model code: 2 for models 1
// to 3, 5 for models 4 to 9, 0 (not shown) for any other.
uint16_t searchFrameCoding(int model);
// GOP block layout of search data by model code: 1 (padded) for models 4 to
// 9, 0 (compact) for any other.
int searchBlockLayout(int model);

}  // namespace protocol

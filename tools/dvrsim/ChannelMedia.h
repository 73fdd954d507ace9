#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dvrsim/Picture.h"
#include "dvrsim/Scenario.h"

namespace dvrsim {

// The looped media of one channel, built once and then only read (shared by
// every connection that streams the channel).
struct ChannelMedia {
    int channel = 0;  // 0-based
    int coding = 0;
    int resolutionCode = 0;
    int frameRateCode = 0;
    double framesPerSecond = 30;

    // Ready frame payloads without audio, in loop order; the first is a key
    // frame. Coding 0/2: the 8-byte prefix (byte 0: the number of 1024-byte
    // audio blocks at the end, set when a tail is added; bytes 4..7: the
    // length of the H.264 stream, little-endian), then the stream. Coding 5:
    // the 64-byte picture header (slice length in the low 20 bits of bytes
    // 0..2), the slice, zeros up to the padded size. Coding 4: the 64-byte
    // picture header (byte 4 height / 16, byte 5 width / 16, byte 48 quality
    // code), then the scan data.
    std::vector<std::vector<uint8_t>> payloads;
    std::vector<bool> key;

    // Audio tails, a loop of `audio.size() / tailBytes` tails; empty when the
    // channel has no sound. tailBlocks is the count of 1024-byte blocks a tail
    // fills (coding 0/2 prefix byte 0).
    std::vector<uint8_t> audio;
    size_t tailBytes = 0;
    int tailSamples = 0;
    int audioRate = 0;
    uint8_t tailBlocks = 0;
    double tone = 0;  // the tone actually coded, in Hz
};

// The largest payload the client can take.
constexpr size_t kClientPayloadCapacity = 414720;

// Builds the media of channel `channel` (0-based) as the scenario describes
// it, for a recorder of model `model`. False with a reason.
bool buildChannelMedia(const Scenario& scenario, int model, int channel, ChannelMedia* out,
                       std::string* error);

// Encodes `frames` pictures, each drawn by `draw(picture, index)`, with a key
// frame every `keyInterval` pictures, and appends their payloads in the layout
// of `coding` (0/2: the 8-byte prefix and Annex B; 5: the 64-byte picture
// header and the rewritten slices) and their key flags. The prefix's audio
// count is 0. False with a reason.
bool encodeH264Payloads(int coding, int width, int height, double framesPerSecond, int keyInterval,
                        int frames, const std::function<void(Picture*, int)>& draw,
                        std::vector<std::vector<uint8_t>>* payloads, std::vector<bool>* key,
                        std::string* error);

// The coding-5 padded area for a slice of `length` bytes.
size_t codingFivePaddedSize(size_t length);

}  // namespace dvrsim

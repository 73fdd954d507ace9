#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dvrsim {

// A sine tone of `samples` 16-bit samples at `rate` samples per second.
std::vector<int16_t> toneSamples(double hertz, int rate, size_t samples, int amplitude = 8000);
// The frequency nearest to `hertz` that fits a whole number of cycles into
// `samples` samples at `rate`, so that a looped tone has no jump.
double loopedToneFrequency(double hertz, int rate, size_t samples);

// ITU-T G.726 at 3 bits per sample (24 kbit/s at 8000 samples per second),
// from libavcodec's encoder, packed least significant bit first: byte 0 holds
// codes 0 and 1 and the low bits of code 2, as the client unpacks them. The
// sample count must make whole bytes (a multiple of 8).
bool encodeG726(const std::vector<int16_t>& samples, std::vector<uint8_t>* out, std::string* error);

// IMA ADPCM in blocks of `blockSize` bytes (WAV layout: a 4-byte block header,
// then 4-bit codes), coded here. Each block holds
// imaSamplesPerBlock(blockSize) samples; samples.size() must be a multiple.
bool encodeImaBlocks(const std::vector<int16_t>& samples, int blockSize, std::vector<uint8_t>* out,
                     std::string* error);
int imaSamplesPerBlock(int blockSize);

}  // namespace dvrsim

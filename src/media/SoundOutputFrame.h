#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

class CG723Coder;
class SoundOutput;

// Decodes the sound of recorder models 1 to 3 (the decoder library's audio
// call): `length` bytes in, at most `capacity` bytes of 16-bit mono PCM at
// 8000 samples per second out; returns the bytes written, 0 for none.
using FrameAudioDecoder =
    std::function<int(const uint8_t* in, size_t length, uint8_t* out, size_t capacity)>;

// Plays the audio part of one frame of the audio pane through `output`:
//  - models 1 to 3: decode the whole part with `decodeAudio` into `pcm`; when
//    something was decoded, switch the output to 8000 samples per second and
//    write it with gain;
//  - models 4 to 9: every complete 48-byte piece through the stream's
//    `coder` into 128 samples, the output switched to 16000 samples per second,
//    written as 256 bytes without gain;
//  - other models: nothing.
// `pcm` is the caller's scratch buffer for models 1 to 3 (the main window
// keeps 512000 bytes).
// Returns the bytes written to the output. Runs on the decoding thread.
size_t playFrameAudio(SoundOutput& output, int model, const uint8_t* audio, size_t length,
                      CG723Coder& coder, const FrameAudioDecoder& decodeAudio, uint8_t* pcm,
                      size_t pcmCapacity);

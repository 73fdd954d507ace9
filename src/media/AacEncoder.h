#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct AVCodecContext;
struct AVCodecParameters;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace media {

// The sound of a recording coded as AAC (libavcodec's own encoder), for the
// MP4 files: 16-bit mono PCM goes in, AAC packets of 1024 samples come out
// with their time in samples of the output rate. An input rate that AAC has
// no table for (the 7907 samples a second of the recorders' IMA ADPCM) is
// converted to the next standard rate by libswresample first.
//
// Not thread-safe: its owner calls it under the owner's lock.
class AacEncoder {
  public:
    // One coded packet; `data` is valid during the call only.
    using PacketHandler =
        std::function<bool(const uint8_t* data, size_t size, int64_t pts, int64_t duration)>;

    AacEncoder();
    ~AacEncoder();
    AacEncoder(const AacEncoder&) = delete;
    AacEncoder& operator=(const AacEncoder&) = delete;

    // Opens the encoder for mono PCM at `inputRate` samples a second; false
    // when the encoder cannot be opened.
    bool open(int inputRate);
    bool isOpen() const { return context_ != nullptr; }
    // The rate of the coded sound (the input rate, or the standard rate it is
    // converted to).
    int outputRate() const { return outputRate_; }
    // The stream parameters (codec, rate, layout, the AudioSpecificConfig) of
    // the coded sound, for the container; false when not open.
    bool copyParameters(AVCodecParameters* parameters) const;
    // The encoder's delay in samples of the output rate: its first packet is
    // stamped that much before the first sample.
    int primingSamples() const;

    // Codes `count` samples; every packet that is ready goes to `handler`.
    // False when coding failed or the handler refused a packet.
    bool encode(const int16_t* samples, size_t count, const PacketHandler& handler);
    // Codes what is left (the last, padded frame) and drains the encoder.
    bool finish(const PacketHandler& handler);
    void close();

  private:
    bool sendFrame(const PacketHandler& handler);
    bool drain(const PacketHandler& handler);

    AVCodecContext* context_ = nullptr;
    SwrContext* resampler_ = nullptr;  // only when the input rate is not a standard one
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int inputRate_ = 0;
    int outputRate_ = 0;
    std::vector<float> pending_;  // samples at the output rate not yet coded
    int64_t nextPts_ = 0;         // in samples of the output rate
};

}  // namespace media

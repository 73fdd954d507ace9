#pragma once

#include <cstddef>
#include <cstdint>

// Decoder of the recorders' 24 kbit/s ADPCM sound (ITU-T G.726 with 3-bit
// codes, known earlier as G.723), giving 16-bit linear samples.
//
// The decoder state carries from call to call, so every audio stream needs its
// own object (the live view keeps one for the speaker and one for AVI audio).
// Not thread-safe: one stream, one caller at a time.
class CG723Coder {
  public:
    // Recorders send the sound in pieces of 48 bytes, 128 samples each.
    static constexpr size_t kBlockBytes = 48;
    static constexpr size_t kBlockSamples = 128;

    CG723Coder();
    virtual ~CG723Coder() = default;

    // Decodes `length` bytes into samples: every 3 bytes carry 8 codes of 3 bits,
    // least significant bits first; a trailing 1 or 2 bytes carry 2 or 5 more.
    // Returns the sample count (length * 8 / 3). With no output only the count
    // is returned and the state is left alone; -1 when `capacity` (in samples)
    // is below the count or the count does not fit an int.
    int decode(const uint8_t* data, size_t length, int16_t* out, size_t capacity);

    // Back to the initial state of a fresh stream.
    void reset();

  private:
    // One 3-bit code through the decoder; the 16-bit linear sample.
    int16_t decodeCode(unsigned code);
    int stepSize() const;
    void update(int y, int wi, int fi, int dq, int sr, int dqsez);

    // Decoder state, named after the blocks of the G.726 decoder.
    int32_t yl_;     // slow quantiser scale factor
    int16_t yu_;     // fast quantiser scale factor
    int16_t dms_;    // short-term energy estimate
    int16_t dml_;    // long-term energy estimate
    int16_t ap_;     // speed control
    int16_t a_[2];   // pole predictor coefficients
    int16_t b_[6];   // zero predictor coefficients
    int16_t pk_[2];  // signs of the last partial reconstructions
    int16_t dq_[6];  // last quantised differences, floating form
    int16_t sr_[2];  // last reconstructed signals, floating form
    bool td_;        // tone detected
};

/*
 * Compares the 24 kbit/s G.726 decoder sample by sample with spandsp's. Synthetic 16 kHz signals
 * are encoded by spandsp, then the same bytes go through both decoders in equal pieces and the
 * outputs must be identical. Since the decoder is adaptive, each sample depends on those before
 * it, so one slip tends to spread. Further tests cover state kept between calls, lengths that are
 * not whole blocks, and calls that only count or are refused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

extern "C" {
#include <spandsp.h>
}

#include "media/CG723Coder.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// 16 kHz test signals.
std::vector<int16_t> tone(double hz, double seconds, double amplitude) {
    // The amplitude must not exceed 32767, since converting a double outside the range of int16_t
    // is undefined.
    std::vector<int16_t> pcm(size_t(16000 * seconds));
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = int16_t(amplitude * std::sin(2 * kPi * hz * double(i) / 16000));
    return pcm;
}

// A logarithmic sweep from 50 Hz to 7.5 kHz with a rising then falling level,
// so that the decoder's scale factor and predictors move through their range.
std::vector<int16_t> sweep(double seconds) {
    std::vector<int16_t> pcm(size_t(16000 * seconds));
    double phase = 0;
    for (size_t i = 0; i < pcm.size(); ++i) {
        double t = double(i) / double(pcm.size());
        // Runs from 50 at t = 0 towards 50 x 150 = 7500 at the end.
        double hz = 50 * std::pow(150.0, t);
        // The phase is summed up step by step because the frequency changes with every sample;
        // computing it from the time and current frequency alone would give a different sweep.
        phase += 2 * kPi * hz / 16000;
        // The level is 0 at both ends and reaches 32000 in the middle.
        double level = 32000 * std::sin(kPi * t);
        pcm[i] = int16_t(level * std::sin(phase));
    }
    return pcm;
}

// G.726 24 kbit/s bytes packed the way recorders send them (least significant
// bits first), made by spandsp's encoder.
std::vector<uint8_t> encode(const std::vector<int16_t>& pcm) {
    g726_state_t* enc = g726_init(nullptr, 24000, G726_ENCODING_LINEAR, G726_PACKING_RIGHT);
    // Each sample becomes a 3-bit code, so 8 samples fill 3 bytes; the extra 3 bytes leave room
    // for a remainder.
    std::vector<uint8_t> out(pcm.size() * 3 / 8 + 3);
    int n = g726_encode(enc, out.data(), pcm.data(), int(pcm.size()));
    g726_free(enc);
    out.resize(size_t(n));
    // Dividing and multiplying again rounds down to whole blocks, so a cut-off tail cannot disturb
    // the sample counts.
    out.resize(out.size() / CG723Coder::kBlockBytes * CG723Coder::kBlockBytes);
    return out;
}

// Decodes in 48-byte pieces, as every caller does, with spandsp and with ours.
std::vector<int16_t> decodeWithSpandsp(const std::vector<uint8_t>& data, size_t piece) {
    // One state serves all pieces, so the adaptation carries on from piece to piece.
    g726_state_t* dec = g726_init(nullptr, 24000, G726_ENCODING_LINEAR, G726_PACKING_RIGHT);
    std::vector<int16_t> out;
    for (size_t at = 0; at < data.size(); at += piece) {
        size_t n = std::min(piece, data.size() - at);
        // spandsp is not told the buffer's size, so a piece may have at most 384 bytes, which give
        // 1024 samples. A 48-byte piece gives 128.
        int16_t samples[1024];
        int got = g726_decode(dec, samples, data.data() + at, int(n));
        out.insert(out.end(), samples, samples + got);
    }
    g726_free(dec);
    return out;
}

std::vector<int16_t> decodeWithOurs(const std::vector<uint8_t>& data, size_t piece) {
    CG723Coder coder;
    std::vector<int16_t> out;
    for (size_t at = 0; at < data.size(); at += piece) {
        size_t n = std::min(piece, data.size() - at);
        int16_t samples[1024];
        int got = coder.decode(data.data() + at, n, samples, 1024);
        EXPECT_GE(got, 0);
        // A negative count would make the range handed to insert below run backwards.
        if (got < 0) break;
        out.insert(out.end(), samples, samples + got);
    }
    return out;
}

void expectSameSamples(const std::vector<int16_t>& ours, const std::vector<int16_t>& oracle) {
    // The sizes must agree before the loop, which indexes both vectors by the length of ours.
    ASSERT_EQ(ours.size(), oracle.size());
    for (size_t i = 0; i < ours.size(); ++i)
        ASSERT_EQ(ours[i], oracle[i]) << "first difference at sample " << i;
}

struct Signal {
    const char* name;
    std::vector<uint8_t> bytes;
};

std::vector<Signal> signals() {
    // The fixed seed gives the same noise on every run. These bytes bypass the encoder, so the
    // decoders also meet code sequences that follow no real signal.
    std::mt19937 rng(7);
    std::vector<uint8_t> noise(48 * 400);
    for (auto& b : noise)
        b = uint8_t(rng());
    return {
        {"tone 1 kHz", encode(tone(1000, 3, 12000))},
        {"quiet tone 440 Hz", encode(tone(440, 2, 300))},
        {"loud tone 3 kHz", encode(tone(3000, 2, 32767))},
        {"sweep", encode(sweep(5))},
        {"random codes", noise},
    };
}

TEST(CG723CoderTest, DecodesBitExactlyLikeTheReferenceInRecorderPieces) {
    for (const auto& s : signals()) {
        SCOPED_TRACE(s.name);
        // Guards against an encoder that produced next to nothing, where two empty outputs would
        // compare equal.
        ASSERT_GE(s.bytes.size(), 48u * 100);
        auto oracle = decodeWithSpandsp(s.bytes, 48);
        auto ours = decodeWithOurs(s.bytes, 48);
        expectSameSamples(ours, oracle);
    }
}

TEST(CG723CoderTest, StateCarriesAcrossCallsAndAnyLengthDecodesInOneCall) {
    // The whole sweep in one call equals the same bytes in recorder pieces: the
    // predictor state persists between calls and one call is not bounded.
    auto bytes = encode(sweep(1));
    auto pieces = decodeWithOurs(bytes, 48);
    CG723Coder coder;
    // Whole blocks make this division exact: 48 bytes x 8 / 3 = 128 samples.
    std::vector<int16_t> whole(bytes.size() * 8 / 3);
    ASSERT_EQ(coder.decode(bytes.data(), bytes.size(), whole.data(), whole.size()),
              int(whole.size()));
    expectSameSamples(whole, pieces);

    // reset starts a fresh stream.
    coder.reset();
    std::vector<int16_t> again(128);
    // The coder has just been through the whole sweep; only with its state cleared can the first
    // block match a fresh coder's first 128 samples.
    ASSERT_EQ(coder.decode(bytes.data(), 48, again.data(), again.size()), 128);
    expectSameSamples(again, std::vector<int16_t>(pieces.begin(), pieces.begin() + 128));
}

TEST(CG723CoderTest, TrailingBytesGiveTwoOrFiveMoreCodes) {
    auto bytes = encode(tone(700, 1, 8000));
    for (size_t extra : {size_t(1), size_t(2)}) {
        SCOPED_TRACE(extra);
        std::vector<uint8_t> data(bytes.begin(), bytes.begin() + 48 + long(extra));
        auto oracle = decodeWithSpandsp(data, data.size());
        // One extra byte holds two 3-bit codes with 2 bits left over; two bytes hold five with 1
        // bit left over.
        ASSERT_EQ(oracle.size(), 128 + (extra == 1 ? 2u : 5u));
        expectSameSamples(decodeWithOurs(data, data.size()), oracle);
    }
}

TEST(CG723CoderTest, CountAndCapacity) {
    const uint8_t data[48] = {};
    // Without an output buffer the call only counts, whatever the capacity. With one, a capacity a
    // single sample too small gives -1 instead of a partial result.
    struct Case {
        size_t length;
        bool withOutput;
        size_t capacity;
        int expected;
    } cases[] = {
        {48, true, 128, 128}, {48, true, 127, -1}, {48, false, 0, 128}, {1, true, 2, 2},
        {2, true, 5, 5},      {2, true, 4, -1},    {0, true, 0, 0},     {3, true, 8, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        CG723Coder coder;
        int16_t out[128];
        EXPECT_EQ(coder.decode(data, c.length, c.withOutput ? out : nullptr, c.capacity),
                  c.expected);
    }
}

TEST(CG723CoderTest, CountingOrRefusingLeavesTheStateAlone) {
    auto bytes = encode(tone(1000, 1, 12000));
    auto expected = decodeWithOurs(bytes, 48);
    CG723Coder coder;
    int16_t out[128];
    // Both calls come before the real decode on the same coder. Had either moved the predictor on,
    // the 128 samples compared at the end would differ from a fresh coder's.
    EXPECT_EQ(coder.decode(bytes.data(), 48, nullptr, 0), 128);
    EXPECT_EQ(coder.decode(bytes.data(), 48, out, 100), -1);
    ASSERT_EQ(coder.decode(bytes.data(), 48, out, 128), 128);
    expectSameSamples(std::vector<int16_t>(out, out + 128),
                      std::vector<int16_t>(expected.begin(), expected.begin() + 128));
}

}  // namespace

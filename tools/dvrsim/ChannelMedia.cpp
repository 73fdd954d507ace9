/*
 * Renders a channel's test pictures and tone into ready-to-send payloads that can be repeated as a
 * loop. buildChannelMedia() derives the loop length, has the video built and then the sound, and
 * finally checks that each frame still fits with a tail added. JPEG frames are assembled directly,
 * while H.264 goes through encodeH264Payloads(), which encodes all the pictures first and then
 * wraps each one in the layout of its coding. Failures return false up the chain, with the reason
 * in `error`.
 */
#include "dvrsim/ChannelMedia.h"

#include <cmath>
#include <functional>

#include "dvrsim/AudioEncoder.h"
#include "dvrsim/BitStream.h"
#include "dvrsim/Codes.h"
#include "dvrsim/H264Encoder.h"
#include "dvrsim/JpegEncoder.h"
#include "dvrsim/Picture.h"
#include "dvrsim/SliceRewriter.h"

namespace dvrsim {

namespace {

constexpr size_t kPictureHeader = 64;
constexpr int kG726TailSamples = 8192;  // 3072 bytes: three 1024-byte blocks of 48-byte pieces
// Models 1 to 3 send their sound as IMA ADPCM in 16-byte blocks of 25
// samples, 64 blocks to a 1024-byte tail.
constexpr int kImaBlockBytes = 16;
constexpr int kImaTailBytes = 1024;

const uint8_t kStartCode[4] = {0, 0, 0, 1};

// The access unit again with 4-byte start codes, without the encoder's
// informational units; a key frame gets the parameter sets in front when the
// encoder left them out.
std::vector<uint8_t> cleanAccessUnit(const std::vector<NalUnit>& units, bool key,
                                     const std::vector<uint8_t>& sps,
                                     const std::vector<uint8_t>& pps) {
    std::vector<uint8_t> out;
    bool haveSets = false;
    // The sets are looked for first, so that a key frame already carrying an SPS does not get a
    // second copy.
    for (const NalUnit& u : units)
        haveSets = haveSets || u.type() == 7;
    if (key && !haveSets) {
        for (const auto* set : {&sps, &pps}) {
            out.insert(out.end(), kStartCode, kStartCode + 4);
            out.insert(out.end(), set->begin(), set->end());
        }
    }
    for (const NalUnit& u : units) {
        const int t = u.type();
        // Only slices (1 and 5) and parameter sets (7 and 8) are kept; other unit types are left
        // out.
        if (t != 1 && t != 5 && t != 7 && t != 8) continue;
        out.insert(out.end(), kStartCode, kStartCode + 4);
        out.insert(out.end(), u.data, u.data + u.size);
    }
    return out;
}

bool buildVideo(const ChannelSettings& settings, ChannelMedia* m, int frames, int keyInterval,
                std::string* error) {
    const PictureSize size = pictureSize(settings.resolution);
    Picture picture;
    picture.allocate(size.width, size.height);

    if (settings.coding == int(Coding::Jpeg)) {
        for (int f = 0; f < frames; ++f) {
            drawChannelPicture(&picture, m->channel, f, frames);
            std::vector<uint8_t> payload(kPictureHeader, 0);
            // Dimensions are stored in 16-pixel units so that they fit a byte: 704x480 gives 30
            // and 44.
            payload[4] = uint8_t(size.height / 16);
            payload[5] = uint8_t(size.width / 16);
            payload[48] = uint8_t(settings.quality);
            std::vector<uint8_t> scan;
            if (!encodeJpegScan(picture, settings.quality, &scan, error)) return false;
            payload.insert(payload.end(), scan.begin(), scan.end());
            m->payloads.push_back(std::move(payload));
            // Each JPEG picture stands alone, so each one counts as a key frame and keyInterval
            // plays no part.
            m->key.push_back(true);
        }
        return true;
    }

    return encodeH264Payloads(
        settings.coding, size.width, size.height, m->framesPerSecond, keyInterval, frames,
        [&](Picture* p, int f) { drawChannelPicture(p, m->channel, f, frames); }, &m->payloads,
        &m->key, error);
}

bool buildAudio(const Scenario& scenario, const ChannelSettings& settings, int model,
                ChannelMedia* m, std::string* error) {
    const bool ima = usesImaAudio(model);
    m->audioRate = ima ? 8000 : scenario.audioRate;
    // An IMA tail is 64 blocks of 25 samples, so 1600 samples in 1024 bytes. A G.726 tail is 8192
    // samples at 3 bits each, so 3072 bytes and three blocks.
    m->tailSamples = ima ? kImaTailBytes / kImaBlockBytes * imaSamplesPerBlock(kImaBlockBytes)
                         : kG726TailSamples;
    m->tailBytes = ima ? size_t(kImaTailBytes) : size_t(kG726TailSamples) * 3 / 8;
    m->tailBlocks = uint8_t(m->tailBytes / 1024);
    // The loop is a whole number of tails, at least one, so playback can wrap without a partial
    // tail. With IMA at 8000 Hz, 10 seconds make 80000 / 1600 = 50 tails.
    const long tails =
        std::max(1L, std::lround(scenario.clipSeconds * m->audioRate / m->tailSamples));
    const size_t samples = size_t(tails) * size_t(m->tailSamples);
    // The frequency is worked out from the loop's sample count, and the returned value, not the
    // configured one, is both coded and kept.
    m->tone = loopedToneFrequency(settings.tone, m->audioRate, samples);
    const std::vector<int16_t> pcm = toneSamples(m->tone, m->audioRate, samples);
    return ima ? encodeImaBlocks(pcm, kImaBlockBytes, &m->audio, error)
               : encodeG726(pcm, &m->audio, error);
}

}  // namespace

// Adding 64 before rounding down leaves at least one padding byte: 63 gives 64, but 64 gives 128.
size_t codingFivePaddedSize(size_t length) {
    return (length + 64) / 64 * 64;
}

bool encodeH264Payloads(int coding, int width, int height, double framesPerSecond, int keyInterval,
                        int frames, const std::function<void(Picture*, int)>& draw,
                        std::vector<std::vector<uint8_t>>* payloads, std::vector<bool>* key,
                        std::string* error) {
    Picture picture;
    picture.allocate(width, height);
    H264Encoder encoder;
    if (!encoder.open(width, height, framesPerSecond, keyInterval, error)) return false;
    std::vector<EncodedFrame> encoded;
    for (int f = 0; f < frames; ++f) {
        draw(&picture, f);
        if (!encoder.encode(picture, &encoded, error)) return false;
    }
    // The pictures are counted only after finish(), when the encoder has nothing more to deliver.
    if (!encoder.finish(&encoded, error)) return false;
    // The first picture must be a key frame because the loop starts there and comes back to it.
    if (int(encoded.size()) != frames || encoded.empty() || !encoded.front().key) {
        *error = "the H.264 encoder did not give one picture per frame";
        return false;
    }

    // These live outside the loop because the encoder need not repeat its sets: the first SPS and
    // PPS found serve all later pictures. Without both by the first picture, encoding fails.
    std::vector<uint8_t> sps, pps;
    SliceRewriter rewriter;
    bool setsGiven = false;
    for (const EncodedFrame& e : encoded) {
        const std::vector<NalUnit> units = splitAnnexB(e.data.data(), e.data.size());
        for (const NalUnit& u : units) {
            if (u.type() == 7 && sps.empty()) sps.assign(u.data, u.data + u.size);
            if (u.type() == 8 && pps.empty()) pps.assign(u.data, u.data + u.size);
        }
        if (sps.empty() || pps.empty()) {
            *error = "the H.264 encoder gave no parameter sets";
            return false;
        }
        std::vector<uint8_t> payload;
        if (coding == int(Coding::H264Slice)) {
            // The rewriter gets the sets once, before its first slice, and is then kept for the
            // whole sequence.
            if (!setsGiven) {
                if (!rewriter.setEncoderSets({sps.data(), sps.size()}, {pps.data(), pps.size()},
                                             width, height, error))
                    return false;
                setsGiven = true;
            }
            // All slices of the picture go into one buffer, since the header has room for a single
            // length.
            std::vector<uint8_t> slices;
            for (const NalUnit& u : units)
                if ((u.type() == 1 || u.type() == 5) && !rewriter.rewrite(u, &slices, error))
                    return false;
            const size_t length = slices.size();
            payload.assign(kPictureHeader, 0);
            // The length is little-endian in 20 bits: 70000 (0x11170) is stored as 0x70, 0x11,
            // 0x01. Lengths within kClientPayloadCapacity fit in this field.
            payload[0] = uint8_t(length);
            payload[1] = uint8_t(length >> 8);
            payload[2] = uint8_t((length >> 16) & 0x0F);
            payload.insert(payload.end(), slices.begin(), slices.end());
            // Zero-fills up to the padded area, while the header keeps the unpadded length. A
            // 100-byte slice gives 64 + 128 = 192 bytes.
            payload.resize(kPictureHeader + codingFivePaddedSize(length), 0);
        } else {
            const std::vector<uint8_t> stream = cleanAccessUnit(units, e.key, sps, pps);
            // Byte 0 stays 0 because no audio is attached yet. The length in bytes 4 to 7 leaves
            // out this 8-byte prefix.
            payload.assign(8, 0);
            const uint32_t length = uint32_t(stream.size());
            for (int i = 0; i < 4; ++i)
                payload[size_t(4 + i)] = uint8_t(length >> (8 * i));
            payload.insert(payload.end(), stream.begin(), stream.end());
        }
        payloads->push_back(std::move(payload));
        key->push_back(e.key);
    }
    return true;
}

bool buildChannelMedia(const Scenario& scenario, int model, int channel, ChannelMedia* out,
                       std::string* error) {
    if (channel < 0 || channel >= kChannels) {
        *error = "no such channel";
        return false;
    }
    const ChannelSettings& settings = scenario.channels[size_t(channel)];
    // Built in a local and moved out at the end, so a failure leaves *out as it was.
    ChannelMedia m;
    m.channel = channel;
    m.coding = settings.coding;
    m.resolutionCode = settings.resolution;
    m.frameRateCode = settings.frameRate;
    m.framesPerSecond = framesPerSecond(settings.frameRate);
    // About one key frame per second. The minimum of 1 also keeps the division below valid when
    // the rate is 0.
    const int keyInterval = std::max(1, int(std::lround(m.framesPerSecond)));
    // Whole key intervals keep the key frame spacing even across the wrap. At 7.5 frames per
    // second the interval is 8, so a 10-second clip becomes 9 intervals, or 72 pictures.
    const int loops = std::max(
        1, int(std::lround(scenario.clipSeconds * m.framesPerSecond / double(keyInterval))));
    if (!buildVideo(settings, &m, keyInterval * loops, keyInterval, error)) return false;
    // JPEG channels stay silent even when audio is switched on; tailBytes then remains 0.
    if (settings.audio && settings.coding != int(Coding::Jpeg) &&
        !buildAudio(scenario, settings, model, &m, error))
        return false;
    for (const auto& p : m.payloads) {
        // A tail is counted with every frame, since any of them may have to carry one. With
        // 3072-byte tails a frame may take up to 411648 bytes.
        if (p.size() + m.tailBytes > kClientPayloadCapacity) {
            *error = "a frame of channel " + std::to_string(channel + 1) +
                     " is larger than the client can take";
            return false;
        }
    }
    *out = std::move(m);
    return true;
}

}  // namespace dvrsim

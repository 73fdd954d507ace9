// Sound in the live frames and on the audio connection, decoded by outside
// decoders back to the tone that was coded.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}
#include <spandsp.h>

#include "MediaOracle.h"
#include "SimHarness.h"

namespace {

using namespace simtest;

// The audio part of a frame payload, by coding.
Bytes audioPart(const Frame& f) {
    const Bytes& p = f.payload;
    if (!(f.typeBits & 0x10)) return {};
    // Coding 5 keeps a 20-bit little-endian picture length in its first three bytes, and the
    // picture starts at byte 64.
    if (f.coding == 5) {
        const size_t length = p[0] | p[1] << 8 | (p[2] & 0x0F) << 16;
        // The division rounds up to a multiple of 64 and adds a full 64 when the length already is
        // one: 100 gives 128, 128 gives 192. The sound starts after that padding.
        const size_t padded = (length + 64) / 64 * 64;
        if (p.size() < 64 + padded) return {};
        return Bytes(p.begin() + 64 + long(padded), p.end());
    }
    // In the other codings the low four bits of the first byte count 1024-byte sound blocks at the
    // end of the payload, so 3 means the last 3072 bytes.
    const size_t n = size_t(p[0] & 0x0F) * 1024;
    if (p.size() < 8 + n) return {};
    return Bytes(p.end() - long(n), p.end());
}

// G.726 at 3 bits a code: every 3 bytes hold 8 codes, least significant bits
// first, a code that straddles two bytes taking its high bit(s) from the next.
std::vector<int16_t> decodeG726(const Bytes& packed) {
    Bytes codes;
    uint32_t bits = 0;
    int have = 0;
    for (uint8_t b : packed) {
        // At most two bits are left over when a byte arrives, so `bits` holds ten at the most.
        // Bytes 0x88 0xC6 0xFA come out as the codes 0 to 7; a last one or two bits short of a
        // code are dropped.
        bits |= uint32_t(b) << have;
        have += 8;
        while (have >= 3) {
            codes.push_back(uint8_t(bits & 7));
            bits >>= 3;
            have -= 3;
        }
    }
    // 24000 bits a second is what selects 3-bit codes. With no packing the decoder expects one
    // code in each input byte, which is why they were unpacked above.
    g726_state_t* state = g726_init(nullptr, 24000, G726_ENCODING_LINEAR, G726_PACKING_NONE);
    std::vector<int16_t> pcm(codes.size());
    const int n = g726_decode(state, pcm.data(), codes.data(), int(codes.size()));
    g726_free(state);
    // A negative result from the decoder becomes an empty vector, which the callers' size checks
    // or comparisons then have to meet.
    pcm.resize(size_t(std::max(0, n)));
    return pcm;
}

// Each block goes in as a packet of its own, because an IMA WAV block starts with its own sample
// and step index. If the codec doesn't open, the result is empty.
std::vector<int16_t> decodeIma(const Bytes& blocks, int blockSize) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ADPCM_IMA_WAV);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->sample_rate = 8000;
    c->block_align = blockSize;
    c->bits_per_coded_sample = 4;
    av_channel_layout_default(&c->ch_layout, 1);
    std::vector<int16_t> pcm;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (avcodec_open2(c, codec, nullptr) == 0) {
        for (size_t pos = 0; pos + size_t(blockSize) <= blocks.size(); pos += size_t(blockSize)) {
            // The packet is allocated by the library because decoders may read a little past the
            // data and need its padding.
            av_new_packet(packet, blockSize);
            std::copy(blocks.begin() + long(pos), blocks.begin() + long(pos) + blockSize,
                      packet->data);
            avcodec_send_packet(c, packet);
            av_packet_unref(packet);
            while (avcodec_receive_frame(c, frame) == 0) {
                // One channel means the first plane holds all the samples.
                const int16_t* s = reinterpret_cast<const int16_t*>(frame->data[0]);
                pcm.insert(pcm.end(), s, s + frame->nb_samples);
                av_frame_unref(frame);
            }
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&c);
    return pcm;
}

// Frames of a channel until `tails` of them carried sound; the sound joined.
Bytes collectSound(Client& live, int channel, int tails, std::vector<Frame>* withSound) {
    // `withSound` must come in empty, as its size is the loop's counter. A failed read returns no
    // bytes, so the caller's size check fails.
    Bytes sound;
    while (int(withSound->size()) < tails) {
        Frame f;
        if (!readFrame(live, &f)) return {};
        // Frames number channels from 0 while live requests and scenario sections number them from
        // 1: request 2 arrives as channel 1.
        if (f.channel != channel || !(f.typeBits & 0x10)) continue;
        const Bytes part = audioPart(f);
        sound.insert(sound.end(), part.begin(), part.end());
        withSound->push_back(std::move(f));
    }
    return sound;
}

TEST(FrameSound, G726TailsDecodeToTheChannelsTone) {
    // The two codings place the sound differently, so the loop takes both branches of audioPart.
    for (int coding : {0, 5}) {
        Connected f;
        ASSERT_TRUE(f.open(
            1, {},
            "[CHANNEL+2]\naudio = 1\ntone = 1000\ncoding = " + std::to_string(coding) + "\n"));
        ASSERT_TRUE(liveRequest(f.session, true, 2));
        std::vector<Frame> frames;
        const Bytes sound = collectSound(f.secondary, 1, 3, &frames);
        ASSERT_EQ(sound.size(), 3u * 3072u) << "three 1024-byte blocks per tail, coding " << coding;
        if (coding == 0) {
            EXPECT_EQ(frames[0].payload[0] & 0x0F, 3);
        }
        EXPECT_EQ(sound.size() % 48, 0u) << "whole 48-byte pieces";
        // 9216 bytes are 73728 bits, or 24576 codes of 3 bits: 8192 samples for each tail.
        const std::vector<int16_t> pcm = decodeG726(sound);
        ASSERT_EQ(pcm.size(), 3u * 8192u);
        // The client plays these at 16000 samples per second.
        const std::vector<int16_t> settled(pcm.begin() + 2000, pcm.end());
        EXPECT_NEAR(dominantFrequency(settled, 16000), 1000, 10) << "coding " << coding;
    }
}

TEST(FrameSound, ImaBlocksOfModelsOneToThreeDecodeToTheTone) {
    Connected f;
    ASSERT_TRUE(f.open(1, {"--model", "2"}, "[CHANNEL+1]\naudio = 1\ntone = 500\ncoding = 2\n"));
    ASSERT_TRUE(liveRequest(f.session, true, 1));
    std::vector<Frame> frames;
    const Bytes sound = collectSound(f.secondary, 0, 4, &frames);
    ASSERT_EQ(sound.size(), 4u * 1024u);
    EXPECT_EQ(frames[0].payload[0] & 0x0F, 1);
    // Each 1024-byte tail holds 64 blocks of 16 bytes, 25 samples each.
    const std::vector<int16_t> pcm = decodeIma(sound, 16);
    ASSERT_EQ(pcm.size(), 4u * 64u * 25u);
    // No samples are skipped here, since each block carries its own starting state.
    EXPECT_NEAR(dominantFrequency(pcm, 8000), 500, 10);
}

TEST(FrameSound, SoundKeepsPaceWithThePictures) {
    Connected f;
    ASSERT_TRUE(f.open(1, {}, "[CHANNEL+1]\naudio = 1\n"));
    ASSERT_TRUE(liveRequest(f.session, true, 1));
    std::vector<Frame> frames;
    ASSERT_TRUE(collectFrames(f.secondary, 0, 90, &frames));  // three seconds
    // A tail lasts 8192 / 16000 = 0.512 seconds, so three seconds use up 5.9 of them; the bounds
    // leave room for the one sent ahead.
    int tails = 0;
    for (const Frame& fr : frames)
        tails += (fr.typeBits & 0x10) != 0;
    // 8192 samples a tail at 16000 a second: about two tails a second, one ahead.
    EXPECT_GE(tails, 6);
    EXPECT_LE(tails, 8);
}

TEST(AudioConnection, BlocksCarryTheLiveChannelsSound) {
    Simulator sim;
    ASSERT_TRUE(
        sim.start({}, "[GENERAL]\naudioConnection = 1\n[CHANNEL+3]\naudio = 1\ntone = 750\n"));
    Session s;
    ASSERT_TRUE(openSession(sim.port(), &s));
    Client audio;
    Message result;
    ASSERT_TRUE(openSecondary(sim.port(), 2, s.loginId, &audio, &result));
    // A zero at byte 22 of the result would mean that the connection was refused.
    ASSERT_NE(result.bytes[22], 0);
    EXPECT_TRUE(audio.silentFor(0.5)) << "nothing before a channel is live";
    ASSERT_TRUE(liveRequest(s, true, 3));
    Bytes sound;
    for (int i = 0; i < 3; ++i) {
        Message m;
        ASSERT_TRUE(audio.read(&m));
        ASSERT_EQ(m.type, 28);
        EXPECT_EQ(m.bytes[2], 2) << "channel field";
        EXPECT_EQ(be32(m.bytes, 11), 16000u) << "sample rate field";
        ASSERT_EQ(be32(m.bytes, 15), 3072u);
        // The sound follows a 19-byte header whose last four bytes give its length.
        sound.insert(sound.end(), m.bytes.begin() + 19, m.bytes.end());
    }
    // The three blocks are decoded in one run so that the decoder's state carries over from
    // message to message.
    const std::vector<int16_t> pcm = decodeG726(sound);
    EXPECT_NEAR(dominantFrequency(std::vector<int16_t>(pcm.begin() + 2000, pcm.end()), 16000), 750,
                10);
}

}  // namespace

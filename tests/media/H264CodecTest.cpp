/*
 * Checks H264Codec against the ffmpeg command as an independent decoder: a generated stream goes
 * through both, and the pictures are compared by PSNR, the audio byte for byte. Video units are
 * first wrapped as recorder payloads, and the codec must be initialized with size, depth and pitch
 * before Decode can give a picture. Stuffing and DecodeAudio are called on a codec that was not
 * initialized. The refusal tests fill the output with 0xCD beforehand, so a write past the stated
 * capacity shows up as a changed byte.
 */
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <random>
#include <string>

#include "VideoTestHelpers.h"
#include "media/H264Codec.h"
#include "support/TempDir.h"

namespace {

using video_test::Bytes;

class H264CodecTest : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture object for each test, so this member is constructed afresh
    // and tests can reuse names such as a.h264.
    veyra_test::TempDir dir_;
};

// Decodes every access unit of a stream as coding 0/2 payloads and compares
// each picture with the ffmpeg command's decode of the same stream.
void expectMatchesFfmpeg(const std::string& streamPath, const Bytes& stream, int outW, int outH,
                         int bpp, const std::string& pixFmt, const std::string& scale,
                         const std::string& refPath) {
    Bytes reference = video_test::ffmpegDecode(streamPath, refPath, pixFmt, scale);
    const size_t frameBytes = size_t(outW * outH * bpp / 8);
    // An ASSERT in this helper returns from the helper only; the calling test goes on with its
    // next line.
    ASSERT_GT(reference.size(), 0u);
    ASSERT_EQ(reference.size() % frameBytes, 0u);

    H264Codec codec;
    // The pitch is exactly one row, 704 * 24 / 8 = 2112 bytes for example, because the raw ffmpeg
    // output has no padding between rows and the buffers are compared as flat memory.
    ASSERT_TRUE(codec.initialize(outW, outH, bpp, outW * bpp / 8));
    Bytes picture(frameBytes);
    size_t shown = 0;
    double worst = 99;
    for (const Bytes& au : video_test::splitAccessUnits(stream)) {
        Bytes payload = video_test::recorderPayload(au, 0);
        // A unit without a picture is skipped here, not failed; the count after the loop catches
        // it. Skipping without counting also keeps `shown` as the index of the next reference
        // picture.
        if (!codec.Decode(H264Codec::VENDOR::kRecorder, payload.data(), payload.size(), outW, outH,
                          picture.data(), picture.size(), false))
            continue;
        // Must come before the PSNR call, which would otherwise read behind the last reference
        // picture if the codec gave too many.
        ASSERT_LT(shown, reference.size() / frameBytes);
        double db =
            video_test::psnr(picture.data(), reference.data() + shown * frameBytes, frameBytes);
        // Keeps the lowest value, so one bad picture fails the test even when the average is good.
        worst = std::min(worst, db);
        ++shown;
    }
    EXPECT_EQ(shown, reference.size() / frameBytes);  // one picture per access unit, none late
    EXPECT_GE(worst, 40.0);
    printf("decode %dx%d bpp %d: %zu pictures, worst PSNR %.2f dB\n", outW, outH, bpp, shown,
           worst);
}

TEST_F(H264CodecTest, PicturesMatchTheFfmpegDecode) {
    const std::string path = dir_.file("a.h264");
    Bytes stream = video_test::makeH264Stream(path, 704, 480, 24, 10);
    ASSERT_FALSE(stream.empty());
    expectMatchesFfmpeg(path, stream, 704, 480, 24, "bgr24", "", dir_.file("ref24.raw"));
    expectMatchesFfmpeg(path, stream, 704, 480, 32, "bgra", "", dir_.file("ref32.raw"));
}

TEST_F(H264CodecTest, StreamOfAnotherSizeIsScaledIntoThePicture) {
    // The recorder's resolution code says 704 x 480, the stream is 352 x 240
    // (and the other way round): the picture is scaled, never overrun.
    const std::string small = dir_.file("small.h264");
    Bytes s = video_test::makeH264Stream(small, 352, 240, 8, 4);
    expectMatchesFfmpeg(small, s, 704, 480, 24, "bgr24", "704:480", dir_.file("up.raw"));
    const std::string big = dir_.file("big.h264");
    // Height shrinks by 2.4 (576 to 240) but width by 2, so this case also covers scaling that
    // changes the aspect ratio.
    Bytes b = video_test::makeH264Stream(big, 704, 576, 8, 4);
    expectMatchesFfmpeg(big, b, 352, 240, 32, "bgra", "352:240", dir_.file("down.raw"));
}

TEST_F(H264CodecTest, PictureThatDoesNotFitIsNotWritten) {
    Bytes stream = video_test::makeH264Stream(dir_.file("a.h264"), 352, 240, 2, 2);
    auto units = video_test::splitAccessUnits(stream);
    ASSERT_FALSE(units.empty());
    Bytes payload = video_test::recorderPayload(units[0], 0);
    // Each row breaks one condition. The narrow pitch of 1056 bytes is below the 1408 a 32-bit row
    // needs, yet its capacity would hold the full picture, so only the pitch can be the cause. The
    // short capacity still initializes, since initialize is not told the buffer size; Decode has
    // to refuse it.
    struct {
        const char* what;
        int w, h, bpp, pitch;
        size_t capacity;
        bool initialized;
    } cases[] = {
        {"capacity one byte short", 352, 240, 24, 352 * 3, 352 * 3 * 240 - 1, true},
        {"pitch narrower than a row", 352, 240, 32, 352 * 3, 352 * 4 * 240, false},
        {"unknown pixel format", 352, 240, 16, 352 * 2, 352 * 2 * 240, false},
        {"no size", 0, 0, 24, 0, 1000, false},
    };
    for (const auto& c : cases) {
        H264Codec codec;
        EXPECT_EQ(codec.initialize(c.w, c.h, c.bpp, c.pitch), c.initialized) << c.what;
        // The 64 extra bytes lie behind the capacity given to Decode, so a small overrun lands in
        // memory the test can inspect.
        Bytes picture(c.capacity + 64, 0xCD);
        EXPECT_EQ(codec.Decode(H264Codec::VENDOR::kRecorder, payload.data(), payload.size(), c.w,
                               c.h, picture.data(), c.capacity, false),
                  nullptr)
            << c.what;
        // Compares the whole buffer, not just the guard: a refused picture must not be partly
        // written either.
        EXPECT_EQ(picture, Bytes(c.capacity + 64, 0xCD)) << c.what;
    }
    // The same frame with the whole capacity is decoded: the refusals above
    // come from the capacity and the settings, not from the frame.
    H264Codec codec;
    ASSERT_TRUE(codec.initialize(352, 240, 24, 352 * 3));
    Bytes picture(352 * 3 * 240, 0xCD);
    EXPECT_NE(codec.Decode(H264Codec::VENDOR::kRecorder, payload.data(), payload.size(), 352, 240,
                           picture.data(), picture.size(), false),
              nullptr);
}

TEST_F(H264CodecTest, GarbageGivesNoPictureAndNoHarm) {
    H264Codec codec;
    ASSERT_TRUE(codec.initialize(352, 240, 24, 352 * 3));
    Bytes picture(352 * 240 * 3);
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(3);
    for (int i = 0; i < 200; ++i) {
        Bytes junk(rng() % 4000);
        for (auto& b : junk)
            b = uint8_t(rng());
        // More than 12 bytes guarantees that index 11 exists and that at least one random byte
        // follows the start code, which sits directly behind the first eight bytes. Without it,
        // random data would seldom get as far as the NAL parsing.
        if (junk.size() > 12 && i % 2) {  // now and then a start code and a slice type
            junk[8] = junk[9] = junk[10] = 0;
            junk[11] = 1;
        }
        // The result is ignored because random input may or may not yield a picture; the loop only
        // requires that the call returns. Every third round uses kSlices.
        codec.Decode(i % 3 ? H264Codec::VENDOR::kRecorder : H264Codec::VENDOR::kSlices, junk.data(),
                     junk.size(), 352, 240, picture.data(), picture.size(), false);
    }
    uint8_t prefixOnly[8] = {};
    EXPECT_EQ(codec.Decode(H264Codec::VENDOR::kRecorder, prefixOnly, 8, 352, 240, picture.data(),
                           picture.size(), false),
              nullptr);
    EXPECT_EQ(codec.Decode(H264Codec::VENDOR(7), prefixOnly, 8, 352, 240, picture.data(),
                           picture.size(), false),
              nullptr);
}

TEST(H264CodecStuffingTest, StartsTheAccessUnitWithAFourByteStartCode) {
    // Nine bytes with a second, three-byte start code inside. Only the first start code may be
    // widened, so a valid result is 4 + 9 = 13 bytes and the inner one stays as it is.
    const Bytes body = {0x67, 0x42, 0x00, 0x1E, 0, 0, 1, 0x68, 0xCE};
    auto with = [&](Bytes head) {
        head.insert(head.end(), body.begin(), body.end());
        return head;
    };
    Bytes four = with({0, 0, 0, 1});
    // Bytes ahead of the first start code are dropped, so 0x09 0x10 vanish and the result is again
    // 13. With a three-byte start code the 12 input bytes grow by one, which is why a capacity of
    // 12 fails although the input itself would fit.
    struct {
        const char* what;
        Bytes in;
        size_t capacity;
        int result;
    } cases[] = {
        {"four-byte start code", with({0, 0, 0, 1}), 64, 13},
        {"three-byte start code", with({0, 0, 1}), 64, 13},
        {"bytes before the start code", with({0x09, 0x10, 0, 0, 1}), 64, 13},
        {"exact capacity", with({0, 0, 1}), 13, 13},
        {"one byte short", with({0, 0, 1}), 12, -1},
        {"no start code", Bytes{0x67, 0x42, 0, 0x1E}, 64, -1},
        {"empty", Bytes{}, 64, -1},
    };
    H264Codec codec;
    for (const auto& c : cases) {
        Bytes out(c.capacity + 8, 0xCD);
        int n = codec.Stuffing(out.data(), c.capacity, c.in.data(), true, c.in.size());
        EXPECT_EQ(n, c.result) << c.what;
        if (n > 0) {
            EXPECT_EQ(Bytes(out.begin(), out.begin() + n), four) << c.what;
        }
        EXPECT_EQ(out[c.capacity], 0xCD) << c.what;  // nothing past the capacity
    }
}

// An IMA ADPCM WAV file of 16-byte blocks (25 samples each), the form the
// ffmpeg command decodes as the oracle.
Bytes imaWav(const Bytes& blocks) {
    Bytes w;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            w.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        w.push_back(uint8_t(v));
        w.push_back(uint8_t(v >> 8));
    };
    auto tag = [&](const char* t) { w.insert(w.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 8 + 20 for the format chunk, 8
    // for the data header. With 1024 bytes of blocks that is 1064.
    u32(uint32_t(4 + 8 + 20 + 8 + blocks.size()));
    tag("WAVE");
    tag("fmt ");
    u32(20);
    u16(0x11);  // IMA ADPCM
    u16(1);
    u32(8000);
    // Average bytes per second: 8000 samples at 25 per 16-byte block give 5120.
    u32(8000 * 16 / 25);
    u16(16);  // block align
    u16(4);   // bits per sample
    // Size of the extension that follows, the two-byte samples-per-block field.
    u16(2);
    // The 4-byte block header holds the first sample, and the other 12 bytes hold 24 four-bit
    // codes: 1 + 24 = 25.
    u16(25);  // samples per block
    tag("data");
    u32(uint32_t(blocks.size()));
    w.insert(w.end(), blocks.begin(), blocks.end());
    return w;
}

TEST_F(H264CodecTest, AudioMatchesTheFfmpegDecode) {
    std::mt19937 rng(5);
    Bytes blocks(16 * 64);  // one 1024-byte audio part
    for (size_t b = 0; b < blocks.size(); b += 16) {
        for (size_t k = 0; k < 16; ++k)
            blocks[b + k] = uint8_t(rng());
        // The step table has 89 entries, so a fully random byte could be an invalid index, and the
        // two decoders might treat that differently.
        blocks[b + 2] = uint8_t(rng() % 89);  // step index 0..88
        blocks[b + 3] = 0;
    }
    Bytes wav = imaWav(blocks);
    ASSERT_TRUE(veyra_test::writeFile(dir_.file("a.wav"), std::string(wav.begin(), wav.end())));
    ASSERT_TRUE(video_test::runFfmpeg(
        {"-i", dir_.file("a.wav"), "-f", "s16le", "-acodec", "pcm_s16le", dir_.file("a.pcm")}));
    std::string reference = veyra_test::readFile(dir_.file("a.pcm"));
    // 25 samples of two bytes make 50 bytes per block.
    ASSERT_EQ(reference.size(), 64u * 50);

    H264Codec codec;
    Bytes pcm(64 * 50 + 16, 0xCD);
    int n = codec.DecodeAudio(blocks.data(), blocks.size(), pcm.data(), 64 * 50);
    ASSERT_EQ(n, 64 * 50);
    EXPECT_EQ(std::string(pcm.begin(), pcm.begin() + n), reference);
    EXPECT_EQ(pcm[size_t(n)], 0xCD);

    // Only whole blocks, and only as many as fit the output.
    struct {
        size_t inLength, capacity;
        int bytes;
    } cases[] = {{40, 1000, 100}, {1024, 120, 100}, {1024, 49, 0}, {15, 1000, 0}, {0, 1000, 0}};
    for (const auto& c : cases) {
        Bytes out(c.capacity + 16, 0xCD);
        int got = codec.DecodeAudio(blocks.data(), c.inLength, out.data(), c.capacity);
        EXPECT_EQ(got, c.bytes) << c.inLength << " " << c.capacity;
        if (got > 0) {
            // Each block carries its own start sample and step index, so a shorter run must equal
            // the beginning of the full decode.
            EXPECT_EQ(std::string(out.begin(), out.begin() + got),
                      reference.substr(0, size_t(got)));
        }
        EXPECT_EQ(out[c.capacity], 0xCD);
    }
}

}  // namespace

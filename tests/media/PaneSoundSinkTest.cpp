#include <gtest/gtest.h>

#include <vector>

#include "media/H264Codec.h"
#include "media/PaneSoundSink.h"
#include "media/SoundOutput.h"

namespace {

// The silent backend (the factory gives none): the ring behaves as with a
// device, so the write position shows what was played.
class PaneSoundSinkTest : public ::testing::Test {
  protected:
    PaneSoundSinkTest()
        : output([] { return std::unique_ptr<SoundOutputBackend>(); }), sink(output) {
        output.open(1, 8000);
        output.start();
        sink.setModel(6);
        sink.setSoundOn(true);
        sink.setAudioPane(2);
        codec.initialize(352, 240, 24, 352 * 3);  // as the pane's first frame does
    }
    size_t played() const { return output.writePosition(); }
    // Bytes of `bytes / 16` IMA ADPCM blocks (a valid 4-byte block header, then
    // codes); the same bytes serve as G.723 codes.
    void feed(int pane, size_t bytes, uint16_t coding = 5) {
        std::vector<uint8_t> audio(bytes, 0x5A);
        for (size_t b = 0; b + 16 <= bytes; b += 16)
            audio[b] = audio[b + 1] = audio[b + 2] = audio[b + 3] = 0;
        sink.audioPart(pane, coding, CDataHdr(), audio.data(), audio.size(), codec);
    }

    SoundOutput output;
    media::PaneSoundSink sink;
    H264Codec codec;
};

TEST_F(PaneSoundSinkTest, OnlyTheAudioPaneIsHeardWhileSoundIsOn) {
    feed(1, 96);
    EXPECT_EQ(played(), 0u) << "another pane's sound is not played";
    feed(2, 48);  // switches the output to 16000 samples per second (with a head start)
    EXPECT_EQ(output.rate(), 16000) << "models 4 to 9 play at 16000 samples per second";
    const size_t before = played();
    feed(2, 96);
    EXPECT_EQ(played() - before, 512u) << "two 48-byte pieces make 2 x 128 samples";
    sink.setSoundOn(false);
    const size_t off = played();
    feed(2, 96);
    EXPECT_EQ(played(), off);
}

TEST_F(PaneSoundSinkTest, ModelsOneToThreeDecodeThroughThePanesCodecAtEightThousand) {
    sink.setModel(2);
    output.switchRate(16000);
    feed(2, 16);
    EXPECT_EQ(output.rate(), 8000);
    const size_t before = played();
    feed(2, 32);  // two 16-byte IMA ADPCM blocks of 25 samples
    EXPECT_EQ(played() - before, 100u);
}

TEST_F(PaneSoundSinkTest, CodingZeroCarriesNoSoundToPlay) {
    sink.setModel(2);
    output.switchRate(16000);
    const size_t before = played();
    feed(2, 32, 0);
    EXPECT_EQ(played(), before) << "coding 0 sound was played";
    EXPECT_EQ(output.rate(), 16000) << "coding 0 sound switched the output";
    feed(2, 32, 2);
    EXPECT_EQ(output.rate(), 8000) << "coding 2 sound is played";
    const size_t switched = played();
    feed(2, 32, 2);
    EXPECT_EQ(played() - switched, 100u) << "two blocks of 25 samples";
}

TEST_F(PaneSoundSinkTest, AClosedGateSwitchesTheAudioPaneOff) {
    bool forward = false;
    sink.setGate([&forward] { return forward; });
    feed(2, 48);
    EXPECT_EQ(played(), 0u);
    EXPECT_EQ(sink.audioPane(), -1);
    forward = true;
    sink.setAudioPane(2);
    feed(2, 48);
    const size_t before = played();
    feed(2, 48);
    EXPECT_EQ(played() - before, 256u);
}

}  // namespace

/*
 * Records H.264 and sound through DBAVIFile and reads the finished files back in two independent
 * ways: a RIFF walker that checks headers, indexes and chunks, and probing, decoding and stream
 * copying through the avi_test helpers. The fixture makes one set of 30 encoded frames for the
 * whole suite, and record plays them into an open file, noting what was accepted. Index and
 * segment limits are lowered where a test needs to reach them with little data. A file must be
 * closed, by close, the destructor or another open, before it is walked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "AviTestHelpers.h"
#include "media/DBAVIFile.h"
#include "support/RiffWalker.h"
#include "support/TempDir.h"

namespace {

using avi_test::AccessUnit;

const uint8_t* bytesOf(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// The sound a recorder sends along with each frame at 15 frames per second.
struct SoundFormat {
    const char* name;
    // Goes to open as the coding, and also decides whether open is told of one channel or none.
    int formatTag;  // 0: no audio stream
    int samplesPerSecond;
    int blockAlign;
    size_t chunkBytes;   // one writeAudio call
    // For PCM, 16000 samples of 2 bytes at 15 frames per second are about 2133 bytes a frame, and
    // 8 chunks of 256 give 2048. For IMA, 21 blocks of 25 samples give 525 of the 527 samples a
    // frame lasts.
    int chunksPerFrame;  // about one frame's time of sound
    const char* codecName;
};

const SoundFormat kNoSound = {"no sound", 0, 0, 0, 0, 0, ""};
const SoundFormat kImaAdpcm = {
    "coding 2: IMA ADPCM as received", 17, 7907, 16, 16, 21, "adpcm_ima_wav"};
const SoundFormat kPcm = {"coding 5: 16 kHz PCM", 1, 16000, 2, 256, 8, "pcm_s16le"};

// Audio chunks the decoders accept: IMA blocks with a valid header.
std::string audioChunk(const SoundFormat& f, std::mt19937& rng) {
    std::string chunk(f.chunkBytes, '\0');
    for (auto& c : chunk)
        c = char(rng());
    // An IMA block begins with a two-byte predictor, a step index and a reserved byte. The step
    // table has 89 entries, so the index must stay within 0 to 88; a purely random byte would make
    // decoders report errors.
    if (f.formatTag == 17) {
        chunk[2] = char(rng() % 89);  // step index
        chunk[3] = 0;
    }
    return chunk;
}

// Records `units` (from `first`) with the sound format; each frame's sound
// follows it, as the frame path writes it.
struct Recording {
    // One result per frame offered, counted from `first`: entry 0 belongs to units[first].
    std::vector<bool> videoAccepted;
    // Holds the accepted chunks alone, in order, so it can be compared directly with the chunks
    // found in the file.
    std::vector<std::string> audio;
    bool closed = false;
};

Recording record(DBAVIFile& avi, const std::vector<AccessUnit>& units, const SoundFormat& sound,
                 size_t first = 0) {
    Recording r;
    // The fixed seed gives the same sound on each run, so a failing file can be made again.
    std::mt19937 rng(1);
    for (size_t i = first; i < units.size(); ++i) {
        r.videoAccepted.push_back(
            avi.writeVideo(bytesOf(units[i].bytes), units[i].bytes.size(), units[i].key));
        for (int c = 0; c < sound.chunksPerFrame; ++c) {
            std::string chunk = audioChunk(sound, rng);
            if (avi.writeAudio(bytesOf(chunk), chunk.size())) r.audio.push_back(chunk);
        }
    }
    // Part of the result, since buffered data may fail to reach the disk only when the file is
    // closed.
    r.closed = avi.close();
    return r;
}

bool openAvi(DBAVIFile& avi, const std::string& path, const SoundFormat& sound, double fps = 15,
             int width = 704, int height = 480) {
    // The 3 is the channel number that channel() is expected to give back.
    return avi.open(path, 3, width, height, fps, sound.blockAlign, sound.samplesPerSecond,
                    sound.formatTag ? 1 : 0, sound.formatTag);
}

// Splits its data by lifetime: the encoded frames are made once and shared read-only by the tests,
// while each test gets its own folder for output.
class DBAVIFileTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new veyra_test::TempDir;
        // 30 frames with a key frame at every tenth: 0, 10 and 20. Several tests depend on these
        // positions.
        units_ = new std::vector<AccessUnit>(avi_test::makeH264(dir_->path(), 30, 10));
    }
    static void TearDownTestSuite() {
        delete units_;
        delete dir_;
    }
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test indexes into an
        // incomplete set of frames.
        ASSERT_EQ(units().size(), 30u) << "could not make H.264 with the ffmpeg command";
    }
    static const std::vector<AccessUnit>& units() { return *units_; }

    // GoogleTest builds a new fixture object for each test, so file names may repeat between
    // tests.
    veyra_test::TempDir tmp;

  private:
    static veyra_test::TempDir* dir_;
    static std::vector<AccessUnit>* units_;
};

veyra_test::TempDir* DBAVIFileTest::dir_ = nullptr;
std::vector<AccessUnit>* DBAVIFileTest::units_ = nullptr;

TEST_F(DBAVIFileTest, RecordsFilesThatFfmpegReadsBackUnchanged) {
    for (const SoundFormat& sound : {kNoSound, kImaAdpcm, kPcm}) {
        SCOPED_TRACE(sound.name);
        // The coding is part of the name, so the three recordings do not overwrite each other.
        std::string path = tmp.file(std::string("rec-") + std::to_string(sound.formatTag) + ".avi");
        DBAVIFile avi;
        ASSERT_TRUE(openAvi(avi, path, sound));
        EXPECT_TRUE(avi.isOpen());
        EXPECT_EQ(avi.channel(), 3);
        EXPECT_EQ(avi.hasAudioStream(), sound.formatTag != 0);
        Recording r = record(avi, units(), sound);
        ASSERT_TRUE(r.closed);
        EXPECT_FALSE(avi.isOpen());

        auto info = veyra_test::walkAvi(path);
        ASSERT_TRUE(info.ok()) << info.errorText();
        // 1000000 / 15 is 66666.67, cut down to whole microseconds.
        EXPECT_EQ(info.usPerFrame, 66666u);
        EXPECT_EQ(info.width, 704u);
        EXPECT_EQ(info.height, 480u);
        // Main header: has an index and chunk types to trust; every chunk of
        // both streams; a buffer of the largest chunk and 512 bytes, read at
        // the whole frame rate.
        EXPECT_EQ(info.flags, 0x810u);
        EXPECT_EQ(info.streamCount, sound.formatTag ? 2u : 1u);
        // The main header's total counts the chunks of both streams, unlike dmlhFrames below,
        // which counts video alone.
        EXPECT_EQ(info.totalFrames, 30u + r.audio.size());
        // Starts from the size of a sound chunk, so the maximum covers both streams; without sound
        // it is 0 and the video decides.
        size_t largest = sound.chunkBytes;
        for (const auto& u : units())
            largest = std::max(largest, u.bytes.size());
        EXPECT_EQ(info.suggestedBuffer, largest + 512);
        EXPECT_EQ(info.maxBytesPerSec, (largest + 512) * 15);
        ASSERT_EQ(info.streams.size(), sound.formatTag ? 2u : 1u);
        EXPECT_EQ(info.streams[0].handler, "h264");
        EXPECT_EQ(info.streams[0].scale, 65536u);
        // The rate is the frame rate times the scale: 15 * 65536 = 983040.
        EXPECT_EQ(info.streams[0].rate, 983040u);
        EXPECT_EQ(info.dmlhFrames, 30u);
        ASSERT_EQ(info.streams[0].entries.size(), 30u);
        for (size_t i = 0; i < 30; ++i) {
            // The key flags come back from the index, where a player looks for places to seek to.
            EXPECT_EQ(info.streams[0].entries[i].key, units()[i].key) << "frame " << i;
            EXPECT_EQ(info.streams[0].entries[i].size, units()[i].bytes.size()) << "frame " << i;
        }

        auto probe = avi_test::probeStreams(path);
        ASSERT_EQ(probe.size(), info.streams.size());
        EXPECT_EQ(probe[0]["codec_name"], "h264");
        EXPECT_EQ(probe[0]["width"], "704");
        EXPECT_EQ(probe[0]["height"], "480");
        EXPECT_EQ(probe[0]["r_frame_rate"], "15/1");
        EXPECT_EQ(probe[0]["nb_read_packets"], "30");
        EXPECT_EQ(probe[0]["duration"], "2.000000");
        if (sound.formatTag) {
            EXPECT_EQ(probe[1]["codec_name"], sound.codecName);
            EXPECT_EQ(probe[1]["sample_rate"], std::to_string(sound.samplesPerSecond));
            EXPECT_EQ(probe[1]["channels"], "1");
            EXPECT_EQ(probe[1]["nb_read_packets"], std::to_string(r.audio.size()));
            ASSERT_EQ(info.streams[1].entries.size(), r.audio.size());
            // Reading the last chunk through its index entry shows that the positions are still
            // right at the end of the stream.
            EXPECT_EQ(veyra_test::readChunkData(path, info.streams[1].entries.back()),
                      r.audio.back());
        }
        EXPECT_EQ(avi_test::decodeErrors(path), "");
        // The video taken out of the file must equal the written frames byte for byte, not merely
        // decode.
        EXPECT_EQ(avi_test::copyVideo(path, tmp.path()), avi_test::joined(units()));
    }
}

TEST_F(DBAVIFileTest, SoundStreamHeadersFollowTheCoding) {
    struct Expect {
        const SoundFormat* sound;
        // IMA is described in blocks: 25 samples in 16 bytes, so the scale is 25 and the rate
        // 7907. PCM is described in single samples of 2 bytes, with a scale of 1.
        uint32_t scale, rate, sampleSize, suggested;
        // wave format: tag, channels, rate, bytes per second, block align, bits, extra size
        uint32_t wave[7];
        // A 16-byte IMA block spends 4 bytes on its header, which holds one sample. The other 12
        // bytes hold two samples each, giving 12 * 2 + 1 = 25.
        int samplesPerBlock;  // -1: none
    } cases[] = {
        {&kImaAdpcm, 25, 7907, 16, 1024, {17, 1, 7907, 5060, 16, 4, 2}, 25},
        {&kPcm, 1, 16000, 2, 0, {1, 1, 16000, 32000, 2, 16, 0}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sound->name);
        std::string path = tmp.file("h.avi");
        DBAVIFile avi;
        ASSERT_TRUE(openAvi(avi, path, *c.sound));
        // One key frame is enough, because these checks concern the headers and not the data.
        ASSERT_TRUE(avi.writeVideo(bytesOf(units()[0].bytes), units()[0].bytes.size(), true));
        ASSERT_TRUE(avi.close());
        auto info = veyra_test::walkAvi(path);
        ASSERT_TRUE(info.ok()) << info.errorText();
        ASSERT_EQ(info.streams.size(), 2u);
        const auto& a = info.streams[1];
        EXPECT_EQ(a.type, "auds");
        EXPECT_EQ(a.scale, c.scale);
        EXPECT_EQ(a.rate, c.rate);
        EXPECT_EQ(a.sampleSize, c.sampleSize);
        EXPECT_EQ(a.suggestedBuffer, c.suggested);
        ASSERT_EQ(a.format.size(), 40u);
        // The fields are little-endian. The shift binds tighter than the bitwise or, so the second
        // byte is moved up before the two are joined.
        auto u16 = [&](size_t at) { return uint32_t(a.format[at] | a.format[at + 1] << 8); };
        auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
        // The offsets are those of the fields in WAVEFORMATEX: two 16-bit values, two 32-bit
        // values, then three 16-bit values.
        uint32_t wave[7] = {u16(0), u16(2), u32(4), u32(8), u16(12), u16(14), u16(16)};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(wave[i], c.wave[i]) << "wave format field " << i;
        // The samples per block follow the 18 bytes of the common wave format. PCM has an extra
        // size of 0, so nothing there is checked.
        if (c.samplesPerBlock > 0) {
            EXPECT_EQ(int(u16(18)), c.samplesPerBlock);
        }
    }
}

TEST_F(DBAVIFileTest, FrameRateGivesTheFrameTimeAndStreamRate) {
    struct Case {
        double fps;
        // The frame time is cut to whole microseconds and the rate is fps * 65536. For 7.5 frames
        // per second that is 133333 and 491520; for 1.5625 it is 640000 and 102400.
        uint32_t usPerFrame, rate;
        const char* probed;
    } cases[] = {
        {30, 33333, 1966080, "30/1"},   {15, 66666, 983040, "15/1"},
        {7.5, 133333, 491520, "15/2"},  {25, 40000, 1638400, "25/1"},
        {6.25, 160000, 409600, "25/4"}, {1.5625, 640000, 102400, "25/16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fps);
        std::string path = tmp.file("r.avi");
        DBAVIFile avi;
        ASSERT_TRUE(openAvi(avi, path, kNoSound, c.fps));
        for (int i = 0; i < 3; ++i)
            avi.writeVideo(bytesOf(units()[size_t(i)].bytes), units()[size_t(i)].bytes.size(),
                           units()[size_t(i)].key);
        ASSERT_TRUE(avi.close());
        auto info = veyra_test::walkAvi(path);
        ASSERT_TRUE(info.ok()) << info.errorText();
        EXPECT_EQ(info.usPerFrame, c.usPerFrame);
        EXPECT_EQ(info.streams[0].rate, c.rate);
        // The probe reduces rate over scale to lowest terms: 102400 / 65536 becomes 25/16.
        EXPECT_EQ(avi_test::probeStreams(path).at(0)["r_frame_rate"], c.probed);
    }
}

TEST_F(DBAVIFileTest, VideoStartsAtTheFirstKeyFrame) {
    std::string path = tmp.file("k.avi");
    DBAVIFile avi;
    ASSERT_TRUE(openAvi(avi, path, kPcm));
    // The refusal is announced on standard output, so the output has to be captured before the
    // first frame is offered.
    testing::internal::CaptureStdout();
    Recording r = record(avi, units(), kPcm, 3);  // joins in the middle of a GOP
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(r.closed);
    // Entry i stands for frame i + 3. The next key frame is 10, so frames 3 to 9 are refused and
    // the 20 frames from 10 on are kept.
    for (size_t i = 0; i < r.videoAccepted.size(); ++i)
        EXPECT_EQ(r.videoAccepted[i], i + 3 >= 10) << "frame " << i + 3;
    EXPECT_NE(out.find("DBAVIFile::writeVideo not I frame\n"), std::string::npos);

    auto info = veyra_test::walkAvi(path);
    ASSERT_TRUE(info.ok()) << info.errorText();
    ASSERT_EQ(info.streams[0].entries.size(), 20u);
    // The first stored frame must be the key frame itself; the one after it depends on it and must
    // not carry the flag.
    EXPECT_TRUE(info.streams[0].entries[0].key);
    EXPECT_FALSE(info.streams[0].entries[1].key);
    EXPECT_EQ(avi_test::decodeErrors(path), "");
    EXPECT_EQ(avi_test::copyVideo(path, tmp.path()), avi_test::joined(units(), 10));
}

TEST_F(DBAVIFileTest, ARecordingWithoutSoundGetsOneEmptyAudioChunk) {
    for (const SoundFormat& sound : {kImaAdpcm, kPcm}) {
        SCOPED_TRACE(sound.name);
        std::string path = tmp.file("quiet.avi");
        {
            // The object lives in its own block because the file is complete only after the
            // destructor has run, and the walk comes after that.
            DBAVIFile avi;
            ASSERT_TRUE(openAvi(avi, path, sound));
            for (const auto& u : units())
                avi.writeVideo(bytesOf(u.bytes), u.bytes.size(), u.key);
            // The destructor finishes the file, as when the program closes.
        }
        auto info = veyra_test::walkAvi(path);
        ASSERT_TRUE(info.ok()) << info.errorText();
        ASSERT_EQ(info.streams.size(), 2u);
        // A declared audio stream is not left without chunks: 16 zero bytes stand in for the sound
        // that never came, the same amount for both codings.
        ASSERT_EQ(info.streams[1].entries.size(), 1u);
        EXPECT_EQ(info.streams[1].entries[0].size, 16u);
        EXPECT_EQ(veyra_test::readChunkData(path, info.streams[1].entries[0]),
                  std::string(16, '\0'));
        EXPECT_EQ(avi_test::decodeErrors(path), "");
    }
}

TEST_F(DBAVIFileTest, TheChunkAfter4028StartsASecondStandardIndex) {
    // Odd-sized chunks: each is padded with one zero byte, which the walker
    // checks against the parent lists and the index sizes.
    std::string path = tmp.file("many.avi");
    DBAVIFile avi;
    ASSERT_TRUE(openAvi(avi, path, kPcm));
    // These bytes are not valid H.264. That is enough, because this test looks at the container
    // alone and decodes nothing.
    const std::string tiny = "abc";
    for (int i = 0; i < 4029; ++i)
        ASSERT_TRUE(avi.writeVideo(bytesOf(tiny), tiny.size(), i % 100 == 0));
    const std::string sound(255, '\x11');
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(avi.writeAudio(bytesOf(sound), sound.size()));
    ASSERT_TRUE(avi.close());

    auto info = veyra_test::walkAvi(path);
    ASSERT_TRUE(info.ok()) << info.errorText();
    // A standard index holds 4028 entries, so 4029 frames give one full index and a second with a
    // single entry. The five sound chunks fit in one index, as each stream has its own.
    EXPECT_EQ(info.streams[0].superDurations, (std::vector<uint32_t>{4028, 1}));
    EXPECT_EQ(info.streams[1].superDurations, (std::vector<uint32_t>{5}));
    ASSERT_EQ(info.streams[0].entries.size(), 4029u);
    // Checked across all entries, so that one lost or repeated where the second index begins would
    // shift the key flags and show up.
    for (size_t i = 0; i < 4029; ++i) {
        ASSERT_EQ(info.streams[0].entries[i].size, 3u);
        ASSERT_EQ(info.streams[0].entries[i].key, i % 100 == 0) << i;
    }
    EXPECT_EQ(info.dmlhFrames, 4029u);
    EXPECT_EQ(info.dmlhSecond, 5u);
    EXPECT_EQ(info.streams[0].length, 4029u);
    // The length of PCM is counted in samples, not chunks: 5 * 255 is 1275 bytes, or 637 whole
    // samples of 2 bytes.
    EXPECT_EQ(info.streams[1].length, 5u * 255 / 2);
}

TEST_F(DBAVIFileTest, AStandardIndexNeverSpansMoreThanItsOffsetsCanHold) {
    // The span is lowered so that a few chunks reach it; the rule is the same
    // at the format's 4 GiB.
    const uint64_t span = 1 << 20;
    AviLimits limits;
    limits.indexSpan = span;
    std::string path = tmp.file("span.avi");
    DBAVIFile avi;
    // The limits are set before open, as in every test here that changes them.
    avi.setLimits(limits);
    ASSERT_TRUE(openAvi(avi, path, kNoSound));
    // An odd size, so each chunk takes 8 + 200001 + 1 = 200010 bytes. The seventh chunk after a
    // base would lie at 6 * 200010 + 8 = 1200068, past the span of 1048576. An index thus holds at
    // most six, and 20 chunks need at least four.
    std::string big(200001, '\x22');
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(avi.writeVideo(bytesOf(big), big.size(), true));
    ASSERT_TRUE(avi.close());

    auto info = veyra_test::walkAvi(path);
    ASSERT_TRUE(info.ok()) << info.errorText();
    const auto& v = info.streams[0];
    EXPECT_GE(v.indexes.size(), 4u);
    // Runs on across the indexes, as the entries are one list for the stream. Reaching 20 shows
    // that the indexes together cover every chunk.
    size_t e = 0;
    // An entry's offset points at the data, 8 bytes past the chunk's position, and is counted from
    // the base of its index.
    for (const auto& ix : v.indexes)
        for (uint32_t k = 0; k < ix.entries; ++k, ++e)
            EXPECT_LE(v.entries[e].chunkPos + 8 - ix.base, span);
    EXPECT_EQ(e, 20u);
}

TEST_F(DBAVIFileTest, LargeRecordingsContinueInAvixSegments) {
    AviLimits limits;
    // Thirty frames of roughly 30 KB each come to about 900 KB, well over two segments of 256 KB.
    limits.segmentBytes = 256 * 1024;
    std::string path = tmp.file("segments.avi");
    DBAVIFile avi;
    avi.setLimits(limits);
    ASSERT_TRUE(openAvi(avi, path, kPcm));
    auto bulky = avi_test::withFiller(units(), 30001);
    Recording r = record(avi, bulky, kPcm);
    ASSERT_TRUE(r.closed);

    auto info = veyra_test::walkAvi(path);
    ASSERT_TRUE(info.ok()) << info.errorText();
    ASSERT_GE(info.segments.size(), 3u);
    for (size_t i = 1; i < info.segments.size(); ++i)
        EXPECT_EQ(info.segments[i], "AVIX");
    EXPECT_EQ(info.segments[0], "AVI ");
    auto probe = avi_test::probeStreams(path);
    // The probe must count all 30 frames; a reader that stopped after the first segment would find
    // fewer.
    EXPECT_EQ(probe.at(0)["nb_read_packets"], "30");
    EXPECT_EQ(probe.at(1)["nb_read_packets"], std::to_string(r.audio.size()));
    EXPECT_EQ(avi_test::decodeErrors(path), "");
    EXPECT_EQ(avi_test::copyVideo(path, tmp.path()), avi_test::joined(bulky));
}

// Index limits lowered to 3 standard indexes of 4 chunks per stream: a file
// holds at most 12 chunks of each stream.
AviLimits tinyIndexes() {
    AviLimits limits;
    limits.indexEntries = 4;
    limits.superIndexEntries = 3;
    return limits;
}

TEST_F(DBAVIFileTest, AFullIndexContinuesInANewFileAtAKeyFrame) {
    auto units5 = avi_test::makeH264(tmp.path(), 30, 5);
    ASSERT_EQ(units5.size(), 30u);
    // A copy, so that the shared kPcm keeps its 8 chunks per frame for the other tests.
    SoundFormat sound = kPcm;
    // Twelve chunks last for six frames. At frame 5, a key frame, 10 are used and the next key
    // frame is beyond reach, so the file must change there and not wait until the index is full.
    sound.chunksPerFrame = 2;  // the sound's index fills first
    std::vector<std::string> paths = {tmp.file("rec.avi")};
    DBAVIFile avi;
    avi.setLimits(tinyIndexes());
    // The function receives the path of the file just finished and returns the next one. Recording
    // the names here lets the test visit the files in order.
    avi.setNextPath([&](const std::string& finished) {
        EXPECT_EQ(finished, paths.back());
        paths.push_back(tmp.file("rec-" + std::to_string(paths.size() + 1) + ".avi"));
        return paths.back();
    });
    ASSERT_TRUE(openAvi(avi, paths[0], sound));
    Recording r = record(avi, units5, sound);
    ASSERT_TRUE(r.closed);
    for (size_t i = 0; i < r.videoAccepted.size(); ++i)
        EXPECT_TRUE(r.videoAccepted[i]) << "frame " << i << " was lost to the change of file";

    // Each file starts at a key frame; together they hold every frame.
    ASSERT_EQ(paths.size(), 6u);
    std::string all;
    for (const auto& p : paths) {
        // Names the file in any failure message from this pass through the loop.
        SCOPED_TRACE(p);
        auto info = veyra_test::walkAvi(p);
        ASSERT_TRUE(info.ok()) << info.errorText();
        // There is one duration per standard index, so this count stays within the three that the
        // lowered limit allows.
        EXPECT_LE(info.streams[0].superDurations.size(), 3u);
        EXPECT_LE(info.streams[1].superDurations.size(), 3u);
        EXPECT_TRUE(info.streams[0].entries.at(0).key);
        EXPECT_EQ(avi_test::decodeErrors(p), "");
        all += avi_test::copyVideo(p, tmp.path());
    }
    // Joining the files in order shows frames that were lost, repeated or swapped at a change of
    // file.
    EXPECT_EQ(all, avi_test::joined(units5));
}

TEST_F(DBAVIFileTest, AFullIndexFarFromAKeyFrameGoesOnAtTheNextOne) {
    // Key frames fall at 0, 20 and 40. The index is full after 12 frames, so a change of file has
    // to wait eight frames for the next key frame.
    auto units20 = avi_test::makeH264(tmp.path(), 45, 20);
    ASSERT_EQ(units20.size(), 45u);
    DBAVIFile avi;
    avi.setLimits(tinyIndexes());
    std::string first = tmp.file("long.avi");
    // No next-path function is set and there is no sound, so the default naming is used and the
    // video index alone decides when the file is full.
    ASSERT_TRUE(openAvi(avi, first, kNoSound));
    testing::internal::CaptureStdout();
    Recording r = record(avi, units20, kNoSound);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(r.closed);
    EXPECT_NE(out.find("is full, recording goes on in"), std::string::npos) << out;

    // The default names count on from the first file's name.
    struct Part {
        std::string path;
        // A half-open range of frames. Frames 12 to 19 and 32 to 39 appear in no part: they come
        // after a full index and before the next key frame.
        size_t from, to;
    } parts[] = {
        {first, 0, 12}, {tmp.file("long-2.avi"), 20, 32}, {tmp.file("long-3.avi"), 40, 45}};
    for (const auto& p : parts) {
        SCOPED_TRACE(p.path);
        auto info = veyra_test::walkAvi(p.path);
        ASSERT_TRUE(info.ok()) << info.errorText();
        EXPECT_EQ(info.streams[0].entries.size(), p.to - p.from);
        EXPECT_EQ(avi_test::copyVideo(p.path, tmp.path()), avi_test::joined(units20, p.from, p.to));
    }
    // The caller must be told of each dropped frame, so the results have to match the gaps between
    // the files exactly.
    for (size_t i = 0; i < 45; ++i) {
        bool kept = i < 12 || (i >= 20 && i < 32) || i >= 40;
        EXPECT_EQ(r.videoAccepted[i], kept) << "frame " << i;
    }
}

TEST_F(DBAVIFileTest, AFailedWriteIsReportedAndLeavesAReadableFile) {
    // The limit moves through the file so that the failure hits every kind of
    // write: data chunks, reserved and finished indexes, segment headers.
    AviLimits limits;
    // With 8 sound chunks a frame, an index of four entries fills often, so index writes are
    // spread through the whole file.
    limits.indexEntries = 4;
    limits.segmentBytes = 64 * 1024;
    auto bulky = avi_test::withFiller(units(), 20001);
    std::string full = tmp.file("full.avi");
    {
        // An unrestricted run comes first, to measure the file whose size the limits below are
        // derived from.
        DBAVIFile avi;
        avi.setLimits(limits);
        ASSERT_TRUE(openAvi(avi, full, kPcm));
        ASSERT_TRUE(record(avi, bulky, kPcm).closed);
    }
    const uint64_t total = veyra_test::readFile(full).size();
    const uint64_t header = veyra_test::walkAvi(full).firstMoviData;
    const int steps = 31;
    for (int step = 0; step < steps; ++step) {
        // Step 0 allows 64 bytes past the start of the media data, so the headers fit and open can
        // succeed. Later steps move on by 1/31 of the media data plus 997 bytes.
        uint64_t limit = header + 64 + (total - header) * uint64_t(step) / steps + step * 997;
        SCOPED_TRACE(testing::Message() << "file size limit " << limit);
        std::string path = tmp.file("cut.avi");
        // Declared outside the block, because its contents are compared with the file after the
        // writer is gone.
        Recording r;
        testing::internal::CaptureStdout();
        {
            DBAVIFile avi;
            avi.setLimits(limits);
            // Lives in the same block as the writer, so the limit covers open, every write and
            // close.
            avi_test::FileSizeLimit cap(limit);
            ASSERT_TRUE(openAvi(avi, path, kPcm));
            r = record(avi, bulky, kPcm);
            EXPECT_FALSE(avi.isOpen());
        }
        std::string out = testing::internal::GetCapturedStdout();
        // Writes are buffered, so the error may surface at a later call than the one whose data
        // did not fit. A refused frame, a refused sound chunk or a failed close each count as a
        // report.
        bool allWritten = r.closed && r.audio.size() == 30u * kPcm.chunksPerFrame &&
                          std::count(r.videoAccepted.begin(), r.videoAccepted.end(), true) == 30;
        EXPECT_FALSE(allWritten) << "the failure was not reported";
        EXPECT_NE(out.find("DBAVIFile::close"), std::string::npos) << out;

        // What is in the file is a whole, indexed beginning of the recording.
        auto info = veyra_test::walkAvi(path);
        ASSERT_TRUE(info.ok()) << info.errorText();
        EXPECT_LE(info.fileSize, limit);
        const auto& video = info.streams.at(0).entries;
        // Counts the unbroken run of accepted frames from the start, which is the part of the
        // recording the file can be expected to hold.
        size_t accepted = 0;
        while (accepted < r.videoAccepted.size() && r.videoAccepted[accepted])
            ++accepted;
        ASSERT_LE(video.size(), accepted);
        // Only what sat in the write buffer may be lost: every full index
        // flushes it, and the sound's index fills twice a frame.
        EXPECT_GE(video.size() + 1, accepted);
        // The entries can be compared by position because the stored frames are the beginning of
        // the recording, without gaps.
        for (size_t i = 0; i < video.size(); ++i)
            ASSERT_EQ(veyra_test::readChunkData(path, video[i]), bulky[i].bytes) << i;
        const auto& audio = info.streams.at(1).entries;
        ASSERT_LE(audio.size(), r.audio.size());
        // The sound may fall short by at most one index's worth, here four chunks.
        EXPECT_GE(audio.size() + limits.indexEntries, r.audio.size());
        for (size_t i = 0; i < audio.size(); ++i)
            ASSERT_EQ(veyra_test::readChunkData(path, audio[i]), r.audio[i]) << i;
        // The frame count in the header must match what was saved, not what was offered.
        EXPECT_EQ(info.dmlhFrames, video.size());
        // Decoding and probing are done for steps 1, 7, 13, 19 and 25; the walk and the comparison
        // of chunks above are done for every step.
        if (step % 6 == 1) {
            EXPECT_EQ(avi_test::decodeErrors(path), "");
            EXPECT_EQ(avi_test::probeStreams(path).at(0)["nb_read_packets"],
                      std::to_string(video.size()));
        }
    }
}

TEST_F(DBAVIFileTest, OpenFailuresAreReported) {
    struct Case {
        const char* name;
        std::string path;
        int width;
        double fps;
        // Tag 85 is not among the codings accepted. An IMA block of 4 bytes would be all header,
        // with no room for coded samples.
        int formatTag, blockAlign;
        const char* message;
    } cases[] = {
        {"missing folder", tmp.file("no/such/folder.avi"), 704, 15, 1, 2,
         "DBAVIFile::open AVIFileOpen error "},
        {"no width", tmp.file("a.avi"), 0, 15, 1, 2, "DBAVIFile::open AVIFileCreateStream error"},
        {"no rate", tmp.file("a.avi"), 704, 0, 1, 2, "DBAVIFile::open AVIFileCreateStream error"},
        {"unknown sound coding", tmp.file("a.avi"), 704, 15, 85, 2,
         "DBAVIFile::makeAudioStreamIME6700 AVIFileCreateStream error"},
        {"IMA block too small", tmp.file("a.avi"), 704, 15, 17, 4,
         "DBAVIFile::makeAudioStreamIME6700 AVIFileCreateStream error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each row, so no state from one failure can affect the next.
        DBAVIFile avi;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(avi.open(c.path, 0, c.width, 480, c.fps, c.blockAlign, 16000, 1, c.formatTag));
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_FALSE(avi.isOpen());
        // A failed open leaves nothing to write to: both writes must return false even though
        // their arguments are valid.
        EXPECT_FALSE(avi.writeVideo(bytesOf(units()[0].bytes), units()[0].bytes.size(), true));
        EXPECT_FALSE(avi.writeAudio(bytesOf(units()[0].bytes), 16));
    }
}

TEST_F(DBAVIFileTest, BadArgumentsAreRefusedWithoutEndingTheRecording) {
    std::string path = tmp.file("args.avi");
    DBAVIFile avi;
    ASSERT_TRUE(openAvi(avi, path, kImaAdpcm));
    const auto& key = units()[0].bytes;
    // Captured and thrown away; what is printed for bad arguments is not part of this test.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(avi.writeVideo(nullptr, 100, true));
    EXPECT_FALSE(avi.writeAudio(bytesOf(key), 0));
    EXPECT_FALSE(avi.writeAudio(nullptr, 16));
    testing::internal::GetCapturedStdout();
    // A bad argument costs that one call, unlike a failed write to the disk, after which the
    // recording ends.
    EXPECT_TRUE(avi.isOpen());
    EXPECT_TRUE(avi.writeVideo(bytesOf(key), key.size(), true));
    ASSERT_TRUE(avi.close());
    auto info = veyra_test::walkAvi(path);
    ASSERT_TRUE(info.ok()) << info.errorText();
    // One entry, from the good call: the refused ones left no chunk behind.
    EXPECT_EQ(info.streams[0].entries.size(), 1u);

    // Without an audio stream, sound is refused.
    DBAVIFile silent;
    ASSERT_TRUE(openAvi(silent, tmp.file("v.avi"), kNoSound));
    EXPECT_FALSE(silent.writeAudio(bytesOf(key), 16));
}

TEST_F(DBAVIFileTest, OpeningAgainFinishesTheFileBefore) {
    std::string a = tmp.file("a.avi"), b = tmp.file("b.avi");
    DBAVIFile avi;
    ASSERT_TRUE(openAvi(avi, a, kPcm));
    for (size_t i = 0; i < 5; ++i)
        avi.writeVideo(bytesOf(units()[i].bytes), units()[i].bytes.size(), units()[i].key);
    // The second open comes without a close, so it has to finish the first file on its own.
    ASSERT_TRUE(openAvi(avi, b, kPcm));
    EXPECT_EQ(avi.path(), b);
    // The first file is read while the object still has the second one open, which shows that its
    // headers and indexes were written at the change and not left for the destructor.
    auto info = veyra_test::walkAvi(a);
    ASSERT_TRUE(info.ok()) << info.errorText();
    EXPECT_EQ(info.streams[0].entries.size(), 5u);
    EXPECT_EQ(avi_test::copyVideo(a, tmp.path()), avi_test::joined(units(), 0, 5));
}

}  // namespace

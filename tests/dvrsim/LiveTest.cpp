// Live streams: which channels flow, and whether what flows decodes, with
// outside decoders, to the pictures the resolution code names.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>

#include "MediaOracle.h"
#include "SimHarness.h"
#include "support/TempDir.h"

namespace {

using namespace simtest;

// Frames of `frames` decoded by the ffmpeg command from a file of the
// prefixed H.264 stream; every frame must decode.
bool decodePrefixed(const std::vector<Frame>& frames, int* width, int* height, Gray* gray,
                    std::string* error) {
    // The directory has to outlive both commands below, which open the stream by its path.
    veyra_test::TempDir dir;
    const std::string path = dir.file("live.h264");
    const Bytes stream = annexBFromPrefixed(frames);
    if (!veyra_test::writeFile(path, std::string(stream.begin(), stream.end()))) return false;
    int count = 0;
    if (!probeVideo(path, width, height, &count, error)) return false;
    // A decoder may drop a damaged frame and carry on, so a good exit is not enough: the number of
    // frames read has to equal the number received.
    if (count != int(frames.size())) {
        *error = "ffprobe read " + std::to_string(count) + " frames";
        return false;
    }
    return ffmpegGray(path, *width, *height, gray, error);
}

// The system clock is needed here, not a steady one, because the result is compared with the
// capture times the simulator writes into its frames.
double wallNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Joins the two header fields into seconds on the same scale as wallNow, so 10 seconds and 500000
// microseconds become 10.5.
double captureTime(const Frame& f) {
    return double(f.seconds) + double(f.micros) / 1e6;
}

TEST(LiveStreams, OnlyRequestedChannelsFlowAndEachStartsWithAKeyFrame) {
    Connected f;
    // Scenarios and requests count channels from 1 and frames from 0, so CHANNEL+3 is channel 2 in
    // what is received.
    ASSERT_TRUE(f.open(1, {}, "[CHANNEL+3]\nframeRate = 1\n"));
    ASSERT_TRUE(liveRequest(f.session, true, 1));
    ASSERT_TRUE(liveRequest(f.session, true, 3));
    std::map<int, std::vector<Frame>> seen;
    // Looking up seen[0] and seen[2] creates both entries, so the map holds exactly two when the
    // loop ends unless a frame of some other channel came in.
    while (seen[0].size() < 20 || seen[2].size() < 10) {
        Frame fr;
        ASSERT_TRUE(readFrame(f.secondary, &fr));
        seen[fr.channel].push_back(fr);
    }
    EXPECT_EQ(seen.size(), 2u) << "only channels 1 and 3";
    for (int c : {0, 2}) {
        ASSERT_FALSE(seen[c].empty());
        EXPECT_EQ(seen[c][0].typeBits & 0x03, 0x01)
            << "channel " << c + 1 << " starts with a key frame";
        EXPECT_EQ(seen[c][0].coding, 0);
        EXPECT_EQ(seen[c][0].res, 0);
    }
    EXPECT_EQ(seen[0][0].frameRateCode, 0);
    EXPECT_EQ(seen[2][0].frameRateCode, 1);
    // Capture times follow the frame rate: 15 per second on channel 3.
    const auto& three = seen[2];
    // The microseconds can run backwards over a full second, so they are turned to double before
    // subtracting. From 10.9 to 11.1 gives 1 + (100000 - 900000) / 1e6 = 0.2.
    const double span = (three.back().seconds - three.front().seconds) +
                        (double(three.back().micros) - double(three.front().micros)) / 1e6;
    // Ten frames have nine gaps between them, hence the size less one. A stream at 30 per second
    // would have gaps of 0.033 instead of 0.067 and fall outside the tolerance of 0.02.
    EXPECT_NEAR(span / double(three.size() - 1), 1.0 / 15, 0.02);

    // Stop channel 1: frames taken after the stop reply are of channel 3 only.
    ASSERT_TRUE(liveRequest(f.session, false, 1));
    // Frames captured before the stop may still be on their way. The extra 0.05 seconds leaves
    // room for one being taken just as the reply was sent.
    const double stopped = wallNow() + 0.05;
    std::set<int> after;
    Frame fr;
    // The loop ends on a frame of channel 3 captured at least a second after the stop, so channel
    // 1 had a full second in which to show up wrongly. The empty-set test comes first, so fr is
    // not looked at before a frame has been read.
    while (after.size() < 1 || fr.channel != 2 || captureTime(fr) < stopped + 1.0) {
        ASSERT_TRUE(readFrame(f.secondary, &fr));
        // The capture time decides, not the time of arrival: an old frame that was waiting in the
        // connection is passed over.
        if (captureTime(fr) > stopped) after.insert(fr.channel);
    }
    EXPECT_EQ(after, std::set<int>{2});

    // Channel 0 starts every camera of the model; stopping 0 stops them all.
    ASSERT_TRUE(liveRequest(f.session, true, 0));
    // Channels whose media is not built yet start when it is: a busy
    // machine may take a while, so the limit is time, not a frame count.
    std::set<int> all;
    const double allDeadline = wallNow() + 100.0;
    while (all.size() < 16 && wallNow() < allDeadline) {
        ASSERT_TRUE(readFrame(f.secondary, &fr));
        all.insert(fr.channel);
    }
    EXPECT_EQ(all.size(), 16u);
    ASSERT_TRUE(liveRequest(f.session, false, 0));
    // The same margin as for the single channel, now for all sixteen.
    const double allStopped = wallNow() + 0.05;
    int late = 0;
    // Reads on until a whole second passes without data. Frames queued before the stop are allowed
    // to drain, and late counts those captured after it.
    while (!f.secondary.silentFor(1.0)) {
        ASSERT_TRUE(readFrame(f.secondary, &fr));
        late += captureTime(fr) > allStopped;
    }
    EXPECT_EQ(late, 0) << "no frame is taken after every channel was stopped";
}

// A client whose live connection failed opens it again with the same login
// id while its command connection stays: the recorder takes the new one in
// place of the old and streams on what the session asked for, from a key
// frame, and answers the client asking for it once more.
TEST(LiveStreams, ALiveConnectionOpenedAgainReplacesTheFirstAndStreamsOn) {
    Connected f;
    ASSERT_TRUE(f.open(1, {}, "[CHANNEL+2]\nframeRate = 1\n"));
    ASSERT_TRUE(liveRequest(f.session, true, 2));
    Frame fr;
    ASSERT_TRUE(readFrame(f.secondary, &fr));
    EXPECT_EQ(fr.channel, 1);

    Client again;
    Message result;
    ASSERT_TRUE(openSecondary(f.sim.port(), 1, f.session.loginId, &again, &result));
    EXPECT_NE(result.bytes[22], 0) << "the same login id is taken again";
    EXPECT_TRUE(f.secondary.closedWithin(5)) << "the old live connection ends";
    ASSERT_TRUE(readFrame(again, &fr));
    EXPECT_EQ(fr.channel, 1);
    EXPECT_EQ(fr.typeBits & 0x03, 0x01) << "from a key frame";
    ASSERT_TRUE(liveRequest(f.session, true, 2)) << "asking again is answered";
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(readFrame(again, &fr));
        EXPECT_EQ(fr.channel, 1);
    }
}

TEST(LiveStreams, H264DecodesAtTheSizeOfEachResolutionCode) {
    Connected f;
    // The two tables run in parallel: codes[3] is 10 and sizes[3] is 704x576. Each code gets a
    // channel of its own, so one scenario serves all six.
    const int codes[] = {0, 1, 2, 10, 11, 12};
    const int sizes[][2] = {{704, 480}, {704, 240}, {352, 240}, {704, 576}, {704, 288}, {352, 288}};
    std::string scenario;
    // Codings 0 and 2 alternate, so both are decoded without doubling the work. For i = 3 this
    // writes CHANNEL+4 with resolution 10 and coding 2.
    for (int i = 0; i < 6; ++i)
        scenario += "[CHANNEL+" + std::to_string(i + 1) +
                    "]\nresolution = " + std::to_string(codes[i]) +
                    "\ncoding = " + (i % 2 ? "2" : "0") + "\n";
    ASSERT_TRUE(f.open(1, {}, scenario));
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(liveRequest(f.session, true, i + 1));
        std::vector<Frame> frames;
        // With 30 frames per second and a key frame each second, 35 frames hold the key frames at
        // positions 0 and 30 and stop before the one at 60.
        ASSERT_TRUE(collectFrames(f.secondary, i, 35, &frames));  // past the second key frame
        ASSERT_TRUE(liveRequest(f.session, false, i + 1));
        EXPECT_EQ(frames[0].res, codes[i]);
        EXPECT_EQ(frames[0].coding, i % 2 ? 2 : 0);
        int keys = 0;
        for (const Frame& fr : frames)
            keys += fr.typeBits & 1;
        EXPECT_EQ(keys, 2) << "one key frame per second";
        int w = 0, h = 0;
        Gray gray;
        std::string error;
        ASSERT_TRUE(decodePrefixed(frames, &w, &h, &gray, &error)) << error;
        EXPECT_EQ(w, sizes[i][0]) << "code " << codes[i];
        EXPECT_EQ(h, sizes[i][1]) << "code " << codes[i];
    }
}

TEST(LiveStreams, ChannelsShowDifferentPicturesThatMove) {
    Connected f;
    ASSERT_TRUE(f.open(1, {}, ""));
    // The first picture of each channel has to be kept until both streams are decoded, as the
    // comparison comes after the loop.
    std::vector<Gray> pictures(2);
    for (int c = 0; c < 2; ++c) {
        ASSERT_TRUE(liveRequest(f.session, true, c + 1));
        std::vector<Frame> frames;
        // Sixteen frames give a first and a last picture 15 frames apart, half a second at 30 per
        // second, which is time enough for movement to show.
        ASSERT_TRUE(collectFrames(f.secondary, c, 16, &frames));
        ASSERT_TRUE(liveRequest(f.session, false, c + 1));
        int w = 0, h = 0;
        std::string error;
        ASSERT_TRUE(decodePrefixed(frames, &w, &h, &pictures[c], &error)) << error;
    }
    // The bounds are mean differences in brightness per pixel. A channel is asked for less change
    // over its own half second, 2.0, than there has to be between two channels, 8.0.
    EXPECT_GT(meanAbsDiff(pictures[0].frames[0], pictures[1].frames[0]), 8.0)
        << "channel 1 and channel 2 differ";
    EXPECT_GT(meanAbsDiff(pictures[0].frames[0], pictures[0].frames[15]), 2.0)
        << "the picture moves";
}

// Coding 5 carries slices without parameter sets; with the parameter sets the
// client builds placed to end at payload byte 64, they must decode to the
// same pictures as the same channel's coding-0 stream.
TEST(LiveStreams, CodingFiveSlicesDecodeUnderTheClientsParameterSets) {
    const Bytes pps = {0, 0, 0, 1, 0x68, 0xCE, 0x32, 0x28};
    // The sequence set depends on the resolution code, while one picture set serves all three.
    // Together they are 22 bytes for codes 0 and 10 and 21 bytes for code 2.
    const std::map<int, Bytes> sps = {
        {0, {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1E, 0x9A, 0x74, 0x05, 0x81, 0xEC, 0x80}},
        {2, {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1E, 0x9A, 0x74, 0x0B, 0x0F, 0xC8}},
        {10, {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1E, 0x9A, 0x74, 0x05, 0x80, 0x93, 0x20}},
    };
    for (const auto& [res, set] : sps) {
        Gray reference, sliced;
        std::string error;
        for (int coding : {0, 5}) {
            // Each coding gets its own run with the same channel and resolution, read from the
            // first frame on. Picture i of one stream can then be held against picture i of the
            // other.
            Connected f;
            ASSERT_TRUE(f.open(1, {},
                               "[CHANNEL+4]\ncoding = " + std::to_string(coding) +
                                   "\nresolution = " + std::to_string(res) + "\n"));
            ASSERT_TRUE(liveRequest(f.session, true, 4));
            std::vector<Frame> frames;
            ASSERT_TRUE(collectFrames(f.secondary, 3, 40, &frames));
            std::vector<Bytes> units;
            for (Frame& fr : frames) {
                ASSERT_EQ(fr.coding, coding);
                if (coding == 0) {
                    // Coding 0 puts an 8-byte prefix before the H.264 data, which the decoder must
                    // not see.
                    units.emplace_back(fr.payload.begin() + 8, fr.payload.end());
                    continue;
                }
                Bytes& p = fr.payload;
                ASSERT_GE(p.size(), 64u);
                // The slice length is a 20-bit number, least significant byte first; the upper
                // four bits of the third byte are masked off. Bytes 10 02 30 give 0x210, or 528.
                const size_t length = p[0] | p[1] << 8 | (p[2] & 0x0F) << 16;
                // At least one byte of padding follows each slice: a length of 100 is filled up to
                // 128, and a length of exactly 128 goes on to 192.
                ASSERT_EQ(p.size(), 64 + (length + 64) / 64 * 64) << "slice padded to 64 bytes";
                Bytes parameterSets = set;
                parameterSets.insert(parameterSets.end(), pps.begin(), pps.end());
                size_t start = 64;
                // The sets go before key frames alone; the other slices start right at byte 64.
                // With 22 bytes of sets the unit starts at byte 42, so sets and slice lie together
                // without a gap. The overwritten bytes belong to the 64-byte header, whose length
                // has already been read.
                if (fr.typeBits & 1) {
                    start = 64 - parameterSets.size();
                    std::copy(parameterSets.begin(), parameterSets.end(), p.begin() + long(start));
                }
                // Ends at the slice's own length, so the padding does not reach the decoder.
                units.emplace_back(p.begin() + long(start), p.begin() + 64 + long(length));
            }
            ASSERT_TRUE(decodeH264(units, coding == 0 ? &reference : &sliced, &error))
                << "coding " << coding << " res " << res << ": " << error;
        }
        // Forty frames run past the second key frame, so the parameter sets are placed twice. Both
        // counts are asserted before the loop indexes into the pictures.
        ASSERT_EQ(sliced.frames.size(), 40u) << "res " << res;
        ASSERT_EQ(reference.frames.size(), 40u);
        // The pictures have to be identical, not just close, because both streams are expected to
        // carry the same coded pictures.
        for (size_t i = 0; i < 40; ++i)
            EXPECT_EQ(sliced.frames[i], reference.frames[i]) << "res " << res << " frame " << i;
    }
}

// Coding 4: a JPEG header rebuilt from the stored standard tables, followed by
// the payload after its 64-byte picture header, is a JPEG file that decodes
// to the channel's picture.
TEST(LiveStreams, CodingFourScanDataDecodesBehindTheRebuiltHeader) {
    ASSERT_EQ(jpegHeader(30, 44, 1).size(), 593u);
    Connected f;
    std::string scenario;
    // Quality q goes to channel q + 1, which is channel q in the frames. That is why the requests
    // below use q + 1 and collectFrames uses q.
    for (int q = 1; q <= 4; ++q)
        scenario += "[CHANNEL+" + std::to_string(q + 1) +
                    "]\ncoding = 4\nresolution = 10\nquality = " + std::to_string(q) + "\n";
    ASSERT_TRUE(f.open(1, {}, scenario));
    veyra_test::TempDir dir;
    for (int q = 1; q <= 4; ++q) {
        ASSERT_TRUE(liveRequest(f.session, true, q + 1));
        std::vector<Frame> frames;
        ASSERT_TRUE(collectFrames(f.secondary, q, 1, &frames));
        ASSERT_TRUE(liveRequest(f.session, false, q + 1));
        const Bytes& p = frames[0].payload;
        ASSERT_GT(p.size(), 64u);
        EXPECT_EQ(frames[0].coding, 4);
        // The sizes are stored in units of 16 pixels: 576 / 16 = 36 and 704 / 16 = 44.
        EXPECT_EQ(p[4], 36) << "height / 16";
        EXPECT_EQ(p[5], 44) << "width / 16";
        EXPECT_EQ(p[48], q) << "quality code";
        Bytes jpeg = jpegHeader(p[4], p[5], p[48]);
        // The 64-byte picture header is not part of a JPEG file, so just the scan data after it is
        // appended.
        jpeg.insert(jpeg.end(), p.begin() + 64, p.end());
        const std::string path = dir.file(std::string("q") += std::to_string(q) += ".jpg");
        ASSERT_TRUE(veyra_test::writeFile(path, std::string(jpeg.begin(), jpeg.end())));
        int w = 0, h = 0, n = 0;
        std::string error;
        ASSERT_TRUE(probeVideo(path, &w, &h, &n, &error)) << error;
        EXPECT_EQ(w, 704);
        EXPECT_EQ(h, 576);
        Gray gray;
        ASSERT_TRUE(ffmpegGray(path, w, h, &gray, &error)) << "quality " << q << ": " << error;

        // Channel q+1's first JPEG against channel q+1's first H.264 picture:
        // equal up to coding loss. Wrong tables would shift the brightness.
        Simulator other;
        Session s;
        Client live;
        Message result;
        // No coding is set, so this run sends H.264. The resolution has to be 10 here too, as the
        // two pictures are compared pixel by pixel.
        ASSERT_TRUE(other.start({}, "[CHANNEL+" + std::to_string(q + 1) + "]\nresolution = 10\n"));
        ASSERT_TRUE(openSession(other.port(), &s));
        ASSERT_TRUE(openSecondary(other.port(), 1, s.loginId, &live, &result));
        ASSERT_TRUE(liveRequest(s, true, q + 1));
        std::vector<Frame> h264;
        ASSERT_TRUE(collectFrames(live, q, 1, &h264));
        Gray reference;
        ASSERT_TRUE(decodeH264({Bytes(h264[0].payload.begin() + 8, h264[0].payload.end())},
                               &reference, &error))
            << error;
        ASSERT_EQ(reference.frames.size(), 1u);
        // Quality 4 is allowed a larger loss than the others. Both limits stay under the 8.0 by
        // which channels 1 and 2 have to differ, so another channel's picture should not slip
        // through.
        EXPECT_LT(meanAbsDiff(gray.frames[0], reference.frames[0]), q == 4 ? 6.0 : 4.0)
            << "quality " << q;
    }
}

}  // namespace

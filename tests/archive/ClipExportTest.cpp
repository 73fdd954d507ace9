// Clip exports from the recorder simulator over an archive connection of
// their own: the MP4 and AVI files checked by ffprobe and ffmpeg, the
// manifest by sha256sum, a cancel or an empty range leaving nothing behind,
// and the key frame a thumbnail is made of.
#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <tuple>
#include <cstdlib>
#include <map>

#include "SimulatorProcess.h"
#include "archive/ArchiveClient.h"
#include "archive/ArchiveReader.h"
#include "archive/ClipExport.h"
#include "archive/ThumbnailFetcher.h"
#include "StampReader.h"
#include "foundation/DateTime.h"
#include "support/ArchiveScenario.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace {

using archive::ArchiveReader;

// Seconds since the epoch for a time of day on the scenario's day.
int64_t at(int hour, int minute, int second) {
    return testsupport::archiveDayAt(hour, minute, second);
}

// Names that start with a dot are left out, among them the folder's own "." and "..". A folder
// that cannot be opened gives an empty list.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    // readdir promises no order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

// ffprobe's "key=value" lines for the streams and the format.
std::vector<std::map<std::string, std::string>> probe(const std::string& path) {
    // nb_read_packets is only filled in when ffprobe is told to count packets, which makes it read
    // the whole file.
    auto r = veyra_test::runCommand({"ffprobe", "-v", "error", "-count_packets", "-show_entries",
                                     "stream=codec_name,width,height,nb_read_packets:format="
                                     "duration,format_name",
                                     "-of", "default=noprint_wrappers=0", path});
    std::vector<std::map<std::string, std::string>> out;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        // Each section header opens a new map, and the streams come before the format. A file with
        // one stream therefore gives two maps, the stream at 0 and the format at 1.
        if (line == "[STREAM]" || line == "[FORMAT]") {
            out.emplace_back();
            continue;
        }
        const size_t eq = line.find('=');
        // Closing marks such as "[/STREAM]" have no equals sign and fall through here. A pair
        // ahead of the first header has no map to go to and is dropped.
        if (eq != std::string::npos && !out.empty()) out.back()[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

// Decodes the whole file and throws the pictures away. An empty result means that ffmpeg reported
// no error and exited with 0; a silent failure still shows, for instance as "(exit 1)".
std::string decodeErrors(const std::string& path) {
    auto r = veyra_test::runCommand({"ffmpeg", "-v", "error", "-i", path, "-f", "null", "-"}, 300);
    return r.out + r.err + (r.exitCode == 0 ? "" : "(exit " + std::to_string(r.exitCode) + ")");
}

// Each test gets a simulator, a connection and a folder of its own, so the files one test leaves
// never show up in another's folder listing. Members are destroyed in reverse order, which ends
// the client before the simulator it talks to.
class ClipExportTest : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so the tests can take the connection
    // as open. The simulator has to start first, since the client needs its port.
    void SetUp() override {
        // Cameras 1 and 2 from 10:00 to 10:05 at 7.5 frames a second; camera 3 nothing.
        ASSERT_TRUE(sim_.start({"--model", "6"},
                               testsupport::archiveScenario(
                                   "2025-03-10", {{1, "10:00", "10:05", 1}, {2, "10:00", "10:05", 2}})))
            << sim_.output();
        std::string reason;
        ASSERT_TRUE(client_.open({"", "127.0.0.1", sim_.port(), "Admin", "00000000"}, 10000, &reason))
            << reason;
    }

    // Channels count from 0, camera and file names from 1: channel 1 as MP4 becomes "CAM2" in
    // clip-CH2.mp4. With an empty list the job has no channels and the caller adds them.
    archive::ClipJob job(media::RecordingFormat format, std::initializer_list<int> channels,
                         int64_t from, int64_t to) {
        archive::ClipJob j;
        j.recorder = client_.name();
        j.address = "127.0.0.1:" + std::to_string(sim_.port());
        j.from = from;
        j.to = to;
        j.format = format;
        for (int c : channels)
            j.channels.push_back({c, "CAM" + std::to_string(c + 1),
                                  dir_.file("clip-CH" + std::to_string(c + 1) +
                                            media::recordingExtension(format))});
        j.manifestPath = dir_.file("clip.sha256");
        return j;
    }

    e2e::SimulatorProcess sim_;
    archive::ArchiveClient client_;
    veyra_test::TempDir dir_;
};

TEST_F(ClipExportTest, Mp4PerCameraWithTheRangesDurationAndAManifestSha256sumAccepts) {
    std::vector<double> progress;
    const auto out = archive::ClipExport::run(
        client_, job(media::RecordingFormat::kMp4, {0, 1}, at(10, 1, 0), at(10, 2, 0)),
        [&](double f, int) { progress.push_back(f); }, nullptr);
    ASSERT_EQ(out.result, ArchiveReader::Result::kDone) << out.error;
    // One file per camera; the manifest is in the folder but not in this list.
    ASSERT_EQ(out.files.size(), 2u);
    EXPECT_EQ(filesIn(dir_.path()),
              (std::vector<std::string>{"clip-CH1.mp4", "clip-CH2.mp4", "clip.sha256"}));
    for (const std::string& f : out.files) {
        const auto p = probe(f);
        ASSERT_EQ(p.size(), 2u) << f;  // one stream (no sound in the archive) and the format
        EXPECT_EQ(p[0].at("codec_name"), "h264");
        EXPECT_EQ(p[0].at("width"), "352");
        // The count is exact, 480 packets. It also shows that the end of the range is excluded, as
        // a GOP starting at 10:02:00 would make it 488.
        EXPECT_EQ(p[0].at("nb_read_packets"), std::to_string(60 * 8));  // 60 GOPs of 8
        EXPECT_NE(p[1].at("format_name").find("mp4"), std::string::npos);
        // The range's length within one GOP (a second).
        EXPECT_NEAR(std::atof(p[1].at("duration").c_str()), 60.0, 1.0);
        EXPECT_EQ(decodeErrors(f), "") << f;
    }
    // Run inside the folder because the manifest names its files without a path. With --strict a
    // badly formed line fails the check as well, not only a wrong digest.
    auto check = veyra_test::runCommand(
        {"sh", "-c", "cd '" + dir_.path() + "' && sha256sum --strict -c clip.sha256"});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    const std::string manifest = veyra_test::readFile(dir_.file("clip.sha256"));
    // The match stops at the colon because the port is the simulator's own.
    EXPECT_NE(manifest.find("# recorder: DVR-SIM (127.0.0.1:"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("# from: 2025-03-10 10:01:00 local"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("# to: 2025-03-10 10:02:00 local"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("# channel 2 (CAM2): clip-CH2.mp4"), std::string::npos) << manifest;
    ASSERT_FALSE(progress.empty());
    // One scale covers the whole job. If each camera counted from 0 to 1 by itself, the second
    // would fall back and break the order.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
}

TEST_F(ClipExportTest, AviIsAnotherChoice) {
    const auto out = archive::ClipExport::run(
        client_, job(media::RecordingFormat::kAvi, {0}, at(10, 0, 10), at(10, 0, 30)), {}, nullptr);
    ASSERT_EQ(out.result, ArchiveReader::Result::kDone) << out.error;
    const auto p = probe(out.files.at(0));
    // Only the first stream and the total matter here, so further streams are allowed.
    ASSERT_GE(p.size(), 2u);
    EXPECT_EQ(p[0].at("codec_name"), "h264");
    // Twenty seconds of 8 frames each make 160 packets.
    EXPECT_EQ(p[0].at("nb_read_packets"), std::to_string(20 * 8));
    EXPECT_EQ(decodeErrors(out.files[0]), "");
}

TEST_F(ClipExportTest, ACancelLeavesNoFileUnderAnyName) {
    // The flag is set from within the progress callback, so the cancel is sure to arrive while the
    // export runs, without any dependence on timing.
    std::atomic<bool> cancel{false};
    const auto out = archive::ClipExport::run(
        client_, job(media::RecordingFormat::kMp4, {0, 1}, at(10, 0, 0), at(10, 5, 0)),
        [&](double f, int) {
            if (f > 0.2) cancel = true;  // during the first camera
        },
        &cancel);
    EXPECT_EQ(out.result, ArchiveReader::Result::kCancelled);
    EXPECT_TRUE(out.files.empty());
    EXPECT_EQ(filesIn(dir_.path()), std::vector<std::string>{});  // no .part, no clip, no manifest
    // The connection is still good for the next export.
    const auto again = archive::ClipExport::run(
        client_, job(media::RecordingFormat::kMp4, {1}, at(10, 0, 0), at(10, 0, 5)), {}, nullptr);
    EXPECT_EQ(again.result, ArchiveReader::Result::kDone) << again.error;
}

TEST_F(ClipExportTest, ARangeWithoutRecordingsWritesNothing) {
    // Camera 3 recorded nothing; cameras 1 and 2 nothing after 10:05.
    for (const auto& [channels, from] :
         std::vector<std::pair<std::vector<int>, int64_t>>{{{2}, at(10, 1, 0)}, {{0}, at(11, 0, 0)}}) {
        // The job starts without channels because its helper takes a braced list, which a vector
        // cannot stand in for. The loop below adds them with an empty camera name.
        auto j = job(media::RecordingFormat::kMp4, {}, from, from + 60);
        for (int c : channels)
            j.channels.push_back({c, "", dir_.file("empty.mp4")});
        const auto out = archive::ClipExport::run(client_, j, {}, nullptr);
        // Finding nothing is a result of its own, distinct from a cancel.
        EXPECT_EQ(out.result, ArchiveReader::Result::kNoData) << out.error;
        EXPECT_EQ(filesIn(dir_.path()), std::vector<std::string>{});
    }
}

TEST_F(ClipExportTest, AKeyFrameOfAMinuteForAThumbnail) {
    ArchiveReader reader(client_);
    std::unique_ptr<CGop> gop;
    std::string reason;
    // Channel 1 is camera 2. The search covers the 60 seconds from 10:03:00, and the frame
    // expected is the one at the very start.
    ASSERT_EQ(reader.readKeyFrame(1, at(10, 3, 0), 60, &gop, &reason), ArchiveReader::Result::kDone)
        << reason;
    ASSERT_TRUE(gop);
    EXPECT_EQ(gop->header().ch(), 1);
    EXPECT_EQ(gop->frameCount(), 1);  // the key frame alone
    CDataHdr first;
    ASSERT_TRUE(gop->frameHeader(0, &first));
    EXPECT_TRUE(first.isKeyFrame());
    EXPECT_EQ(int64_t(first.timeSeconds()), at(10, 3, 0));
    // A minute without recordings has none.
    EXPECT_EQ(reader.readKeyFrame(1, at(10, 6, 0), 60, &gop, &reason),
              ArchiveReader::Result::kNoData);
    // Here the minute lies within the other cameras' recordings, but channel 2 is camera 3, which
    // has none.
    EXPECT_EQ(reader.readKeyFrame(2, at(10, 3, 0), 60, &gop, &reason),
              ArchiveReader::Result::kNoData);
}

// A thumbnail: the key frame of the hovered minute, decoded, over a
// connection of the fetcher's own; kept per camera and minute.
TEST_F(ClipExportTest, AThumbnailIsTheKeyFrameOfItsMinute) {
    // The callback hands its results to the test through this lock, condition and list.
    std::mutex lock;
    std::condition_variable done;
    std::vector<std::tuple<int, int64_t, std::shared_ptr<const archive::ThumbnailFetcher::Picture>>>
        ready;
    // Declared after the lock, the condition and the list, so it is destroyed before the things
    // its callback uses.
    archive::ThumbnailFetcher fetcher(
        {"", "127.0.0.1", sim_.port(), "Admin", "00000000"}, 352,
        [&](int channel, int64_t minute, auto picture, const std::string& error) {
            // A picture is expected even for a minute without recordings, where it has no pixels.
            EXPECT_TRUE(picture) << error;
            std::lock_guard<std::mutex> g(lock);
            ready.emplace_back(channel, minute, picture);
            done.notify_all();
        });
    // Waits for n results in total, not n more, and gives false after 30 seconds. The predicate
    // also catches a result that came before the wait began.
    auto waitFor = [&](size_t n) {
        std::unique_lock<std::mutex> g(lock);
        return done.wait_for(g, std::chrono::seconds(30), [&] { return ready.size() >= n; });
    };
    // The fetcher counts in whole minutes since the epoch, while the picture's own time is in
    // seconds.
    const int64_t minute = at(10, 3, 0) / 60;
    fetcher.request(1, minute);
    ASSERT_TRUE(waitFor(1));
    // The only request so far has been answered, so the list is read without the lock.
    auto picture = std::get<2>(ready[0]);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 352);
    EXPECT_EQ(picture->height, 240);
    EXPECT_EQ(picture->second, at(10, 3, 0));
    uint32_t seconds = 0;
    int frame = -1;
    // Reads the second and the frame number out of the decoded pixels themselves, so a right time
    // on a wrong picture would not pass.
    ASSERT_TRUE(pbtest::readStamp(picture->pixels.data(), picture->width, picture->height,
                                  picture->width * 4, 32, &seconds, &frame));
    EXPECT_EQ(int64_t(seconds), at(10, 3, 0)) << "the picture of that minute";
    EXPECT_EQ(frame, 0);
    // Compares pointers: the cache hands out the very picture the callback got, not an equal copy.
    EXPECT_EQ(fetcher.cached(1, minute), picture);
    // A kept one is not fetched again; an empty minute is kept as empty.
    fetcher.request(1, minute);
    // The repeated request is expected to add no result, which makes this one the second in the
    // list.
    fetcher.request(2, minute);  // camera 3 recorded nothing
    ASSERT_TRUE(waitFor(2));
    EXPECT_EQ(std::get<0>(ready[1]), 2);
    EXPECT_TRUE(std::get<2>(ready[1])->pixels.empty());
    // Three requests, but only two fetches.
    EXPECT_EQ(fetcher.fetches(), 2);
    EXPECT_FALSE(fetcher.secondSearchRefused());
}

}  // namespace

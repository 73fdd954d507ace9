// The archive read over a connection of its own, from the recorder simulator:
//  - export_mp4_vs_copy: a clip export of 10 minutes of one D1 camera (704 x
//    480, 30 frames a second) into MP4, through ClipExport as the window and
//    veyractl run it, over the time a plain copy of the same GOP blocks into
//    a file takes (ArchiveReader, the same requests and answers; goal 1.5 at
//    most: the recorder's answering speed is the limit), and over the same
//    copy synced to the disk (export_mp4_vs_synced_copy: each exported file
//    is on the disk before it takes its name). Alternating rounds;
//    the first round of each side is thrown away (the simulator codes its
//    archive on first demand). The exported file is checked by ffprobe
//    (export_ffprobe_ok, export_duration_error_s: the file's length against
//    the range's) and by ffmpeg (export_decode_ok).
//  - thumbnail_latency_p50_ms / _p99_ms: from a request to the picture, for
//    minutes not fetched before (a key frame found, fetched and decoded);
//    thumbnail_first_ms includes connecting and logging in.
//
//   veyra-bench-archive [MINUTES]    (10)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "archive/ArchiveClient.h"
#include "archive/ArchiveReader.h"
#include "archive/ClipExport.h"
#include "archive/ClipManifest.h"
#include "archive/ThumbnailFetcher.h"
#include "foundation/DateTime.h"
#include "support/BenchRounds.h"
#include "support/SimulatorProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t at(int hour, int minute, int second) {
    Zu::DateTime t;
    t.setCalendar(2025, 3, 10, hour, minute, second, 0, false);
    return t.seconds();
}

std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, p))
            out += buffer;
        pclose(p);
    }
    return out;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char** argv) {
    const int minutes = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    char folderTemplate[] = "/tmp/veyra-bench-archive-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (!folder) return 1;
    const std::string dir = folder;
    // One D1 camera recorded from 10:00 for the minutes measured, and more.
    const std::string scenario =
        "[ARCHIVE]\nresolution = 0\nframeRate = 0\n[RECORD+1]\nchannel = 1\nday = 2025-03-10\n"
        "from = 10:00\nto = 11:30\n";
    bench::SimulatorProcess sim;
    sim.setNiceness(10);
    std::string error;
    if (!sim.start(bench::simulatorBesides(), dir, scenario, {"--model", "6"}, &error)) {
        fprintf(stderr, "veyra-bench-archive: %s\n", error.c_str());
        return 1;
    }
    const archive::ArchiveClient::Target target{"", "127.0.0.1", sim.port(), "Admin", "00000000"};
    archive::ArchiveClient client;
    if (!client.open(target, 30000, &error)) {
        fprintf(stderr, "veyra-bench-archive: %s\n", error.c_str());
        return 1;
    }
    const int64_t from = at(10, 0, 0), to = from + 60 * minutes;
    const std::string mp4 = dir + "/clip.mp4", copy = dir + "/blocks.bin";

    archive::ClipJob job;
    job.recorder = "bench";
    job.from = from;
    job.to = to;
    job.format = media::RecordingFormat::kMp4;
    job.channels.push_back({0, "CAM01", mp4});
    job.manifestPath = dir + "/clip.sha256";
    size_t copied = 0;
    bench::BenchRounds::Options options;
    options.rounds = 5;
    options.warmUpRounds = 1;
    bench::BenchRounds rounds(options);
    const int exportSide = rounds.addSide("export_mp4", [&] {
        const auto out = archive::ClipExport::run(client, job, {}, nullptr);
        if (out.result != archive::ArchiveReader::Result::kDone)
            fprintf(stderr, "export: %s\n", out.error.c_str());
    });
    // The copy of the blocks: written (`sync`: and on the disk, as each
    // exported file is before it takes its name).
    auto copyBlocks = [&](bool sync) {
        const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        archive::ArchiveReader reader(client);
        std::string why;
        copied = 0;
        reader.readRange(
            0, from, to,
            [&](std::unique_ptr<CGop> gop) {
                size_t done = 0;
                while (done < gop->dataPos()) {
                    const ssize_t n = ::write(fd, gop->data() + done, gop->dataPos() - done);
                    if (n <= 0) return false;
                    done += size_t(n);
                }
                copied += done;
                return true;
            },
            nullptr, &why);
        if (sync) fdatasync(fd);
        ::close(fd);
    };
    const int copySide = rounds.addSide("copy_blocks", [&] { copyBlocks(false); });
    const int syncedSide = rounds.addSide("copy_blocks_synced", [&] { copyBlocks(true); });
    rounds.run();
    bench::printRatio("export_mp4_vs_copy", rounds.ratio(exportSide, copySide));
    bench::printRatio("export_mp4_vs_synced_copy", rounds.ratio(exportSide, syncedSide));
    bench::printFigure("export_mp4_seconds", bench::median(rounds.itemSeconds(exportSide)), "s", 3);
    bench::printFigure("export_copy_seconds", bench::median(rounds.itemSeconds(copySide)), "s", 3);
    bench::printFigure("export_copy_bytes", double(copied), "bytes", 0);
    const std::string probe = run("ffprobe -v error -show_entries format=duration:stream=codec_name "
                                  "-of default=nw=1 '" + mp4 + "' 2>&1");
    const size_t d = probe.find("duration=");
    const double duration = d == std::string::npos ? -1 : atof(probe.c_str() + d + 9);
    bench::printFigure("export_ffprobe_ok", probe.find("codec_name=h264") != std::string::npos, "bool", 0);
    bench::printFigure("export_duration_error_s", duration - double(to - from), "s", 3);
    // What of the export is its own: the manifest's hash of the file.
    {
        const auto t0 = Clock::now();
        std::string hex;
        archive::sha256File(mp4, &hex);
        bench::printFigure("export_hash_ms",
                           std::chrono::duration<double, std::milli>(Clock::now() - t0).count(),
                           "ms", 1);
    }
    const std::string decode = run("ffmpeg -v error -i '" + mp4 + "' -f null - 2>&1");
    bench::printFigure("export_decode_ok", decode.empty(), "bool", 0);
    client.close();

    // Thumbnails: minutes of the recording not fetched before.
    std::mutex lock;
    std::condition_variable done;
    int ready = 0;
    archive::ThumbnailFetcher fetcher(target, 176, [&](int, int64_t, auto picture, const std::string& why) {
        if (!picture) fprintf(stderr, "thumbnail: %s\n", why.c_str());
        std::lock_guard<std::mutex> g(lock);
        ++ready;
        done.notify_all();
    });
    std::vector<double> latencies;
    double first = 0;
    for (int i = 0; i < 60; ++i) {
        const int64_t minute = at(10, 20, 0) / 60 + (i * 37) % 70;  // 10:20 to 11:29, spread out
        const auto t0 = Clock::now();
        fetcher.request(0, minute);
        std::unique_lock<std::mutex> g(lock);
        if (!done.wait_for(g, std::chrono::seconds(30), [&] { return ready > i; })) break;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (i == 0)
            first = ms;
        else
            latencies.push_back(ms);
    }
    bench::printFigure("thumbnail_first_ms", first, "ms", 1);
    bench::printFigure("thumbnail_latency_p50_ms", percentile(latencies, 0.5), "ms", 1);
    bench::printFigure("thumbnail_latency_p99_ms", percentile(latencies, 0.99), "ms", 1);
    bench::printFigure("thumbnail_fetches", fetcher.fetches(), "count", 0);
    sim.stop();
    run("rm -rf '" + dir + "'");
    return 0;
}

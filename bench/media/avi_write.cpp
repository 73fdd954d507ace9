// AVI recording throughput against a plain sequential write of the same
// number of bytes to the same folder, and the longest time one write call of
// the recorder holds its caller (the decoding thread, under the decode lock):
// over the flat-out runs, and for a recording at a live pace while another
// writer keeps the disk busy.
//
// The writes run in alternating rounds (see bench/support/BenchRounds.h);
// a ratio is the median of the per-round ratios and is followed by
// NAME_spread, the largest per-round ratio over the smallest. Prints
// "figure NAME VALUE UNIT" lines. Usage: veyra-bench-avi_write [folder]
// (default $TMPDIR or /tmp); the files are removed afterwards.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "media/DBAVIFile.h"
#include "support/BenchRounds.h"

namespace {

using Clock = std::chrono::steady_clock;

// Per file to the disk: long enough that the disk, not the call, sets the
// pace, short enough for many rounds.
constexpr uint64_t kTargetBytes = uint64_t(256) << 20;
// Per file through the page cache: small enough that each file reuses the
// pages the last one freed, rather than making the kernel reclaim memory
// from whatever else the machine caches (which made the ratio jump by 2x).
constexpr uint64_t kCachedBytes = uint64_t(64) << 20;
// Rounds per side and their least length. The disk's pace moves from one
// file to the next: on this kind of machine about one plain file in three
// takes twice as long, with the extra time spent in the kernel. A round of
// one or two files then lands in either mode, and the median of such rounds
// jumped by 30% between runs; rounds of several files each carry their
// share of slow ones. The first rounds are thrown away: they write into
// memory the system hands out for the first time, which costs the writer
// several times the CPU of later rounds.
constexpr int kDiskRounds = 21;
constexpr double kDiskRoundSeconds = 2.0;
constexpr int kCachedRounds = 15;
constexpr double kCachedRoundSeconds = 1.0;
constexpr int kWarmUpRounds = 3;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// One recording's frames: 704x480 at 15 frames per second, a key frame of
// about 60 KB every 15 frames, P frames of 4 to 20 KB, and the frame's sound
// as 8 PCM chunks of 256 bytes, as coding 5 delivers it.
struct Frame {
    size_t size;
    bool key;
};

std::vector<Frame> makeFrames(uint64_t targetBytes) {
    std::mt19937 rng(42);
    std::vector<Frame> frames;
    uint64_t total = 0;
    for (size_t i = 0; total < targetBytes; ++i) {
        bool key = i % 15 == 0;
        size_t size = key ? 55000 + rng() % 10000 : 4000 + rng() % 16000;
        frames.push_back({size, key});
        total += size + 8 + 8 * (256 + 8);
    }
    return frames;
}

bool fsyncFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

struct AviRun {
    double seconds = 0;  // open to close (and to fsync when asked)
    uint64_t fileBytes = 0;
    std::vector<double> callMicros;
};

AviRun writeAvi(const std::string& path, const std::vector<Frame>& frames,
                const std::vector<uint8_t>& payload, bool sync) {
    AviRun run;
    run.callMicros.reserve(frames.size() * 9);
    const std::vector<uint8_t> pcm(256, 3);
    auto begin = Clock::now();
    DBAVIFile avi;
    if (!avi.open(path, 0, 704, 480, 15, 2, 16000, 1, 1)) {
        std::fprintf(stderr, "cannot create %s\n", path.c_str());
        std::exit(1);
    }
    size_t at = 0;
    for (const Frame& f : frames) {
        if (at + f.size > payload.size()) at = 0;
        auto t0 = Clock::now();
        bool ok = avi.writeVideo(payload.data() + at, f.size, f.key);
        auto t1 = Clock::now();
        if (!ok) std::exit(1);
        run.callMicros.push_back(seconds(t1 - t0) * 1e6);
        at += f.size;
        for (int c = 0; c < 8; ++c) {
            auto a0 = Clock::now();
            ok = avi.writeAudio(pcm.data(), pcm.size());
            auto a1 = Clock::now();
            if (!ok) std::exit(1);
            run.callMicros.push_back(seconds(a1 - a0) * 1e6);
        }
    }
    if (!avi.close()) std::exit(1);
    if (sync) fsyncFile(path);
    run.seconds = seconds(Clock::now() - begin);
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f) {
        std::fseek(f, 0, SEEK_END);
        run.fileBytes = uint64_t(std::ftell(f));
        std::fclose(f);
    }
    return run;
}

// The same number of bytes in 1 MiB writes, as fast as the disk takes them.
double writePlain(const std::string& path, uint64_t bytes, const std::vector<uint8_t>& payload,
                  bool sync) {
    auto begin = Clock::now();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) std::exit(1);
    // The blocks come from all over the payload, as the frames do, so that
    // neither side reads from a cache the other does not have.
    const size_t block = size_t(1) << 20;
    uint64_t left = bytes;
    size_t at = 0;
    while (left > 0) {
        size_t n = size_t(std::min<uint64_t>(left, block));
        if (at + n > payload.size()) at = 0;
        if (::write(fd, payload.data() + at, n) != ssize_t(n)) std::exit(1);
        at += n;
        left -= n;
    }
    if (sync) ::fsync(fd);
    ::close(fd);
    return seconds(Clock::now() - begin);
}

// The longest write call of a recording paced like 16 live streams (240
// frames a second for 3 seconds) while another writer keeps the same disk
// busy, as a file copy beside the client would.
double pacedMaxCallMs(const std::string& folder, const std::vector<Frame>& frames,
                      const std::vector<uint8_t>& payload) {
    std::string hogPath = folder + "/veyra-bench-avi_write.hog";
    std::atomic<bool> done{false};
    std::thread hog([&] {
        while (!done) {
            writePlain(hogPath, uint64_t(256) << 20, payload, true);
            std::remove(hogPath.c_str());
        }
    });
    std::string path = folder + "/veyra-bench-avi_write-paced.avi";
    const std::vector<uint8_t> pcm(256, 3);
    DBAVIFile avi;
    if (!avi.open(path, 0, 704, 480, 15, 2, 16000, 1, 1)) std::exit(1);
    double longest = 0;
    auto time = [&](auto&& call) {
        auto t0 = Clock::now();
        if (!call()) std::exit(1);
        longest = std::max(longest, seconds(Clock::now() - t0));
    };
    const auto start = Clock::now();
    size_t at = 0;
    for (size_t i = 0; i < 720 && i < frames.size(); ++i) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(i * 1000000 / 240));
        const Frame& f = frames[i];
        if (at + f.size > payload.size()) at = 0;
        time([&] { return avi.writeVideo(payload.data() + at, f.size, f.key); });
        at += f.size;
        for (int c = 0; c < 8; ++c)
            time([&] { return avi.writeAudio(pcm.data(), pcm.size()); });
    }
    avi.close();
    done = true;
    hog.join();
    std::remove(path.c_str());
    return longest * 1000;
}

}  // namespace

int main(int argc, char** argv) {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = argc > 1 ? argv[1] : (tmp && *tmp ? tmp : "/tmp");
    std::string aviPath = folder + "/veyra-bench-avi_write.avi";
    std::string plainPath = folder + "/veyra-bench-avi_write.bin";

    std::vector<uint8_t> payload(size_t(4) << 20);
    std::mt19937 rng(7);
    for (auto& b : payload)
        b = uint8_t(rng());
    const std::vector<Frame> frames = makeFrames(kTargetBytes);
    const std::vector<Frame> cachedFrames = makeFrames(kCachedBytes);

    // Through the page cache only (the writer's own cost), then to the disk
    // (fsync included in both): the AVI recording and the plain write of as
    // many bytes in alternating rounds, the disk flushed before each round.
    // One unit is one whole file, written and removed.
    uint64_t fileBytes = 0;  // the AVI file's size, known from the warm-up
    std::vector<double> calls;
    bench::Ratio ratio[2];
    double aviRate = 0, plainRate = 0;  // files per second, to the disk
    for (bool sync : {false, true}) {
        const std::vector<Frame>& recording = sync ? frames : cachedFrames;
        bench::BenchRounds rounds({.rounds = sync ? kDiskRounds : kCachedRounds,
                                   .roundSeconds = sync ? kDiskRoundSeconds : kCachedRoundSeconds,
                                   .warmUpRounds = kWarmUpRounds});
        auto flush = [] { ::sync(); };
        // The AVI side is added first, so its warm-up tells the plain side
        // how many bytes to write.
        int avi = rounds.addSide(
            sync ? "avi_disk" : "avi_cached",
            [&] {
                AviRun run = writeAvi(aviPath, recording, payload, sync);
                std::remove(aviPath.c_str());
                fileBytes = run.fileBytes;
                calls.insert(calls.end(), run.callMicros.begin(), run.callMicros.end());
            },
            1, flush);
        int plain = rounds.addSide(
            sync ? "plain_disk" : "plain_cached",
            [&] {
                writePlain(plainPath, fileBytes, payload, sync);
                std::remove(plainPath.c_str());
            },
            1, flush);
        rounds.run();
        ratio[sync] = rounds.ratio(plain, avi);
        if (sync) {
            aviRate = rounds.rate(avi);
            plainRate = rounds.rate(plain);
        }
    }
    std::sort(calls.begin(), calls.end());
    double p999 = calls[size_t(double(calls.size() - 1) * 0.999)];

    const double mib = double(fileBytes) / (1 << 20);
    // Throughput ratio for the same bytes: plain time over AVI time.
    bench::printFigure("avi_write_throughput", mib * aviRate, "MiB/s", 1);
    bench::printFigure("plain_write_throughput", mib * plainRate, "MiB/s", 1);
    bench::printRatio("avi_write_ratio", ratio[1]);
    bench::printRatio("avi_write_ratio_cached", ratio[0]);
    bench::printFigure("avi_write_call_max", calls.back() / 1000, "ms");
    bench::printFigure("avi_write_call_max_paced_busy_disk",
                       pacedMaxCallMs(folder, frames, payload), "ms");
    bench::printFigure("avi_write_call_p999", p999, "us", 1);
    return 0;
}

/*
 * Makes H.264 test material and examines finished files by running the ffmpeg and ffprobe commands
 * and reading their output. Encoded streams are cut into access units with libavformat, and the
 * pieces are compared with the encoder's file before a test gets them. The probing helpers return
 * text or maps rather than asserting, so the calling test decides what counts as a failure. A
 * scoped limit on the file size lets tests provoke write errors.
 */
#include "AviTestHelpers.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <sstream>

#include "support/Process.h"
#include "support/TempDir.h"

namespace avi_test {

std::vector<AccessUnit> makeH264(const std::string& folder, int frames, int gop,
                                 const std::string& size, int rate) {
    // Size, frame count and gop are in the name, so streams that differ in these can share one
    // folder.
    std::string out = folder + "/source-" + size + "-" + std::to_string(frames) + "-" +
                      std::to_string(gop) + ".h264";
    // Setting -g and -keyint_min both to gop and switching scene cuts off puts key frames exactly
    // gop pictures apart: with gop 15 they are pictures 0, 15, 30. With -bf 0 there are no B
    // frames, so stored order equals display order.
    auto r = veyra_test::runCommand({"ffmpeg",
                                     "-v",
                                     "error",
                                     "-y",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "testsrc=size=" + size + ":rate=" + std::to_string(rate),
                                     "-frames:v",
                                     std::to_string(frames),
                                     "-c:v",
                                     "libx264",
                                     "-preset",
                                     "veryfast",
                                     "-g",
                                     std::to_string(gop),
                                     "-keyint_min",
                                     std::to_string(gop),
                                     "-sc_threshold",
                                     "0",
                                     "-bf",
                                     "0",
                                     "-pix_fmt",
                                     "yuv420p",
                                     "-f",
                                     "h264",
                                     out},
                                    120);
    if (r.exitCode != 0) return {};

    std::vector<AccessUnit> units;
    AVFormatContext* ctx = nullptr;
    // A raw stream has no container to recognise, so the demuxer is named outright. On failure
    // libavformat leaves nothing to close.
    if (avformat_open_input(&ctx, out.c_str(), av_find_input_format("h264"), nullptr) < 0)
        return {};
    AVPacket* pkt = av_packet_alloc();
    while (av_read_frame(ctx, pkt) >= 0) {
        // The bytes are copied into a string because the unref below releases the packet's data.
        units.push_back({std::string(reinterpret_cast<const char*>(pkt->data), size_t(pkt->size)),
                         (pkt->flags & AV_PKT_FLAG_KEY) != 0});
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&ctx);
    // The units must be the file cut into pieces, nothing added or lost.
    if (joined(units) != veyra_test::readFile(out)) return {};
    return units;
}

// Works on its own copy of the list, so the caller's units stay as they were. Each unit grows by
// bytes + 6: five for start code and NAL header, one for the stop bit. The explicit length 5 keeps
// the leading zeros, at which a plain C string would end.
std::vector<AccessUnit> withFiller(std::vector<AccessUnit> units, size_t bytes) {
    // Start code, NAL type 12 (filler data), 0xFF payload, stop bit.
    std::string filler = std::string("\0\0\0\1\x0c", 5) + std::string(bytes, '\xff') + "\x80";
    for (auto& u : units)
        u.bytes += filler;
    return units;
}

// Takes the half-open range [first, end), cut off at the list's size; a first beyond the list
// gives an empty string.
std::string joined(const std::vector<AccessUnit>& units, size_t first, size_t end) {
    std::string all;
    for (size_t i = first; i < units.size() && i < end; ++i)
        all += units[i].bytes;
    return all;
}

std::vector<std::map<std::string, std::string>> probeStreams(const std::string& path) {
    auto r = veyra_test::runCommand({"ffprobe", "-v", "error", "-count_packets", "-show_streams",
                                     "-of", "default=noprint_wrappers=0", path},
                                    120);
    std::vector<std::map<std::string, std::string>> streams;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        // Each [STREAM] line opens a new map. The closing [/STREAM] has no equals sign and so
        // falls through unused.
        if (line == "[STREAM]") {
            streams.emplace_back();
            continue;
        }
        // Splitting at the first equals sign keeps a value whole that contains another one.
        size_t eq = line.find('=');
        if (eq != std::string::npos && !streams.empty())
            streams.back()[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return streams;
}

std::string decodeErrors(const std::string& path) {
    auto r = veyra_test::runCommand({"ffmpeg", "-v", "error", "-i", path, "-f", "null", "-"}, 300);
    std::string all = r.out + r.err;
    // The exit code is added so that a run that fails without printing anything still gives a
    // non-empty result.
    if (r.exitCode != 0) all += "(exit " + std::to_string(r.exitCode) + ")";
    return all;
}

std::string copyVideo(const std::string& path, const std::string& folder) {
    std::string out = folder + "/copied.h264";
    auto r = veyra_test::runCommand(
        {"ffmpeg", "-v", "error", "-y", "-i", path, "-map", "0:v", "-c", "copy", "-f", "h264", out},
        300);
    // The failure text takes the place of the video, so a comparison with the expected bytes fails
    // and shows ffmpeg's reason.
    if (r.exitCode != 0) return "(ffmpeg failed: " + r.err + ")";
    return veyra_test::readFile(out);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    // The signal is ignored before the limit drops, so no write in between can end the process.
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit lim = old_;
    // Only the soft limit changes; an unprivileged process could not raise a lowered hard limit
    // again.
    lim.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lim);
}

FileSizeLimit::~FileSizeLimit() {
    // Undone in reverse order: the limit goes back up before the signal regains its old handler.
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, oldHandler_);
}

}  // namespace avi_test

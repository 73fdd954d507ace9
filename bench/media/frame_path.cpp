// Decode throughput of the per-pane frame path against raw libavcodec decode
// plus the same colour conversion, for 1, 4 and 16 concurrent 704 x 480
// streams (each on its own thread, as each live connection decodes on its own
// thread), and the same for coding-4 JPEG against a plain libjpeg-turbo
// decode. Prints "figure NAME VALUE UNIT" lines:
//   frame_path_vs_raw_N   frame path time / raw time (goal: at most 1.05)
//   frame_path_cpu_vs_raw_N  the same in CPU time of all threads
//   frame_path_scaling_N  frame path throughput with N panes / with 1 pane
//                         (goal on two cores: at least 1.8)
//   frame_path_fps_N      frames per second over all N panes
// and the same with "jpeg_" in front for coding 4.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "media/CDataHdr.h"
#include "media/PaneFramePath.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int kWidth = 704, kHeight = 480;
constexpr int kFrames = 150;
constexpr int kRepeats = 5;
constexpr int kRounds = 3;  // passes over the stream per pane and run

// The ffmpeg command's libx264 stream of the test pattern, as Annex B.
Bytes makeStream() {
    std::string cmd =
        "ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc=size=704x480:rate=30 "
        "-vf noise=alls=12:allf=t+u "
        "-frames:v " +
        std::to_string(kFrames) +
        " -c:v libx264 -profile:v baseline -bf 0 -g 30 -b:v 3M -pix_fmt yuv420p "
        "-bsf:v h264_mp4toannexb -f h264 -";
    Bytes out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.insert(out.end(), buf, buf + n);
    if (pclose(p) != 0) out.clear();
    return out;
}

// Access units, as libavcodec's H.264 parser cuts them.
std::vector<Bytes> accessUnits(const Bytes& stream) {
    std::vector<Bytes> units;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_H264);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    const uint8_t* data = stream.data();
    int left = int(stream.size());
    while (true) {
        uint8_t* out = nullptr;
        int outSize = 0;
        int used = av_parser_parse2(parser, ctx, &out, &outSize, left ? data : nullptr, left,
                                    AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (outSize > 0) units.emplace_back(out, out + outSize);
        if (left == 0) break;
        data += used;
        left -= used;
    }
    av_parser_close(parser);
    avcodec_free_context(&ctx);
    return units;
}

struct Frame {
    CDataHdr hdr;
    Bytes payload;
};

std::vector<Frame> recorderFrames(const std::vector<Bytes>& units) {
    std::vector<Frame> frames;
    for (const Bytes& au : units) {
        Frame f;
        f.payload.assign(8 + au.size(), 0);
        std::copy(au.begin(), au.end(), f.payload.begin() + 8);
        bool key = false;
        for (size_t i = 0; i + 3 < au.size(); ++i)
            if (au[i] == 0 && au[i + 1] == 0 && au[i + 2] == 1 && (au[i + 3] & 0x1F) == 5)
                key = true;
        f.hdr.setType(key ? media::kFrameKey : media::kFrameP);
        f.hdr.setRes(0);
        f.hdr.setSize(uint32_t(f.payload.size()));
        f.hdr.setCodec(media::kCodingH264Audio);
        frames.push_back(std::move(f));
    }
    return frames;
}

// Raw decode of the access units into BGR pictures, and their JPEGs (quality
// 75: the tables of quality code 1), as coding-4 payloads and as whole files.
void makeJpegs(const std::vector<Bytes>& units, int count, std::vector<Frame>* payloads,
               std::vector<Bytes>* files) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    avcodec_open2(ctx, codec, nullptr);
    AVFrame* frame = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    SwsContext* sws = nullptr;
    tjhandle tj = tjInitCompress();
    Bytes bgr(size_t(kWidth * kHeight * 3));
    for (const Bytes& au : units) {
        if (int(files->size()) >= count) break;
        av_new_packet(pkt, int(au.size()));
        memcpy(pkt->data, au.data(), au.size());
        avcodec_send_packet(ctx, pkt);
        av_packet_unref(pkt);
        while (avcodec_receive_frame(ctx, frame) == 0) {
            sws = sws_getCachedContext(sws, frame->width, frame->height,
                                       AVPixelFormat(frame->format), kWidth, kHeight,
                                       AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
            uint8_t* dst[4] = {bgr.data()};
            int stride[4] = {kWidth * 3};
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
            unsigned char* jpeg = nullptr;
            unsigned long size = 0;
            tjCompress2(tj, bgr.data(), kWidth, kWidth * 3, kHeight, TJPF_BGR, &jpeg, &size,
                        TJSAMP_420, 75, 0);
            Bytes file(jpeg, jpeg + size);
            tjFree(jpeg);
            // The scan data follows the scan header.
            size_t pos = 2;
            while (pos + 4 <= file.size() && file[pos + 1] != 0xDA)
                pos += 2 + (size_t(file[pos + 2]) << 8 | file[pos + 3]);
            pos += 2 + (size_t(file[pos + 2]) << 8 | file[pos + 3]);
            Frame f;
            f.payload.assign(64 + (file.size() - pos), 0);
            f.payload[4] = kHeight / 16;
            f.payload[5] = kWidth / 16;
            f.payload[48] = 1;
            std::copy(file.begin() + long(pos), file.end(), f.payload.begin() + 64);
            f.hdr.setType(media::kFrameKey);
            f.hdr.setRes(0);
            f.hdr.setSize(uint32_t(f.payload.size()));
            f.hdr.setCodec(media::kCodingJpeg);
            payloads->push_back(std::move(f));
            files->push_back(std::move(file));
        }
    }
    tjDestroy(tj);
    sws_freeContext(sws);
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
}

// Raw decode plus conversion of one stream, as the frame path's decoder is
// set up: one thread, low delay, bilinear conversion to 704 x 480 BGR.
void rawH264(const std::vector<Frame>& frames, int rounds) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->thread_count = 1;
    ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
    avcodec_open2(ctx, codec, nullptr);
    AVFrame* frame = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    SwsContext* sws = nullptr;
    Bytes picture(size_t(kWidth * kHeight * 3));
    for (int round = 0; round < rounds; ++round)
        for (const Frame& f : frames) {
            av_new_packet(pkt, int(f.payload.size() - 8));
            memcpy(pkt->data, f.payload.data() + 8, f.payload.size() - 8);
            avcodec_send_packet(ctx, pkt);
            av_packet_unref(pkt);
            while (avcodec_receive_frame(ctx, frame) == 0) {
                sws = sws_getCachedContext(
                    sws, frame->width, frame->height, AVPixelFormat(frame->format), kWidth, kHeight,
                    AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
                uint8_t* dst[4] = {picture.data()};
                int stride[4] = {kWidth * 3};
                sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
            }
        }
    sws_freeContext(sws);
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
}

void rawJpeg(const std::vector<Bytes>& files, int rounds) {
    tjhandle tj = tjInitDecompress();
    Bytes picture(size_t(kWidth * kHeight * 3));
    for (int round = 0; round < rounds; ++round)
        for (const Bytes& f : files)
            tjDecompress2(tj, f.data(), f.size(), picture.data(), kWidth, kWidth * 3, kHeight,
                          TJPF_BGR, 0);
    tjDestroy(tj);
}

void framePath(const std::vector<Frame>& frames, int rounds) {
    media::PaneFramePath pane(0, 24);
    Bytes payload;
    int shown = 0;
    for (int round = 0; round < rounds; ++round)
        for (const Frame& f : frames) {
            payload = f.payload;  // each delivery comes in a buffer of its own
            if (pane.putFrame(f.hdr.codec(), f.hdr, payload.data(), payload.size()) ==
                media::FrameOutcome::kPresented)
                ++shown;
        }
    if (shown == 0) fprintf(stderr, "frame path showed nothing\n");
}

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct Timing {
    double wall = 0;  // seconds from the common start to the last thread's end
    double cpu = 0;   // CPU seconds of all the threads together
};

// `threads` threads running `work` each, started together.
Timing timeThreads(int threads, const std::function<void()>& work) {
    std::latch ready(threads + 1);
    std::vector<double> cpu(size_t(threads), 0.0);
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&, i] {
            ready.arrive_and_wait();
            double start = threadCpuSeconds();
            work();
            cpu[size_t(i)] = threadCpuSeconds() - start;
        });
    auto start = std::chrono::steady_clock::now();
    ready.arrive_and_wait();
    for (auto& t : pool)
        t.join();
    Timing t;
    t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (double c : cpu)
        t.cpu += c;
    return t;
}

// Best of kRepeats alternating runs of each, to keep outside load out. The
// wall-clock ratio is the figure asked for; the CPU-time ratio says the same
// when other work on the machine makes wall-clock times jump.
void compare(const char* prefix, int threads, int framesPerThread, const std::function<void()>& raw,
             const std::function<void()>& path, double* pathFps) {
    Timing bestRaw{1e9, 1e9}, bestPath{1e9, 1e9};
    for (int r = 0; r < kRepeats; ++r) {
        Timing a = timeThreads(threads, raw);
        Timing b = timeThreads(threads, path);
        bestRaw = {std::min(bestRaw.wall, a.wall), std::min(bestRaw.cpu, a.cpu)};
        bestPath = {std::min(bestPath.wall, b.wall), std::min(bestPath.cpu, b.cpu)};
    }
    *pathFps = threads * framesPerThread / bestPath.wall;
    printf("figure %sframe_path_vs_raw_%d %.3f ratio\n", prefix, threads,
           bestPath.wall / bestRaw.wall);
    printf("figure %sframe_path_cpu_vs_raw_%d %.3f ratio\n", prefix, threads,
           bestPath.cpu / bestRaw.cpu);
    printf("figure %sframe_path_fps_%d %.1f fps\n", prefix, threads, *pathFps);
    printf("figure %sraw_fps_%d %.1f fps\n", prefix, threads,
           threads * framesPerThread / bestRaw.wall);
}

}  // namespace

int main() {
    Bytes stream = makeStream();
    if (stream.empty()) {
        fprintf(stderr, "the ffmpeg command could not make the test stream\n");
        return 1;
    }
    std::vector<Bytes> units = accessUnits(stream);
    std::vector<Frame> frames = recorderFrames(units);
    std::vector<Frame> jpegPayloads;
    std::vector<Bytes> jpegFiles;
    makeJpegs(units, 30, &jpegPayloads, &jpegFiles);
    printf("# %zu access units of 704x480 H.264, %zu JPEG pictures, %u cores\n", frames.size(),
           jpegFiles.size(), std::thread::hardware_concurrency());

    const int counts[] = {1, 4, 16};
    double fps[3] = {};
    for (int i = 0; i < 3; ++i)
        compare(
            "", counts[i], kRounds * int(frames.size()), [&] { rawH264(frames, kRounds); },
            [&] { framePath(frames, kRounds); }, &fps[i]);
    printf("figure frame_path_scaling_4 %.2f ratio\n", fps[1] / fps[0]);
    printf("figure frame_path_scaling_16 %.2f ratio\n", fps[2] / fps[0]);

    const int rounds = kRounds * kFrames / int(jpegPayloads.size());
    for (int i = 0; i < 3; ++i)
        compare(
            "jpeg_", counts[i], rounds * int(jpegPayloads.size()),
            [&] { rawJpeg(jpegFiles, rounds); }, [&] { framePath(jpegPayloads, rounds); }, &fps[i]);
    printf("figure jpeg_frame_path_scaling_4 %.2f ratio\n", fps[1] / fps[0]);
    printf("figure jpeg_frame_path_scaling_16 %.2f ratio\n", fps[2] / fps[0]);
    return 0;
}

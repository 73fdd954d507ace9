// Decode throughput of the per-pane frame path against raw libavcodec decode
// plus the same colour conversion, for 1, 4 and 16 concurrent 704 x 480
// streams (each on its own thread, as each live connection decodes on its own
// thread), and the same for coding-4 JPEG against a plain libjpeg-turbo
// decode. Each pane keeps its decoder and goes round the stream, 15 frames
// at a time, as a live pane does. All the sides of one coding run in
// alternating rounds of at least 0.5 s each (see bench/support/BenchRounds.h);
// a ratio is the median of the per-round ratios and is followed by
// NAME_spread, the largest per-round ratio over the smallest. On a machine
// that other programs keep busy the CPU-time ratios hold still where the
// wall-clock ones and the scaling move with the load. Prints
// "figure NAME VALUE UNIT" lines:
//   frame_path_vs_raw_N   frame path time / raw time (goal: at most 1.05)
//   frame_path_cpu_vs_raw_N  the same in CPU time of all threads
//   frame_path_scaling_N  frame path throughput with N panes / with 1 pane
//                         (goal on two cores: at least 1.8)
//   frame_path_fps_N      frames per second over all N panes
//   raw_fps_N             the same for the raw decode
// and the same with "jpeg_" in front for coding 4.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}
#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <latch>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "media/CDataHdr.h"
#include "media/PaneFramePath.h"
#include "support/BenchRounds.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int kWidth = 704, kHeight = 480;
constexpr int kFrames = 150;
// Rounds per side: on a busy machine a round's ratio strays by 10% and more,
// and the median of this many holds still.
constexpr int kRounds = 15;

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
    Bytes payload;  // as the recorder sends it
    Bytes file;     // coding 4: the whole JPEG file, for the raw decode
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
std::vector<Frame> makeJpegs(const std::vector<Bytes>& units, size_t count) {
    std::vector<Frame> frames;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    avcodec_open2(ctx, codec, nullptr);
    AVFrame* frame = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    SwsContext* sws = nullptr;
    tjhandle tj = tjInitCompress();
    Bytes bgr(size_t(kWidth * kHeight * 3));
    for (const Bytes& au : units) {
        if (frames.size() >= count) break;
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
            f.file = std::move(file);
            frames.push_back(std::move(f));
        }
    }
    tjDestroy(tj);
    sws_freeContext(sws);
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return frames;
}

// One pane's decoder, fed its stream a few frames at a time as a live pane
// is.
class PaneDecoder {
  public:
    virtual ~PaneDecoder() = default;
    virtual void decode(std::span<const Frame> frames) = 0;
};

// Raw decode plus conversion of one stream, as the frame path's decoder is
// set up: one thread, low delay, bilinear conversion to 704 x 480 BGR.
class RawH264 : public PaneDecoder {
  public:
    RawH264() {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        ctx_ = avcodec_alloc_context3(codec);
        ctx_->thread_count = 1;
        ctx_->flags |= AV_CODEC_FLAG_LOW_DELAY;
        avcodec_open2(ctx_, codec, nullptr);
    }
    ~RawH264() override {
        sws_freeContext(sws_);
        av_packet_free(&pkt_);
        av_frame_free(&frame_);
        avcodec_free_context(&ctx_);
    }
    void decode(std::span<const Frame> frames) override {
        for (const Frame& f : frames) {
            av_new_packet(pkt_, int(f.payload.size() - 8));
            memcpy(pkt_->data, f.payload.data() + 8, f.payload.size() - 8);
            avcodec_send_packet(ctx_, pkt_);
            av_packet_unref(pkt_);
            while (avcodec_receive_frame(ctx_, frame_) == 0) {
                sws_ = sws_getCachedContext(
                    sws_, frame_->width, frame_->height, AVPixelFormat(frame_->format), kWidth,
                    kHeight, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
                uint8_t* dst[4] = {picture_.data()};
                int stride[4] = {kWidth * 3};
                sws_scale(sws_, frame_->data, frame_->linesize, 0, frame_->height, dst, stride);
            }
        }
    }

  private:
    AVCodecContext* ctx_ = nullptr;
    AVFrame* frame_ = av_frame_alloc();
    AVPacket* pkt_ = av_packet_alloc();
    SwsContext* sws_ = nullptr;
    Bytes picture_ = Bytes(size_t(kWidth * kHeight * 3));
};

// A plain libjpeg-turbo decode of the whole files into BGR.
class RawJpeg : public PaneDecoder {
  public:
    ~RawJpeg() override { tjDestroy(tj_); }
    void decode(std::span<const Frame> frames) override {
        for (const Frame& f : frames)
            tjDecompress2(tj_, f.file.data(), f.file.size(), picture_.data(), kWidth, kWidth * 3,
                          kHeight, TJPF_BGR, 0);
    }

  private:
    tjhandle tj_ = tjInitDecompress();
    Bytes picture_ = Bytes(size_t(kWidth * kHeight * 3));
};

class FramePath : public PaneDecoder {
  public:
    ~FramePath() override {
        if (shown_ == 0) fprintf(stderr, "frame path showed nothing\n");
    }
    void decode(std::span<const Frame> frames) override {
        for (const Frame& f : frames) {
            payload_ = f.payload;  // each delivery comes in a buffer of its own
            if (pane_.putFrame(f.hdr.codec(), f.hdr, payload_.data(), payload_.size()) ==
                media::FrameOutcome::kPresented)
                ++shown_;
        }
    }

  private:
    media::PaneFramePath pane_{0, 24};
    Bytes payload_;
    long shown_ = 0;
};

// `threads` threads running `work(index)` each, started together.
void runThreads(int threads, const std::function<void(int)>& work) {
    std::latch ready(threads);
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&, i] {
            ready.arrive_and_wait();
            work(i);
        });
    for (auto& t : pool)
        t.join();
}

// N panes, each with its decoder on a thread of its own, each going round
// the stream from a point of its own (a key frame). One unit is the next
// kUnitFrames frames on every pane.
class Panes {
  public:
    static constexpr size_t kUnitFrames = 15;

    template <typename Decoder>
    static Panes of(int count, const std::vector<Frame>& stream) {
        std::vector<size_t> keys;
        for (size_t i = 0; i < stream.size(); ++i)
            if (stream[i].hdr.type() == media::kFrameKey) keys.push_back(i);
        if (keys.empty()) keys.push_back(0);
        Panes panes(stream);
        for (int i = 0; i < count; ++i) {
            panes.decoders_.push_back(std::make_unique<Decoder>());
            panes.next_.push_back(keys[size_t(i) % keys.size()]);
        }
        return panes;
    }
    void unit() {
        runThreads(int(decoders_.size()), [this](int i) {
            size_t& next = next_[size_t(i)];
            size_t left = kUnitFrames;
            while (left > 0) {
                size_t n = std::min(left, stream_->size() - next);
                decoders_[size_t(i)]->decode(std::span(*stream_).subspan(next, n));
                next = (next + n) % stream_->size();
                left -= n;
            }
        });
    }

  private:
    explicit Panes(const std::vector<Frame>& stream) : stream_(&stream) {}
    const std::vector<Frame>* stream_;
    std::vector<std::unique_ptr<PaneDecoder>> decoders_;
    std::vector<size_t> next_;  // each pane's next frame
};

// Raw decode against the frame path with 1, 4 and 16 panes, all six sides in
// alternating rounds, and their figures.
template <typename Raw>
void compare(const std::string& prefix, const std::vector<Frame>& stream) {
    const int counts[] = {1, 4, 16};
    const double perUnit = Panes::kUnitFrames;

    std::vector<Panes> panes;  // raw and path for each count
    for (int n : counts) {
        panes.push_back(Panes::of<Raw>(n, stream));
        panes.push_back(Panes::of<FramePath>(n, stream));
    }
    bench::BenchRounds rounds({.rounds = kRounds});
    int rawSide[3], pathSide[3];
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(counts[i]);
        Panes* raw = &panes[size_t(2 * i)];
        Panes* path = &panes[size_t(2 * i + 1)];
        rawSide[i] = rounds.addSide(
            "raw_" + n, [raw] { raw->unit(); }, counts[i] * perUnit);
        pathSide[i] = rounds.addSide(
            "path_" + n, [path] { path->unit(); }, counts[i] * perUnit);
    }
    rounds.run();
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(counts[i]);
        bench::printRatio(prefix + "frame_path_vs_raw_" + n, rounds.ratio(pathSide[i], rawSide[i]));
        bench::printRatio(prefix + "frame_path_cpu_vs_raw_" + n,
                          rounds.ratio(pathSide[i], rawSide[i], bench::Clock::kCpu));
        bench::printFigure(prefix + "frame_path_fps_" + n, rounds.rate(pathSide[i]), "fps", 1);
        bench::printFigure(prefix + "raw_fps_" + n, rounds.rate(rawSide[i]), "fps", 1);
    }
    // Throughput with N panes over that with one: time per frame of one pane
    // over time per frame of N.
    bench::printRatio(prefix + "frame_path_scaling_4", rounds.ratio(pathSide[0], pathSide[1]));
    bench::printRatio(prefix + "frame_path_scaling_16", rounds.ratio(pathSide[0], pathSide[2]));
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
    std::vector<Frame> jpegs = makeJpegs(units, kFrames);
    size_t keys = size_t(std::count_if(frames.begin(), frames.end(), [](const Frame& f) {
        return f.hdr.type() == media::kFrameKey;
    }));
    printf("# %zu access units of 704x480 H.264 (%zu key frames), %zu JPEG pictures, %u cores\n",
           frames.size(), keys, jpegs.size(), std::thread::hardware_concurrency());

    compare<RawH264>("", frames);
    compare<RawJpeg>("jpeg_", jpegs);
    return 0;
}

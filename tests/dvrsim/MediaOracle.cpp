/*
 * Decodes video and measures pictures and sound, so that tests can judge media with tools other
 * than the code that produced it. H.264 access units go through libavcodec in memory, while files
 * go through the ffprobe and ffmpeg commands. Both decoding paths append luma planes to a Gray and
 * report failure as false with an error text. The JPEG part builds a header from fixed tables, to
 * be put in front of coded scan data. The remaining functions reduce two pictures to one
 * difference and a run of samples to its strongest frequency.
 */
#include "MediaOracle.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "support/Process.h"
#include "support/TempDir.h"

namespace simtest {

// Sends one packet per access unit, collects whatever pictures are ready after each, and flushes
// at the end. Frames are appended to out without clearing it, and those decoded before a failure
// stay there, so out is meaningful only when the result is true.
bool decodeH264(const std::vector<Bytes>& accessUnits, Gray* out, std::string* error) {
    // The log level belongs to the whole process, so this also silences other libavcodec users in
    // the same test program.
    av_log_set_level(AV_LOG_QUIET);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* c = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool ok = c && packet && frame;
    if (ok) {
        // A single thread avoids frame threading, which would hold pictures back for several
        // packets.
        c->thread_count = 1;
        c->err_recognition = AV_EF_EXPLODE;  // a broken stream is an error, not a grey picture
        ok = avcodec_open2(c, codec, nullptr) == 0;
    }
    // Takes pictures until the decoder wants more input (EAGAIN) or is drained (EOF). Both are
    // normal ends, so a packet that yields no picture yet is still a success.
    auto receive = [&]() {
        while (true) {
            const int rc = avcodec_receive_frame(c, frame);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) return false;
            out->width = frame->width;
            out->height = frame->height;
            // Rows in the decoder's frame may be padded, so linesize can exceed width. Copying row
            // by row leaves the padding out and gives a plane of exactly width x height bytes.
            Bytes luma(size_t(frame->width) * size_t(frame->height));
            for (int y = 0; y < frame->height; ++y)
                std::copy(frame->data[0] + y * frame->linesize[0],
                          frame->data[0] + y * frame->linesize[0] + frame->width,
                          luma.begin() + long(y) * frame->width);
            out->frames.push_back(std::move(luma));
            av_frame_unref(frame);
        }
    };
    for (const Bytes& au : accessUnits) {
        if (!ok) break;
        // The packet gets its own buffer because the decoder may read a little past the data;
        // av_new_packet adds the padding for that, which a plain vector lacks.
        if (av_new_packet(packet, int(au.size())) < 0) {
            ok = false;
            break;
        }
        std::copy(au.begin(), au.end(), packet->data);
        ok = avcodec_send_packet(c, packet) == 0 && receive();
        av_packet_unref(packet);
    }
    // A null packet starts the flush. Without it, pictures the decoder holds back for reordering
    // would be missing from the end.
    if (ok) ok = avcodec_send_packet(c, nullptr) == 0 && receive();
    if (!ok) *error = "libavcodec refused the stream";
    // Every path reaches these calls, including failed allocations, since the libav free functions
    // accept a pointer to null.
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&c);
    return ok;
}

// -count_frames makes ffprobe decode the stream and count, without relying on a number stored in
// the container. The output is bare values such as 704,480,25 in the order sscanf expects. After a
// failure the three results may be partly written.
bool probeVideo(const std::string& path, int* width, int* height, int* frames, std::string* error) {
    const auto r = veyra_test::runCommand(
        {"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
         "stream=width,height,nb_read_frames", "-of", "csv=p=0", path});
    if (r.exitCode != 0 || sscanf(r.out.c_str(), "%d,%d,%d", width, height, frames) != 3) {
        *error = "ffprobe: " + r.err + r.out;
        return false;
    }
    return true;
}

// The raw file has no header, so width and height must be the true picture size. Only the total is
// checked: at 352x240 it must be a multiple of 84480 bytes.
bool ffmpegGray(const std::string& path, int width, int height, Gray* out, std::string* error) {
    veyra_test::TempDir dir;
    const std::string raw = dir.file("frames.gray");
    const auto r = veyra_test::runCommand(
        {"ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "gray", "-y", raw});
    // ffmpeg can report damage and still exit with 0, so any error text counts as failure too.
    if (r.exitCode != 0 || !r.err.empty()) {
        *error = "ffmpeg: " + r.err;
        return false;
    }
    const std::string data = veyra_test::readFile(raw);
    const size_t size = size_t(width) * size_t(height);
    // The zero check comes first because it protects the modulo, and the loop below would never
    // advance with a size of 0. Empty output passes and adds no frames.
    if (size == 0 || data.size() % size != 0) {
        *error = "ffmpeg gave a size that is not whole frames";
        return false;
    }
    out->width = width;
    out->height = height;
    for (size_t pos = 0; pos < data.size(); pos += size)
        out->frames.emplace_back(data.begin() + long(pos), data.begin() + long(pos + size));
    return true;
}

namespace {

// The example tables of the JPEG standard, Annex K, in row order.
const uint8_t kLuminance[64] = {16,  11,  10,  16,  24, 40, 51,  61,  12,  12,  14,  19,  26,
                                58,  60,  55,  14,  13, 16, 24,  40,  57,  69,  56,  14,  17,
                                22,  29,  51,  87,  80, 62, 18,  22,  37,  56,  68,  109, 103,
                                77,  24,  35,  55,  64, 81, 104, 113, 92,  49,  64,  78,  87,
                                103, 121, 120, 101, 72, 92, 95,  98,  112, 100, 103, 99};
const uint8_t kChrominance[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                  24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                  99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                  99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// Maps a position in scan order to an index in the row-order tables: entry 2 is 8, the first value
// of the second row.
const uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Entry i is the number of codes that are i + 1 bits long. The entries must add up to the length
// of the matching value table: here 1 + 5 + 6 = 12, and 162 for the two AC tables.
const uint8_t kDcLuminanceBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
const uint8_t kDcChrominanceBits[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
const uint8_t kDcValues[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const uint8_t kAcLuminanceBits[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
const uint8_t kAcLuminanceValues[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
    0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
    0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
    0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
    0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
    0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
    0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
    0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
    0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
    0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
const uint8_t kAcChrominanceBits[16] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
const uint8_t kAcChrominanceValues[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
    0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
    0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
    0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
    0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
    0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
    0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
    0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
    0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
    0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

// Takes int so that computed values fit in the same list as constants; only the low eight bits of
// each are kept.
void append(Bytes& out, std::initializer_list<int> bytes) {
    for (int b : bytes)
        out.push_back(uint8_t(b));
}

// The segment length 0x43 is 67: two length bytes, the table number and 64 values. The base table
// is in row order, but the segment needs scan order, hence the lookup through kZigzag.
void quantisation(Bytes& out, int table, const uint8_t* base, int scale) {
    append(out, {0xFF, 0xDB, 0x00, 0x43, table});
    for (int i = 0; i < 64; ++i) {
        // At scale 50 a base of 11 gives (550 + 50) / 100 = 6; at 300 a base of 121 gives 363 and
        // is held to 255. A value must fit one byte and must not be 0, as the decoder multiplies
        // by it.
        long v = (long(base[kZigzag[i]]) * scale + 50) / 100;  // nearest, halves upwards
        out.push_back(uint8_t(v < 1 ? 1 : v > 255 ? 255 : v));
    }
}

// Writes only the table body of 17 + n bytes; the caller supplies the marker and the total length.
// n must equal the sum of the 16 counts, or a reader would lose its place.
void huffman(Bytes& out, int classAndId, const uint8_t* bits, const uint8_t* values, size_t n) {
    out.push_back(uint8_t(classAndId));
    out.insert(out.end(), bits, bits + 16);
    out.insert(out.end(), values, values + n);
}

}  // namespace

Bytes jpegHeader(int height16, int width16, int qualityCode) {
    static const int kScale[4] = {50, 100, 200, 300};
    // The mask keeps the index within the table for any code: 1 to 4 select 50 to 300, 5 wraps to
    // 50 and 0 gives 300.
    const int scale = kScale[(qualityCode - 1) & 3];
    const int h = height16 * 16, w = width16 * 16;
    Bytes out;
    append(out, {0xFF, 0xD8});
    quantisation(out, 0, kLuminance, scale);
    quantisation(out, 1, kChrominance, scale);
    // One segment holds all four tables: 0x01A2 is 418, which is 2 + 29 + 179 + 29 + 179. Changing
    // a table means changing this length.
    append(out, {0xFF, 0xC4, 0x01, 0xA2});
    huffman(out, 0x00, kDcLuminanceBits, kDcValues, 12);
    huffman(out, 0x10, kAcLuminanceBits, kAcLuminanceValues, 162);
    huffman(out, 0x01, kDcChrominanceBits, kDcValues, 12);
    huffman(out, 0x11, kAcChrominanceBits, kAcChrominanceValues, 162);
    // Height comes before width, high byte first: 30 units are 480 lines, written as 0x01 0xE0.
    append(out, {0xFF, 0xC0, 0x00, 0x11, 0x08, h >> 8, h & 255, w >> 8, w & 255, 0x03, 0x01, 0x22,
                 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01});
    // The header ends with the scan header, so the coded data must follow directly.
    append(out,
           {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00});
    return out;
}

double meanAbsDiff(const Bytes& a, const Bytes& b) {
    // Pictures that cannot be compared get a huge difference, which fails any sensible threshold.
    // This also keeps the division below from dividing by zero.
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

double dominantFrequency(const std::vector<int16_t>& samples, int rate) {
    double best = 0, bestPower = -1;
    // Tries 391 frequencies over all samples, so the cost grows with the length of the sound. At a
    // rate of 8000 the sweep ends exactly at half the rate.
    for (double f = 100; f <= 4000; f += 10) {
        // Goertzel
        const double k = 2 * std::cos(2 * M_PI * f / rate);
        // The filter state must start from zero for each frequency, or the previous one would leak
        // into its power.
        double s1 = 0, s2 = 0;
        for (int16_t x : samples) {
            const double s0 = x + k * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
        // The strict comparison keeps the lowest frequency on a tie. Silence or an empty input has
        // power 0 everywhere and therefore returns 100.
        if (power > bestPower) {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

}  // namespace simtest

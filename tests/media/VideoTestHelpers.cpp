/*
 * Builds the inputs and reference results for the video tests. Streams and reference pictures come
 * from the ffmpeg command by way of files, while the lossless slices are written bit by bit:
 * BitWriter collects the slice header and macroblocks, and nalUnit then wraps the finished bytes.
 * The payload functions put a slice, access unit or JPEG scan behind the header layout of its
 * coding. Functions that depend on ffmpeg or the JPEG compressor return an empty result on
 * failure, so callers can check for that.
 */
#include "VideoTestHelpers.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>

#include "support/Process.h"
#include "support/TempDir.h"

namespace video_test {

namespace {

Bytes toBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// RBSP bit writer for the slices written here.
class BitWriter {
  public:
    void bit(int b) {
        // A new zero byte is added just when its first bit arrives, so bytes_ holds no unused byte
        // at the end and only 1 bits need setting.
        if (bits_ % 8 == 0) bytes_.push_back(0);
        if (b) bytes_.back() |= uint8_t(0x80 >> (bits_ % 8));
        ++bits_;
    }
    void bits(int n, uint32_t v) {
        for (int i = n - 1; i >= 0; --i)
            bit(int(v >> i) & 1);
    }
    void ue(uint32_t v) {
        int len = 0;
        // Finds the position of the highest set bit of v + 1, which is also the number of leading
        // zeros. For v = 25, v + 1 is 11010, len ends at 4 and the code is 0000 11010.
        while ((v + 1) >> (len + 1))
            ++len;
        bits(len, 0);
        bits(len + 1, v + 1);
    }
    // Positive values take the odd numbers and the rest the even ones: 1 gives 1, -1 gives 2, 2
    // gives 3.
    void se(int32_t v) { ue(v > 0 ? uint32_t(2 * v - 1) : uint32_t(-2 * v)); }
    void align() {
        while (bits_ % 8)
            bit(0);
    }
    void byte(uint8_t b) { bits(8, b); }
    void trailing() {
        // The stop bit is written even when the data already ends on a byte boundary; it then adds
        // a whole byte, 0x80.
        bit(1);
        align();
    }
    const Bytes& bytes() const { return bytes_; }

  private:
    Bytes bytes_;
    // Total bits written; modulo 8 it gives the position within the last byte.
    size_t bits_ = 0;
};

// Start code, NAL header byte, then the RBSP with emulation prevention.
Bytes nalUnit(uint8_t header, const Bytes& rbsp) {
    Bytes out = {0, 0, 0, 1, header};
    int zeros = 0;
    for (uint8_t b : rbsp) {
        // Two zeros followed by a byte of 0 to 3 could be taken for a start code, so a 3 goes in
        // between: 00 00 01 becomes 00 00 03 01. The count restarts after the 3, and the byte
        // itself is then counted, so longer runs of zeros are broken up too.
        if (zeros >= 2 && b <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        out.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return out;
}

void writePcmMacroblock(BitWriter& w, const YuvPicture& p, int mb) {
    const int mbWidth = p.width / 16;
    // Macroblocks are numbered row by row: at width 704 there are 44 in a row, so number 45 is
    // column 1 of row 1. The picture sides must be multiples of 16.
    const int mx = mb % mbWidth, my = mb / mbWidth;
    w.align();  // pcm_alignment_zero_bits
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            w.byte(p.y[size_t((my * 16 + y) * p.width + mx * 16 + x)]);
    // U goes before V, 64 samples each, which with the 256 luma samples makes 384 bytes per
    // macroblock.
    for (const Bytes* plane : {&p.u, &p.v})
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                w.byte((*plane)[size_t((my * 8 + y) * (p.width / 2) + mx * 8 + x)]);
}

// The slice header fields the parameter sets written by the client expect:
// log2 max frame number 9, picture order count type 0 with 10 bits, CAVLC,
// no deblocking control.
void sliceHeader(BitWriter& w, bool idr, int frameNum) {
    w.ue(0);            // first_mb_in_slice
    w.ue(idr ? 7 : 5);  // slice_type: I or P, all slices
    w.ue(0);            // pic_parameter_set_id
    // Both counters wrap together after 512 frames: frame 513 writes 1 here and 1026 % 1024 = 2 as
    // its order count.
    w.bits(9, uint32_t(frameNum % 512));
    if (idr) w.ue(0);                             // idr_pic_id
    w.bits(10, uint32_t((2 * frameNum) % 1024));  // pic_order_cnt_lsb
    if (!idr) {
        w.bit(0);  // num_ref_idx_active_override_flag
        w.bit(0);  // ref_pic_list_modification_flag_l0
    }
    if (idr) {
        w.bit(0);  // no_output_of_prior_pics_flag
        w.bit(0);  // long_term_reference_flag
    } else {
        w.bit(0);  // adaptive_ref_pic_marking_mode_flag
    }
    w.se(0);  // slice_qp_delta
}

}  // namespace

bool runFfmpeg(const std::vector<std::string>& args) {
    // The -y lets a test write to the same output path again without ffmpeg asking.
    std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = veyra_test::runCommand(argv, 300);
    if (r.exitCode != 0) {
        ADD_FAILURE() << "ffmpeg failed (" << r.exitCode << "): " << r.err;
        return false;
    }
    return true;
}

Bytes makeH264Stream(const std::string& path, int width, int height, int frames, int gop) {
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (!runFfmpeg({"-f",         "lavfi",
                    "-i",         "testsrc=size=" + size + ":rate=30",
                    "-frames:v",  std::to_string(frames),
                    "-c:v",       "libx264",
                    "-profile:v", "baseline",
                    "-bf",        "0",
                    "-g",         std::to_string(gop),
                    "-pix_fmt",   "yuv420p",
                    "-bsf:v",     "h264_mp4toannexb",
                    "-f",         "h264",
                    path}))
        return {};
    return toBytes(veyra_test::readFile(path));
}

std::vector<Bytes> splitAccessUnits(const Bytes& s) {
    // NAL unit starts (position of the 00 00 01).
    std::vector<size_t> starts;
    // Stopping at i + 3 guarantees that the NAL header byte after each start code found can be
    // read.
    for (size_t i = 0; i + 3 < s.size(); ++i)
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) starts.push_back(i);
    std::vector<Bytes> units;
    Bytes current;
    bool hasPicture = false;
    for (size_t k = 0; k < starts.size(); ++k) {
        size_t begin = starts[k];
        if (begin > 0 && s[begin - 1] == 0) --begin;  // four-byte start code
        size_t end = k + 1 < starts.size() ? starts[k + 1] : s.size();
        // The extra zero of a four-byte start code belongs to the next unit, so it is taken off
        // here just as begin takes it in.
        if (k + 1 < starts.size() && end > 0 && s[end - 1] == 0) --end;
        int type = s[starts[k] + 3] & 0x1F;
        bool slice = type == 1 || type == 5;
        // A picture ends at the first non-slice unit after it, or at a slice whose
        // first_mb_in_slice is 0. That value is coded as a single 1 bit, the top bit of the byte
        // after the header, so further slices of the same picture stay together.
        if (hasPicture && (!slice || (s[starts[k] + 4] & 0x80))) {
            units.push_back(current);
            current.clear();
            hasPicture = false;
        }
        current.insert(current.end(), s.begin() + long(begin), s.begin() + long(end));
        hasPicture = hasPicture || slice;
    }
    if (!current.empty()) units.push_back(current);
    return units;
}

Bytes ffmpegDecode(const std::string& path, const std::string& outPath, const std::string& pixFmt,
                   const std::string& scale) {
    // ffmpeg applies options to the file named after them, so the input format must stand before
    // -i and the output options after it.
    std::vector<std::string> args = {"-f", "h264", "-i", path};
    if (!scale.empty()) {
        args.push_back("-vf");
        args.push_back("scale=" + scale + ":flags=bilinear");
    }
    // Passthrough keeps ffmpeg from repeating or dropping pictures to even out the frame rate, so
    // the output has one picture for each one decoded.
    for (const char* a : {"-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt"})
        args.push_back(a);
    args.push_back(pixFmt);
    args.push_back(outPath);
    if (!runFfmpeg(args)) return {};
    return toBytes(veyra_test::readFile(outPath));
}

double psnr(const uint8_t* a, const uint8_t* b, size_t n) {
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    // Equal pictures would divide by zero below. For comparison, a difference of 1 in every byte
    // gives about 48.1 dB.
    if (sum == 0) return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 / (sum / double(n)));
}

CDataHdr frameHeader(uint8_t ch, uint8_t type, uint8_t res, uint32_t size, uint16_t codec) {
    CDataHdr h;
    h.setCh(ch);
    h.setType(type);
    h.setRes(res);
    h.setIps(res > 9 ? 20 : 0);
    h.setSize(size);
    h.setCodec(codec);
    // The time is constant, so the header depends on the arguments alone.
    h.setTime(1241199587, 250000);
    return h;
}

Bytes recorderPayload(const Bytes& accessUnit, int audioBlocks, uint8_t audioFill) {
    // The whole payload starts out as audio fill; the prefix and access unit then overwrite the
    // front, leaving the audio at the end. A 1000-byte unit with 2 blocks gives 8 + 1000 + 2048 =
    // 3056 bytes.
    Bytes p(8 + accessUnit.size() + size_t(audioBlocks) * 1024, audioFill);
    std::fill(p.begin(), p.begin() + 8, 0);
    // The count has only four bits here, so audioBlocks must stay within 0 to 15 to match the
    // audio appended.
    p[0] = uint8_t(audioBlocks & 0x0F);
    p[1] = 0x48;  // the rest of the prefix is not read
    std::copy(accessUnit.begin(), accessUnit.end(), p.begin() + 8);
    return p;
}

YuvPicture patternPicture(int width, int height, int seed) {
    YuvPicture p;
    p.width = width;
    p.height = height;
    p.y.resize(size_t(width * height));
    p.u.resize(size_t(width * height / 4));
    p.v.resize(p.u.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.y[size_t(y * width + x)] = uint8_t(16 + (x * 3 + y * 2 + seed * 37) % 220);
    for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width / 2; ++x) {
            p.u[size_t(y * width / 2 + x)] = uint8_t(16 + (x + seed * 11) % 220);
            p.v[size_t(y * width / 2 + x)] = uint8_t(16 + (y * 2 + seed * 5) % 220);
        }
    return p;
}

Bytes pcmIdrSlice(const YuvPicture& picture) {
    BitWriter w;
    sliceHeader(w, true, 0);
    const int mbs = picture.width / 16 * (picture.height / 16);
    for (int mb = 0; mb < mbs; ++mb) {
        w.ue(25);  // mb_type I_PCM in an I slice
        writePcmMacroblock(w, picture, mb);
    }
    w.trailing();
    // 0x65 marks an IDR slice of a reference picture, matching the idr fields sliceHeader wrote.
    return nalUnit(0x65, w.bytes());
}

Bytes pcmPSlice(const YuvPicture& picture, int frameNum, int changedMb) {
    BitWriter w;
    sliceHeader(w, false, frameNum);
    const int mbs = picture.width / 16 * (picture.height / 16);
    // Skipped macroblocks carry no samples and are predicted from the reference picture. With 1320
    // macroblocks and changedMb 5, the runs are 5 and 1314.
    w.ue(uint32_t(changedMb));  // mb_skip_run
    w.ue(30);                   // mb_type I_PCM in a P slice
    writePcmMacroblock(w, picture, changedMb);
    // When the changed macroblock is the last one, no run may follow it, and the slice goes
    // straight to its trailing bits.
    if (mbs - changedMb - 1 > 0) w.ue(uint32_t(mbs - changedMb - 1));
    w.trailing();
    // 0x41 is a non-IDR slice of a reference picture. The marking flag in sliceHeader is present
    // only for reference pictures, so the two must agree.
    return nalUnit(0x41, w.bytes());
}

Bytes slicePayload(const Bytes& slice, size_t audioBytes, uint8_t audioFill) {
    const size_t l = slice.size();
    // Rounds up to a multiple of 64 that is always larger than l: 100 gives 128, and so does 64.
    // At least one zero byte therefore follows the slice.
    const size_t padded = (l + 64) / 64 * 64;
    Bytes p(64 + padded, 0);
    p[0] = uint8_t(l);
    p[1] = uint8_t(l >> 8);
    // The length is stored low byte first in 20 bits, so a slice must be shorter than 1048576
    // bytes.
    p[2] = uint8_t((l >> 16) & 0x0F);
    p[3] = 0x77;  // not read
    std::copy(slice.begin(), slice.end(), p.begin() + 64);
    p.insert(p.end(), audioBytes, audioFill);
    return p;
}

Bytes compressJpeg(const uint8_t* bgr, int width, int height, int quality) {
    tjhandle h = tjInitCompress();
    // With a null pointer the library allocates the output itself, so the bytes are copied out
    // before tjFree releases them.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    int rc = tjCompress2(h, bgr, width, width * 3, height, TJPF_BGR, &out, &size, TJSAMP_420,
                         quality, 0);
    Bytes jpeg;
    if (rc == 0) jpeg.assign(out, out + size);
    tjFree(out);
    tjDestroy(h);
    return jpeg;
}

Bytes jpegScanData(const Bytes& jpeg) {
    // Skips the two-byte start-of-image marker, which has no length field.
    size_t pos = 2;
    while (pos + 4 <= jpeg.size()) {
        int marker = jpeg[pos + 1];
        size_t length = size_t(jpeg[pos + 2]) << 8 | jpeg[pos + 3];
        if (marker == 0xDA) return Bytes(jpeg.begin() + long(pos + 2 + length), jpeg.end());
        // A segment's length counts its own two bytes but not the marker's two, hence the extra 2.
        // A scan header with length 12 at pos puts the data at pos + 14.
        pos += 2 + length;
    }
    return {};
}

Bytes jpegPayload(const Bytes& scan, int width, int height, int qualityCode) {
    Bytes p(64 + scan.size(), 0);
    // The sides are stored in units of 16 pixels, so 704x480 gives 30 and 44; each must fit in one
    // byte.
    p[4] = uint8_t(height / 16);
    p[5] = uint8_t(width / 16);
    p[48] = uint8_t(qualityCode);
    std::copy(scan.begin(), scan.end(), p.begin() + 64);
    return p;
}

}  // namespace video_test

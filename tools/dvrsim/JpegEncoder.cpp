/*
 * Compresses a 4:2:0 picture to a complete JPEG in memory, then keeps only the bytes after the
 * start-of-scan header. encodeJpegScan() checks the size, has compress() run libjpeg, and walks
 * the marker segments to find the scan. libjpeg reports fatal errors through a callback that must
 * not return, so compress() turns them into a false result with setjmp and longjmp.
 */
#include "dvrsim/JpegEncoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
// jpeglib.h needs size_t and FILE first.
#include <jpeglib.h>

namespace dvrsim {

namespace {

struct ErrorManager {
    // Must stay the first member: onError() gets a pointer to pub and casts it back to the whole
    // struct.
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr info) {
    ErrorManager* e = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, e->message);
    // libjpeg's default handler would end the process here. The text is formatted before the jump,
    // while the library's state is still intact.
    longjmp(e->jump, 1);
}

void silent(j_common_ptr) {}

// Only plain data lives in this frame: longjmp leaves it.
bool compress(const Picture& p, int scale, unsigned char** out, unsigned long* outSize,
              char* message) {
    jpeg_compress_struct info;
    ErrorManager err;
    info.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.output_message = silent;
    err.message[0] = 0;
    // Set before the first library call that can fail, since onError() jumps here.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
        return false;
    }
    jpeg_create_compress(&info);
    // *out is null and *outSize 0 on entry, so libjpeg allocates the buffer itself; the caller
    // must free() it.
    jpeg_mem_dest(&info, out, outSize);
    info.image_width = JDIMENSION(p.width);
    info.image_height = JDIMENSION(p.height);
    info.input_components = 3;
    info.in_color_space = JCS_YCbCr;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, JCS_YCbCr);
    jpeg_set_linear_quality(&info, scale, TRUE);
    // The planes are already subsampled, so libjpeg's colour conversion and downsampling are
    // skipped. Data then has to arrive in full block rows: 16 luma lines with 8 lines of each
    // chroma plane.
    info.raw_data_in = TRUE;
    // The tables are cut off with the headers, so the standard Huffman tables must be used rather
    // than ones fitted to the picture.
    info.optimize_coding = FALSE;
    info.restart_interval = 0;
    info.comp_info[0].h_samp_factor = 2;
    info.comp_info[0].v_samp_factor = 2;
    for (int c = 1; c < 3; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    JSAMPROW yRows[16], uRows[8], vRows[8];
    JSAMPARRAY planes[3] = {yRows, uRows, vRows};
    const int cw = p.width / 2;
    for (int row = 0; row < p.height; row += 16) {
        for (int i = 0; i < 16; ++i) {
            // Lines past the bottom repeat the last one. With a height of 240 the last pass starts
            // at row 224 and ends exactly at 239.
            const int r = row + i < p.height ? row + i : p.height - 1;
            yRows[i] = const_cast<JSAMPLE*>(&p.y[size_t(r) * size_t(p.width)]);
        }
        for (int i = 0; i < 8; ++i) {
            int r = row / 2 + i;
            if (r >= p.height / 2) r = p.height / 2 - 1;
            uRows[i] = const_cast<JSAMPLE*>(&p.u[size_t(r) * size_t(cw)]);
            vRows[i] = const_cast<JSAMPLE*>(&p.v[size_t(r) * size_t(cw)]);
        }
        jpeg_write_raw_data(&info, planes, 16);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

int jpegTableScale(int qualityCode) {
    static const int kScale[4] = {50, 100, 200, 300};
    // Codes 1 to 4 map to entries 0 to 3. The mask wraps others into the table: 0 gives 300, 5
    // gives 50.
    return kScale[(qualityCode - 1) & 3];
}

bool encodeJpegScan(const Picture& picture, int qualityCode, std::vector<uint8_t>* scan,
                    std::string* error) {
    if (picture.width % 16 != 0 || picture.height % 16 != 0 || picture.width <= 0 ||
        picture.height <= 0) {
        *error = "JPEG pictures here are whole 16x16 blocks";
        return false;
    }
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    char message[JMSG_LENGTH_MAX] = {};
    const bool ok = compress(picture, jpegTableScale(qualityCode), &out, &outSize, message);
    if (!ok) {
        free(out);
        *error = std::string("JPEG coding failed: ") + message;
        return false;
    }
    // Walk the marker segments to the start of scan.
    size_t pos = 2;
    bool found = false;
    // The walk starts at 2, behind the start-of-image marker, which has no length field.
    while (pos + 4 <= outSize) {
        if (out[pos] != 0xFF) break;
        const uint8_t marker = out[pos + 1];
        const size_t length = size_t(out[pos + 2]) << 8 | out[pos + 3];
        if (marker == 0xDD) break;  // restart intervals are not carried
        // The length counts its own two bytes but not the two of the marker. A segment at 2 with
        // length 16 is followed by the next at 20.
        pos += 2 + length;
        if (marker == 0xDA) {
            // pos is now at the first byte of coded data, unless the header claims to run past the
            // end.
            found = pos <= outSize;
            break;
        }
    }
    if (!found) {
        free(out);
        *error = "the JPEG coder's output has no usable scan";
        return false;
    }
    scan->assign(out + pos, out + outSize);
    free(out);
    return true;
}

}  // namespace dvrsim

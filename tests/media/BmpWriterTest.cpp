#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "foundation/ByteIO.h"
#include "media/BmpWriter.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace {

TEST(BmpWriterTest, LayoutIsFiftyEightBytesBeforeBottomUpRows) {
    const int w = 704, h = 480;
    // Every byte of row y holds y modulo 256, so the rows can be told apart in the output: the
    // last row, 479, is filled with 223.
    std::vector<uint8_t> pixels(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x)
            pixels[size_t(y) * w * 3 + x] = uint8_t(y);
    std::vector<uint8_t> bmp = media::encodeBmp(pixels.data(), w, h, 24, size_t(w) * 3);
    // A row is 2112 bytes, already a multiple of four, so no padding enters the sum: 1013760 + 58
    // = 1013818.
    ASSERT_EQ(bmp.size(), size_t(w) * h * 3 + 58);
    // The reader moves forward with each call, so the order of the checks below is the field order
    // of the file.
    Zu::ByteReader r(bmp.data(), bmp.size());
    EXPECT_EQ(r.u8(), 'B');
    EXPECT_EQ(r.u8(), 'M');
    EXPECT_EQ(r.u32le(), uint32_t(bmp.size()));
    EXPECT_EQ(r.u32le(), 0u);
    EXPECT_EQ(r.u32le(), 58u);
    EXPECT_EQ(r.u32le(), 40u);
    EXPECT_EQ(r.u32le(), uint32_t(w));
    EXPECT_EQ(r.u32le(), uint32_t(h));
    EXPECT_EQ(r.u16le(), 1);
    EXPECT_EQ(r.u16le(), 24);
    EXPECT_EQ(r.u32le(), 0u);
    EXPECT_EQ(r.u32le(), uint32_t(w * h * 3));
    // The first row in the file is the picture's last row.
    EXPECT_EQ(bmp[58], uint8_t(h - 1));
    EXPECT_EQ(bmp.back(), 0);
}

TEST(BmpWriterTest, RefusesWhatIsNoPicture) {
    // Twelve bytes are exactly a 2 x 2 picture at 24 bits with stride 6; each call below spoils
    // one argument of that valid set.
    uint8_t px[12] = {};
    veyra_test::TempDir dir;
    EXPECT_FALSE(media::saveBmp("", px, 2, 2, 24, 6));
    EXPECT_FALSE(media::saveBmp(dir.file("a.bmp"), nullptr, 2, 2, 24, 6));
    EXPECT_FALSE(media::saveBmp(dir.file("a.bmp"), px, 0, 2, 24, 6));
    EXPECT_FALSE(media::saveBmp(dir.file("a.bmp"), px, 2, 2, 16, 6));
    EXPECT_FALSE(media::saveBmp(dir.file("a.bmp"), px, 2, 2, 24, 5)) << "stride shorter than a row";
    // None of the refused calls may have left data under the path.
    EXPECT_TRUE(veyra_test::readFile(dir.file("a.bmp")).empty());
}

TEST(BmpWriterTest, IdentifyReadsTheFileWithItsSizeAndColours) {
    if (!veyra_test::haveProgram("identify")) GTEST_SKIP() << "imagemagick's identify is missing";
    const int w = 5, h = 3;  // odd width: rows need padding to stay readable
    for (int bpp : {24, 32}) {
        // Stride 18 for rows of 15 bytes, or 23 for rows of 20: a writer that steps by row width
        // instead of stride would shear the picture.
        const size_t stride = size_t(w) * (bpp / 8) + 3;  // picture memory with slack
        std::vector<uint8_t> pixels(stride * h, 0);
        // Top row blue, the others red (BGR order).
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &pixels[size_t(y) * stride + size_t(x) * (bpp / 8)];
                p[0] = y == 0 ? 255 : 0;
                p[2] = y == 0 ? 0 : 255;
            }
        veyra_test::TempDir dir;
        const std::string path = dir.file("snap.bmp");
        ASSERT_TRUE(media::saveBmp(path, pixels.data(), w, h, bpp, stride));
        auto size = veyra_test::runCommand({"/usr/bin/identify", "-format", "%w %h", path});
        EXPECT_EQ(size.exitCode, 0) << size.err;
        EXPECT_EQ(size.out, "5 3") << bpp;
        // Reads the top and the bottom pixel of the first column; a picture stored upside down
        // would give red first and blue second.
        auto top = veyra_test::runCommand(
            {"/usr/bin/convert", path, "-format", "%[pixel:p{0,0}] %[pixel:p{0,2}]", "info:"});
        EXPECT_EQ(top.out, "srgb(0,0,255) srgb(255,0,0)") << bpp << " " << top.err;
    }
}

TEST(BmpWriterTest, ASnapshotNameThatIsALinkIsRefusedWithItsReason) {
    veyra_test::TempDir dir;
    ASSERT_TRUE(veyra_test::writeFile(dir.file("precious"), "mine"));
    ASSERT_EQ(symlink(dir.file("precious").c_str(), dir.file("shot.bmp").c_str()), 0);
    const uint8_t pixels[4 * 2 * 2] = {};
    std::string why;
    EXPECT_FALSE(media::saveBmp(dir.file("shot.bmp"), pixels, 2, 2, 32, 8, &why));
    EXPECT_EQ(why, "it is a symbolic link");
    EXPECT_EQ(veyra_test::readFile(dir.file("precious")), "mine");
}

}  // namespace

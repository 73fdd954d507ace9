// The AVI tests trust the RIFF walker to find a broken file: each harm done
// to a good recording must make it report one.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "media/DBAVIFile.h"
#include "support/RiffWalker.h"
#include "support/TempDir.h"

namespace {

const uint8_t* bytesOf(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

uint32_t u32At(const std::string& file, uint64_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | uint8_t(file.at(size_t(at) + size_t(i)));
    return v;
}

void addAt(std::string& file, uint64_t at, uint32_t delta) {
    const uint32_t v = u32At(file, at) + delta;
    for (int i = 0; i < 4; ++i)
        file.at(size_t(at) + size_t(i)) = char(uint8_t(v >> (8 * i)));
}

// Where a chunk id first occurs in the file's headers (before the first
// 'movi' data); npos when it does not.
size_t headerChunk(const std::string& file, const veyra_test::AviFileInfo& info, const char* id) {
    const size_t at = file.find(id);
    return at < info.firstMoviData ? at : std::string::npos;
}

TEST(RiffWalkerTest, ReportsEachKindOfHarm) {
    veyra_test::TempDir dir;
    const std::string good = dir.file("good.avi");
    {
        DBAVIFile avi;
        ASSERT_TRUE(avi.open(good, 0, 352, 240, 15, 2, 16000, 1, 1));
        const std::string frame(1000, '\x42');
        const std::string sound(256, '\x11');
        for (int i = 0; i < 6; ++i) {
            ASSERT_TRUE(avi.writeVideo(bytesOf(frame), frame.size(), i % 3 == 0));
            ASSERT_TRUE(avi.writeAudio(bytesOf(sound), sound.size()));
        }
        ASSERT_TRUE(avi.close());
    }
    const auto info = veyra_test::walkAvi(good);
    ASSERT_TRUE(info.ok()) << info.errorText();
    ASSERT_EQ(info.streams.size(), 2u);
    ASSERT_FALSE(info.streams[0].entries.empty());
    ASSERT_FALSE(info.streams[0].indexes.empty());
    const std::string original = veyra_test::readFile(good);
    ASSERT_EQ(original.size(), info.fileSize);
    const size_t superIndex = headerChunk(original, info, "indx");  // the video stream's
    const size_t dmlh = headerChunk(original, info, "dmlh");
    ASSERT_NE(superIndex, std::string::npos);
    ASSERT_NE(dmlh, std::string::npos);
    // The fields harmed below are where the walk found their values.
    ASSERT_EQ(u32At(original, 4), info.fileSize - 8);
    ASSERT_EQ(u32At(original, superIndex + 44), info.streams[0].superDurations.at(0));
    ASSERT_EQ(u32At(original, info.streams[0].indexes[0].pos + 20),
              uint32_t(info.streams[0].indexes[0].base));
    ASSERT_EQ(u32At(original, dmlh + 8), info.dmlhFrames);
    ASSERT_EQ(u32At(original, info.streams[0].entries[0].chunkPos + 4),
              info.streams[0].entries[0].size);

    struct Harm {
        const char* name;
        std::function<void(std::string&)> apply;
    };
    const Harm harms[] = {
        {"RIFF size +2", [](std::string& f) { addAt(f, 4, 2); }},
        {"tail cut by 3 bytes", [](std::string& f) { f.resize(f.size() - 3); }},
        {"data chunk size +1",
         [&](std::string& f) { addAt(f, info.streams[0].entries[0].chunkPos + 4, 1); }},
        // Super index: 8-byte chunk header, 24-byte index header, then entries
        // of offset (8), size (4) and duration (4).
        {"super index entry duration +1", [&](std::string& f) { addAt(f, superIndex + 44, 1); }},
        // Standard index: 8-byte chunk header, 12 bytes, then the 64-bit base.
        {"standard index base +16",
         [&](std::string& f) { addAt(f, info.streams[0].indexes[0].pos + 20, 16); }},
        {"dmlh frame count +1", [&](std::string& f) { addAt(f, dmlh + 8, 1); }},
    };
    for (const Harm& harm : harms) {
        std::string harmed = original;
        harm.apply(harmed);
        ASSERT_NE(harmed, original) << harm.name;
        const std::string copy = dir.file("harmed.avi");
        ASSERT_TRUE(veyra_test::writeFile(copy, harmed));
        EXPECT_FALSE(veyra_test::walkAvi(copy).ok()) << harm.name;
    }
}

}  // namespace

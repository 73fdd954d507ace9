#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace veyra_test {

// One entry of a stream's standard indexes, resolved to the chunk it names.
struct AviIndexEntry {
    uint64_t chunkPos = 0;  // position of the chunk's 8-byte header
    uint32_t size = 0;      // data size, without the key-frame bit
    bool key = false;
};

// One standard index chunk ('ixNN') of a stream.
struct AviStandardIndex {
    uint64_t pos = 0;   // of its header
    uint64_t base = 0;  // its entries' offsets are from here
    uint32_t entries = 0;
};

struct AviStreamInfo {
    // strh
    std::string type;  // "vids", "auds"
    std::string handler;
    uint32_t scale = 0, rate = 0, length = 0, suggestedBuffer = 0, sampleSize = 0;
    int16_t frame[4] = {};  // rcFrame: left, top, right, bottom
    // strf, as stored
    std::vector<uint8_t> format;
    // indx
    std::string chunkId;  // "00dc", "01wb"
    std::vector<uint32_t> superDurations;
    // The standard indexes the super index points at, in its order.
    std::vector<AviStandardIndex> indexes;
    // Every entry of every standard index, in index order.
    std::vector<AviIndexEntry> entries;
};

struct AviFileInfo {
    // Every failed check, one line each; empty when the file is sound.
    std::vector<std::string> errors;
    bool ok() const { return errors.empty(); }
    std::string errorText() const;

    uint64_t fileSize = 0;
    std::vector<std::string> segments;  // form type of each RIFF: "AVI ", "AVIX", ...
    uint64_t firstMoviData = 0;         // first byte after the first 'movi' list header
    // avih
    uint32_t usPerFrame = 0, maxBytesPerSec = 0, flags = 0, totalFrames = 0, streamCount = 0,
             suggestedBuffer = 0, width = 0, height = 0;
    // dmlh: its first two values
    uint32_t dmlhFrames = 0, dmlhSecond = 0;
    std::vector<AviStreamInfo> streams;
    uint64_t dataChunks = 0;   // data chunks found in 'movi' lists
    uint64_t indexChunks = 0;  // 'ixNN' chunks found in 'movi' lists
};

// Walks a RIFF AVI file with OpenDML indexes and checks its structure: every
// chunk fits its parent (pad bytes of odd chunks included), the top level is
// RIFF 'AVI ' then RIFF 'AVIX' segments to the end of the file, every super
// index entry points at an 'ixNN' chunk of the stated size and count, every
// standard index entry points at a data chunk of the stream's id and the
// stated size, every data chunk is indexed exactly once, and the 'dmlh' frame
// total matches the video index. Reads only headers, so large files are quick.
AviFileInfo walkAvi(const std::string& path);

// The data of one indexed chunk.
std::string readChunkData(const std::string& path, const AviIndexEntry& entry);

}  // namespace veyra_test

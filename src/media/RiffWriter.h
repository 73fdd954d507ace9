#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/SStream.h"

// The picture stream of an AVI file: H.264 frames as received.
struct AviVideoFormat {
    int width = 0;
    int height = 0;
    double framesPerSecond = 0;
};

// The sound stream; a format tag of 0 means the file has none.
struct AviAudioFormat {
    uint16_t formatTag = 0;  // 17 IMA ADPCM, 1 PCM
    uint16_t channels = 0;
    uint32_t samplesPerSecond = 0;
    uint16_t blockAlign = 0;
};

// Sizes at which the writer starts a new index or segment. The defaults are
// the file format's; tests lower them to reach the boundaries quickly.
struct AviLimits {
    uint64_t segmentBytes = 1056964608;  // a RIFF segment grows past this: start an AVIX one
    uint32_t indexEntries = 4028;        // chunks per standard index ('ixNN')
    uint32_t superIndexEntries = 2014;   // standard indexes per stream
    uint64_t indexSpan = 0xFFFFFFFF;     // largest chunk offset from a standard index's base
};

// Writes an OpenDML (AVI 2.0) file: RIFF 'AVI ' with the stream headers, a
// super index per stream, standard index chunks reserved in the 'movi' list
// every `indexEntries` chunks and written in place when full, and RIFF 'AVIX'
// segments past `segmentBytes`. Data chunks of odd size are padded with one
// zero byte, which the parent lists count and the chunk and index sizes do not.
//
// When a write fails, the writer finalises the file for what reached the disk:
// chunks past the last whole one are dropped from the indexes and cut off, and
// the headers and indexes are written for the rest. Not thread-safe.
class RiffWriter {
  public:
    static constexpr int kVideo = 0;
    static constexpr int kAudio = 1;
    // Largest data chunk: index entries keep the size in 31 bits.
    static constexpr uint32_t kMaxChunkBytes = 0x7FFFFFF0;

    enum class Result {
        kOk,
        kIndexFull,    // the stream's super index is full; nothing was written
        kWriteFailed,  // the file failed and has been finalised and closed
        kRejected,     // not written: bad arguments or no open file
    };

    explicit RiffWriter(std::unique_ptr<SIO::SStream> stream);
    ~RiffWriter();
    RiffWriter(const RiffWriter&) = delete;
    RiffWriter& operator=(const RiffWriter&) = delete;

    // Whether a stream of this format can be written (sizes, rates and codings
    // the headers can hold; audio: none, 1 PCM or 17 IMA ADPCM).
    static bool isValidVideo(const AviVideoFormat& video);
    static bool isValidAudio(const AviAudioFormat& audio);

    // Creates the file and writes the header skeleton. False when a format is
    // not valid or the file cannot be written.
    bool create(const std::string& path, const AviVideoFormat& video, const AviAudioFormat& audio,
                const AviLimits& limits);
    // Appends one data chunk to a stream.
    Result writeChunk(int stream, const uint8_t* data, size_t length, bool key);
    // Finalises headers and indexes and closes the file. False when anything
    // failed on the way (the file is then as complete as the disk allowed).
    bool finish();

    bool isOpen() const { return open_; }
    bool hasAudio() const { return streamCount_ > 1; }
    // Super index entries left on the stream with the fewest.
    uint32_t superIndexRoom() const;
    uint64_t chunkCount(int stream) const;
    // The error number of the failure that ended the file, 0 when none.
    int error() const { return error_; }

  private:
    struct SuperEntry {
        uint64_t offset;    // of the standard index chunk's header
        uint32_t duration;  // chunks it covers
    };
    struct IndexEntry {
        uint32_t offset;  // of the chunk's data from the base
        uint32_t size;    // bit 31 set: not a key frame
    };
    struct Stream {
        char chunkId[4];
        char indexId[4];
        std::vector<SuperEntry> super;
        bool hasIndex = false;  // the last super entry's index is held here
        uint64_t indexBase = 0;
        std::vector<IndexEntry> entries;
        uint64_t chunks = 0;
        uint64_t dataBytes = 0;
        uint32_t largest = 0;
    };
    struct Segment {
        uint64_t riffPos;  // of its 'RIFF' header
        uint64_t moviPos;  // of its 'LIST' 'movi' header
    };

    std::vector<uint8_t> headerBytes() const;
    std::vector<uint8_t> indexBytes(const Stream& s) const;
    bool append(const void* data, size_t length);
    bool writeAt(uint64_t pos, const std::vector<uint8_t>& bytes);
    bool startIndex(Stream& s);
    bool startSegment();
    uint64_t segmentEnd(size_t i) const;
    bool writeSegmentSizes(size_t i);
    // A write failed: drop what did not reach the disk, finalise the rest.
    Result failAndFinish();
    void dropTorn(uint64_t durable);
    bool finalise();

    std::unique_ptr<SIO::SStream> file_;
    bool open_ = false;
    int error_ = 0;
    AviVideoFormat video_;
    AviAudioFormat audio_;
    AviLimits limits_;
    int streamCount_ = 0;
    Stream streams_[2];
    std::vector<Segment> segments_;
    uint64_t dataStart_ = 0;  // first byte of the first segment's 'movi' data
    uint64_t end_ = 0;        // where the next chunk goes
};

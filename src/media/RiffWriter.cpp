/*
 * Builds an AVI file in one forward pass and then patches it. create puts down headers of fixed
 * size, writeChunk appends data behind them, reserving index chunks and opening further segments
 * on the way, and finish fills in indexes, sizes and counts. Patching works because headerBytes
 * and indexBytes give the same length however many entries are in use. The methods share end_, the
 * next append position, and the books in streams_ and segments_, which are updated before the
 * bytes go out so that dropTorn can undo a failed write.
 */
#include "media/RiffWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "foundation/ByteIO.h"

namespace {

// Both index chunk kinds ('indx' in the stream header, 'ixNN' in 'movi') have
// this data size: a 24-byte header and 2014 super entries or 4028 entries.
constexpr uint32_t kIndexChunkData = 32248;
constexpr uint64_t kIndexChunkTotal = kIndexChunkData + 8;
constexpr uint32_t kSuperIndexCapacity = (kIndexChunkData - 24) / 16;
constexpr uint32_t kIndexCapacity = (kIndexChunkData - 24) / 8;
constexpr uint8_t kIndexOfIndexes = 0;
constexpr uint8_t kIndexOfChunks = 1;
constexpr uint32_t kNotKeyFrame = 0x80000000;
constexpr uint32_t kAvifHasIndex = 0x10;
constexpr uint32_t kAvifTrustChunkType = 0x800;
constexpr uint64_t kSegmentHeaderBytes = 24;  // 'RIFF' size 'AVIX' 'LIST' size 'movi'
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatImaAdpcm = 17;

// Sizes of the first segment's header chunks.
constexpr uint32_t kAvihBytes = 56;
constexpr uint32_t kStrhBytes = 56;
constexpr uint32_t kStrfBytes = 40;
constexpr uint32_t kDmlhBytes = 248;
constexpr uint32_t kStrlData = 4 + (8 + kStrhBytes) + (8 + kStrfBytes) + uint32_t(kIndexChunkTotal);
constexpr uint32_t kOdmlData = 4 + 8 + kDmlhBytes;

void fourcc(Zu::ByteWriter& w, const char* id) {
    w.bytes(id, 4);
}

// Saturates instead of wrapping, so a total too large for its 32-bit field reads as 0xFFFFFFFF
// rather than as a small, plausible number.
uint32_t clamp32(uint64_t v) {
    return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(v);
}

uint32_t hdrlData(int streams) {
    return 4 + (8 + kAvihBytes) + uint32_t(streams) * (8 + kStrlData);
}

// JUNK brings the hdrl and odml lists plus 48 bytes up to a multiple of 512.
uint32_t junkBytes(int streams) {
    // With one stream the lists take 32724 bytes; 32772 % 512 is 4, so the junk is 508. An exact
    // multiple gives 512, never 0.
    uint32_t lists = (8 + hdrlData(streams)) + (8 + kOdmlData);
    return 512 - (lists + 48) % 512;
}

// Must equal the length headerBytes produces, since create takes dataStart_ from it and finalise
// writes the headers over the same bytes. One stream gives 33264, two give 65520.
uint32_t headerTotal(int streams) {
    return 12 + (8 + hdrlData(streams)) + (8 + kOdmlData) + (8 + junkBytes(streams)) + 12;
}

// The part both index kinds share: id, size, entry size in longs, sub-type 0,
// index type, entries in use, and the id of the chunks indexed.
void indexHeader(Zu::ByteWriter& w, const char* id, uint16_t longsPerEntry, uint8_t type,
                 size_t inUse, const char* chunkId) {
    w.bytes(id, 4);
    w.u32le(kIndexChunkData);
    w.u16le(longsPerEntry);
    w.u8(0);
    w.u8(type);
    w.u32le(uint32_t(inUse));
    w.bytes(chunkId, 4);
}

// Each channel spends 4 bytes of the block on a header that carries one sample; the rest holds
// 4-bit samples. Mono with 256-byte blocks: 252 * 8 / 4 + 1 = 505. The block must be larger than
// the channel headers, which isValidAudio ensures.
uint32_t imaSamplesPerBlock(const AviAudioFormat& a) {
    return uint32_t(a.blockAlign - 4 * a.channels) * 8 / (4 * a.channels) + 1;
}

}  // namespace

RiffWriter::RiffWriter(std::unique_ptr<SIO::SStream> stream) : file_(std::move(stream)) {}

RiffWriter::~RiffWriter() {
    if (open_) finish();
}

bool RiffWriter::isValidVideo(const AviVideoFormat& video) {
    // The size limit keeps width and height within the 16-bit frame fields and width * height * 3
    // within 32 bits. At 1000 frames per second or fewer, usPerFrame is at least 1000, so
    // headerBytes can divide by it.
    return video.width > 0 && video.width <= 32767 && video.height > 0 && video.height <= 32767 &&
           video.framesPerSecond > 0 && video.framesPerSecond <= 1000;
}

bool RiffWriter::isValidAudio(const AviAudioFormat& audio) {
    // Tag 0 means no sound, so the other fields are not looked at.
    if (audio.formatTag == 0) return true;
    if (audio.formatTag != kFormatPcm && audio.formatTag != kFormatImaAdpcm) return false;
    if (audio.channels < 1 || audio.channels > 8 || audio.samplesPerSecond == 0 ||
        audio.samplesPerSecond > 384000 || audio.blockAlign == 0)
        return false;
    if (audio.formatTag == kFormatPcm) return audio.blockAlign % audio.channels == 0;
    return audio.blockAlign > 4 * audio.channels;
}

bool RiffWriter::create(const std::string& path, const AviVideoFormat& video,
                        const AviAudioFormat& audio, const AviLimits& limits) {
    if (open_ || !file_) return false;
    if (!isValidVideo(video) || !isValidAudio(audio)) {
        error_ = EINVAL;
        return false;
    }
    video_ = video;
    audio_ = audio;
    limits_ = limits;
    // The upper bounds matter most: indexBytes and headerBytes pad with capacity minus entries in
    // use, which would wrap if more entries were let in than the chunk can hold.
    limits_.indexEntries = std::clamp<uint32_t>(limits_.indexEntries, 1, kIndexCapacity);
    limits_.superIndexEntries =
        std::clamp<uint32_t>(limits_.superIndexEntries, 1, kSuperIndexCapacity);
    limits_.indexSpan = std::clamp<uint64_t>(limits_.indexSpan, 1 << 16, 0xFFFFFFFF);
    // The limit is checked after a chunk has been written, so a segment can overshoot by one chunk
    // and one index. Even 1056964608 plus a chunk of kMaxChunkBytes stays below 4 GiB, so the
    // 32-bit RIFF size still fits.
    limits_.segmentBytes = std::clamp<uint64_t>(limits_.segmentBytes, 1 << 16, 1056964608);
    streamCount_ = audio.formatTag ? 2 : 1;
    for (int i = 0; i < 2; ++i) {
        Stream& s = streams_[i];
        s = Stream();
        std::memcpy(s.chunkId, i == kVideo ? "00dc" : "01wb", 4);
        std::memcpy(s.indexId, i == kVideo ? "ix00" : "ix01", 4);
    }
    error_ = 0;
    if (!file_->open(path, SIO::SStream::OpenMode::kCreate)) {
        error_ = file_->lastError();
        return false;
    }
    dataStart_ = headerTotal(streamCount_);
    // The first 'movi' list header is the last 12 bytes of the header block, hence dataStart_ -
    // 12.
    segments_.assign(1, Segment{0, dataStart_ - 12});
    // headerBytes runs while end_ is still 0, so the RIFF and 'movi' sizes of the skeleton wrap
    // and clamp to 0xFFFFFFFF. Real sizes follow in startSegment or finalise. The append then
    // moves end_ to dataStart_.
    end_ = 0;
    // The skeleton goes to disk at once, so that a failure later always has
    // headers to finalise.
    if (!append(headerBytes().data(), dataStart_) || !file_->flush()) {
        error_ = file_->lastError();
        file_->close();
        return false;
    }
    open_ = true;
    return true;
}

uint32_t RiffWriter::superIndexRoom() const {
    uint32_t room = limits_.superIndexEntries;
    for (int i = 0; i < streamCount_; ++i) {
        uint32_t used = uint32_t(streams_[i].super.size());
        // Stops at 0 when a stream has used up its entries; the subtraction is unsigned and would
        // wrap otherwise.
        room =
            std::min(room, used < limits_.superIndexEntries ? limits_.superIndexEntries - used : 0);
    }
    return room;
}

uint64_t RiffWriter::chunkCount(int stream) const {
    if (stream < 0 || stream >= streamCount_) return 0;
    return streams_[stream].chunks;
}

bool RiffWriter::append(const void* data, size_t length) {
    // end_ moves even when the write fails. The failure path depends on failAndFinish to bring it
    // back to the end of the last whole item.
    end_ += length;
    return file_->write(data, length);
}

// Patches bytes already laid down, without moving end_. The seek back is essential: append writes
// at the stream's current position and does not seek itself.
bool RiffWriter::writeAt(uint64_t pos, const std::vector<uint8_t>& bytes) {
    return file_->seek(int64_t(pos), SIO::SStream::Origin::kBegin) >= 0 &&
           file_->write(bytes.data(), bytes.size()) &&
           file_->seek(int64_t(end_), SIO::SStream::Origin::kBegin) >= 0;
}

// Builds the whole header block from the current books. It is used twice, for the skeleton and for
// the final headers, and only field values may differ between the two, never the length.
std::vector<uint8_t> RiffWriter::headerBytes() const {
    std::vector<uint8_t> out;
    out.reserve(headerTotal(streamCount_));
    Zu::ByteWriter w(out);
    const Stream& v = streams_[kVideo];
    const Stream& a = streams_[kAudio];

    fourcc(w, "RIFF");
    w.u32le(clamp32(segmentEnd(0) - 8));
    fourcc(w, "AVI ");
    fourcc(w, "LIST");
    w.u32le(hdrlData(streamCount_));
    fourcc(w, "hdrl");

    // 25 frames per second give 40000. The division below truncates too, so 29.97 gives 33366 and
    // then 29 frames per second for the byte rate.
    uint32_t usPerFrame = uint32_t(1000000.0 / video_.framesPerSecond);
    uint32_t largest = std::max(v.largest, streamCount_ > 1 ? a.largest : 0u);
    uint32_t suggested = clamp32(uint64_t(largest) + 512);
    uint64_t chunks = v.chunks + (streamCount_ > 1 ? a.chunks : 0);
    fourcc(w, "avih");
    w.u32le(kAvihBytes);
    w.u32le(usPerFrame);
    w.u32le(clamp32(uint64_t(suggested) * (1000000 / usPerFrame)));
    w.u32le(0);  // padding granularity
    w.u32le(kAvifHasIndex | kAvifTrustChunkType);
    w.u32le(clamp32(chunks));
    w.u32le(0);  // initial frames
    w.u32le(uint32_t(streamCount_));
    w.u32le(suggested);
    w.u32le(uint32_t(video_.width));
    w.u32le(uint32_t(video_.height));
    w.zeros(16);

    for (int i = 0; i < streamCount_; ++i) {
        const Stream& s = streams_[i];
        fourcc(w, "LIST");
        w.u32le(kStrlData);
        fourcc(w, "strl");

        fourcc(w, "strh");
        w.u32le(kStrhBytes);
        if (i == kVideo) {
            fourcc(w, "vids");
            fourcc(w, "h264");
            w.u32le(0);  // flags
            w.u16le(0);  // priority
            w.u16le(0);  // language
            w.u32le(0);  // initial frames
            // Scale and rate form a fraction, with 65536 as the denominator so that fractional
            // rates survive: 25 becomes 1638400 / 65536 and 29.97 becomes 1964113 / 65536.
            w.u32le(65536);
            w.u32le(uint32_t(video_.framesPerSecond * 65536));
            w.u32le(0);                  // start
            w.u32le(clamp32(s.chunks));  // length in frames
            w.u32le(0);                  // suggested buffer size
            w.u32le(0);                  // quality
            w.u32le(0);                  // sample size
            w.u16le(0);
            w.u16le(0);
            w.u16le(uint16_t(video_.width));
            w.u16le(uint16_t(video_.height));

            fourcc(w, "strf");
            w.u32le(kStrfBytes);
            w.u32le(40);
            w.u32le(uint32_t(video_.width));
            w.u32le(uint32_t(video_.height));
            w.u16le(1);   // planes
            w.u16le(24);  // bits per pixel
            fourcc(w, "h264");
            w.u32le(clamp32(uint64_t(video_.width) * uint64_t(video_.height) * 3));
            w.zeros(16);
        } else {
            bool ima = audio_.formatTag == kFormatImaAdpcm;
            // Rate divided by scale is blocks per second: 8000 Hz with 505 samples per block is
            // about 15.8. PCM uses 1, which makes a block one sample for all channels.
            uint32_t samplesPerBlock = ima ? imaSamplesPerBlock(audio_) : 1;
            w.u32le(0x73647561);  // 'auds'
            w.u32le(0);           // no handler
            w.u32le(0);
            w.u16le(0);
            w.u16le(0);
            w.u32le(0);
            w.u32le(samplesPerBlock);  // scale
            w.u32le(audio_.samplesPerSecond);
            w.u32le(0);                                         // start
            // A trailing partial block is not counted, as the division truncates.
            w.u32le(clamp32(s.dataBytes / audio_.blockAlign));  // length in blocks
            w.u32le(ima ? 1024 : 0);
            w.u32le(0);  // quality
            w.u32le(audio_.blockAlign);
            w.zeros(8);

            fourcc(w, "strf");
            w.u32le(kStrfBytes);
            size_t at = w.size();
            w.u16le(audio_.formatTag);
            w.u16le(audio_.channels);
            w.u32le(audio_.samplesPerSecond);
            // Average bytes per second. 256-byte blocks at 8000 Hz with 505 samples each give
            // 4055. The product is formed in 64 bits because blockAlign and the sample rate at
            // their limits exceed 32.
            w.u32le(
                clamp32(uint64_t(audio_.blockAlign) * audio_.samplesPerSecond / samplesPerBlock));
            w.u16le(audio_.blockAlign);
            w.u16le(ima ? 4 : uint16_t(audio_.blockAlign / audio_.channels * 8));
            w.u16le(ima ? 2 : 0);  // extra bytes
            if (ima) w.u16le(uint16_t(samplesPerBlock));
            // The fields take 18 bytes for PCM and 20 for IMA ADPCM; filling up to 40 keeps the
            // header length independent of the sound format.
            w.zeros(kStrfBytes - (w.size() - at));
        }

        // Super index: where this stream's standard indexes are.
        indexHeader(w, "indx", 4, kIndexOfIndexes, s.super.size(), s.chunkId);
        w.zeros(12);
        for (const auto& e : s.super) {
            w.u32le(uint32_t(e.offset));
            w.u32le(uint32_t(e.offset >> 32));
            w.u32le(uint32_t(kIndexChunkTotal));
            w.u32le(e.duration);
        }
        // Unused entries are written as zeros so that the chunk keeps its full size and the
        // headers can be overwritten later.
        w.zeros(size_t(kSuperIndexCapacity - s.super.size()) * 16);
    }

    fourcc(w, "LIST");
    w.u32le(kOdmlData);
    fourcc(w, "odml");
    fourcc(w, "dmlh");
    w.u32le(kDmlhBytes);
    w.u32le(clamp32(v.chunks));
    w.u32le(clamp32(streamCount_ > 1 ? a.chunks : 0));
    w.zeros(kDmlhBytes - 8);

    fourcc(w, "JUNK");
    w.u32le(junkBytes(streamCount_));
    w.zeros(junkBytes(streamCount_));

    fourcc(w, "LIST");
    // Counts from the 'movi' id to the end of the first segment, which is the start of the second
    // one if there is any, else end_.
    w.u32le(clamp32(segmentEnd(0) - (segments_[0].moviPos + 8)));
    fourcc(w, "movi");
    return out;
}

// Gives the index chunk of a stream as its entries stand now. With no entries it is the
// reservation startIndex appends; later it is the final content for the same place.
std::vector<uint8_t> RiffWriter::indexBytes(const Stream& s) const {
    std::vector<uint8_t> out;
    out.reserve(kIndexChunkTotal);
    Zu::ByteWriter w(out);
    indexHeader(w, s.indexId, 2, kIndexOfChunks, s.entries.size(), s.chunkId);
    w.u32le(uint32_t(s.indexBase));
    w.u32le(uint32_t(s.indexBase >> 32));
    w.u32le(0);
    for (const auto& e : s.entries) {
        w.u32le(e.offset);
        w.u32le(e.size);
    }
    w.zeros(size_t(kIndexCapacity - s.entries.size()) * 8);
    return out;
}

bool RiffWriter::startIndex(Stream& s) {
    // The full one is written in place; the new one is reserved at the end
    // and written when it is full or the file is finished.
    if (s.hasIndex && !writeAt(s.super.back().offset, indexBytes(s))) return false;
    // Recorded before the append, so that dropTorn can find the reservation if only part of it
    // gets out.
    s.super.push_back(SuperEntry{end_, 0});
    s.hasIndex = true;
    // Offsets count from the first byte behind the index chunk. A chunk that follows directly has
    // its data at offset 8, past its own id and size.
    s.indexBase = end_ + kIndexChunkTotal;
    s.entries.clear();
    std::vector<uint8_t> reserved = indexBytes(s);
    return append(reserved.data(), reserved.size());
}

uint64_t RiffWriter::segmentEnd(size_t i) const {
    return i + 1 < segments_.size() ? segments_[i + 1].riffPos : end_;
}

// Rewrites the two 12-byte headers of a segment. Each size leaves out the id and the size field
// itself, hence the + 8.
bool RiffWriter::writeSegmentSizes(size_t i) {
    const Segment& seg = segments_[i];
    std::vector<uint8_t> riff, movi;
    Zu::ByteWriter r(riff), m(movi);
    fourcc(r, "RIFF");
    r.u32le(clamp32(segmentEnd(i) - (seg.riffPos + 8)));
    fourcc(r, i == 0 ? "AVI " : "AVIX");
    fourcc(m, "LIST");
    m.u32le(clamp32(segmentEnd(i) - (seg.moviPos + 8)));
    fourcc(m, "movi");
    return writeAt(seg.riffPos, riff) && writeAt(seg.moviPos, movi);
}

bool RiffWriter::startSegment() {
    // The current segment ends here and gets its final sizes; the next one
    // starts with RIFF 'AVIX' and its own 'movi' list.
    segments_.push_back(Segment{end_, end_ + 12});
    if (!writeSegmentSizes(segments_.size() - 2)) return false;
    std::vector<uint8_t> head;
    Zu::ByteWriter w(head);
    fourcc(w, "RIFF");
    // Sizes of an empty segment: 'AVIX' plus the 12-byte list header, and a list holding only its
    // id. finalise or the next startSegment replaces them.
    w.u32le(4 + 12);
    fourcc(w, "AVIX");
    fourcc(w, "LIST");
    w.u32le(4);
    fourcc(w, "movi");
    return append(head.data(), head.size());
}

RiffWriter::Result RiffWriter::writeChunk(int stream, const uint8_t* data, size_t length,
                                          bool key) {
    // Rejected calls change nothing. A length of 0 is accepted, with or without a data pointer,
    // and gives a chunk with only a header.
    if (!open_ || stream < 0 || stream >= streamCount_) return Result::kRejected;
    if (length > kMaxChunkBytes || (length > 0 && !data)) return Result::kRejected;
    Stream& s = streams_[stream];
    uint64_t dataPos = end_ + 8;
    // A new index is due for the first chunk of a stream, when the current index is full, or when
    // the data would lie too far from its base for a 32-bit offset. Each stream decides this for
    // itself.
    if (!s.hasIndex || s.entries.size() >= limits_.indexEntries ||
        dataPos - s.indexBase > limits_.indexSpan) {
        if (s.super.size() >= limits_.superIndexEntries) return Result::kIndexFull;
        if (!startIndex(s)) return failAndFinish();
        // startIndex has moved end_ by the 32256 bytes it reserved.
        dataPos = end_ + 8;
    }

    // The books first: a torn write is trimmed from them by position.
    uint32_t size = uint32_t(length);
    // The top bit marks frames that are not key frames: 1000 bytes are stored as 0x3E8 for a key
    // frame and as 0x800003E8 otherwise. kMaxChunkBytes keeps that bit free.
    s.entries.push_back(
        IndexEntry{uint32_t(dataPos - s.indexBase), key ? size : size | kNotKeyFrame});
    s.super.back().duration++;
    s.chunks++;
    s.dataBytes += length;
    s.largest = std::max(s.largest, size);

    uint8_t head[8];
    std::memcpy(head, s.chunkId, 4);
    for (int i = 0; i < 4; ++i)
        head[4 + i] = uint8_t(size >> (8 * i));
    static const uint8_t kPad = 0;
    // Five bytes of data take 14 in the file: header, data and one pad byte, while the size field
    // says 5.
    if (!append(head, 8) || !append(data, length) || ((length & 1) && !append(&kPad, 1)))
        return failAndFinish();

    if (end_ - (segments_.back().riffPos + 8) > limits_.segmentBytes && !startSegment())
        return failAndFinish();
    return Result::kOk;
}

// Takes back every book entry whose bytes are not wholly within the first `durable` bytes, working
// from the newest to the oldest, and sets end_ behind what stays.
void RiffWriter::dropTorn(uint64_t durable) {
    // Items lie end to end: everything that ends by `durable` stays, and the
    // file ends after the last of them. Finished indexes (written in place)
    // and their chunks always lie before the last flush and stay.
    uint64_t keepEnd = dataStart_;
    // Returns whether the item is whole. A torn item still shows that everything up to its start
    // is whole: with durable at 70000, a chunk from 69000 to 71000 goes and keepEnd becomes at
    // least 69000.
    auto consider = [&](uint64_t start, uint64_t end) {
        if (end <= durable)
            keepEnd = std::max(keepEnd, end);
        else if (start <= durable)
            keepEnd = std::max(keepEnd, start);
        return end <= durable;
    };

    // The first segment is never dropped; its headers were flushed in create.
    while (segments_.size() > 1) {
        const Segment& seg = segments_.back();
        if (consider(seg.riffPos, seg.riffPos + kSegmentHeaderBytes)) break;
        segments_.pop_back();
    }
    for (int i = 0; i < streamCount_; ++i) {
        Stream& s = streams_[i];
        if (s.hasIndex) {
            while (!s.entries.empty()) {
                const IndexEntry& e = s.entries.back();
                uint64_t size = e.size & ~kNotKeyFrame;
                uint64_t dataPos = s.indexBase + e.offset;
                // The entry points at the data, so the 8-byte header before it and the pad byte
                // behind an odd size are added back. Older chunks of the stream lie further
                // forward, so the first whole one ends the search.
                if (consider(dataPos - 8, dataPos + size + (size & 1))) break;
                s.entries.pop_back();
                s.super.back().duration--;
                s.chunks--;
                s.dataBytes -= size;
            }
        }
        while (!s.super.empty()) {
            const SuperEntry& e = s.super.back();
            if (consider(e.offset, e.offset + kIndexChunkTotal)) break;
            s.chunks -= e.duration;
            s.super.pop_back();
            // The index before this one was completed in place when this one was started, so
            // nothing is held in memory for it and finalise must not write it again.
            s.hasIndex = false;
            s.entries.clear();
        }
    }
    end_ = keepEnd;
}

// Ends the file after a failed write and always returns kWriteFailed, so that writeChunk can pass
// the result on. The error is taken first, before the following calls can replace it.
RiffWriter::Result RiffWriter::failAndFinish() {
    error_ = file_->lastError() ? file_->lastError() : EIO;
    // The size is asked without flushing, because only bytes that have already left the buffer
    // count here.
    int64_t durable = file_->sizeNoFlush();
    dropTorn(durable < 0 ? 0 : std::min(uint64_t(durable), end_));
    file_->truncate(int64_t(end_));
    file_->seek(int64_t(end_), SIO::SStream::Origin::kBegin);
    finalise();
    return Result::kWriteFailed;
}

bool RiffWriter::finalise() {
    bool ok = true;
    for (int i = 0; i < streamCount_; ++i) {
        const Stream& s = streams_[i];
        // The write stands before `&& ok` here and below, so that each step runs even when an
        // earlier one failed and as much as possible gets patched.
        if (s.hasIndex) ok = writeAt(s.super.back().offset, indexBytes(s)) && ok;
    }
    // Only the last segment needs its sizes here. Middle ones got theirs in startSegment, and the
    // first gets its own from headerBytes.
    if (segments_.size() > 1) ok = writeSegmentSizes(segments_.size() - 1) && ok;
    ok = writeAt(0, headerBytes()) && ok;
    ok = file_->close() && ok;
    // Cleared whatever the outcome, so the destructor does not finish the file again and later
    // chunks are rejected.
    open_ = false;
    if (!ok && !error_) error_ = file_->lastError() ? file_->lastError() : EIO;
    return ok;
}

bool RiffWriter::finish() {
    if (!open_) return false;
    // Whatever is still buffered must reach the disk before the indexes that
    // point at it are written.
    if (!file_->flush()) {
        failAndFinish();
        return false;
    }
    return finalise() && error_ == 0;
}

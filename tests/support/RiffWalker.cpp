/*
 * Walks an AVI file chunk by chunk and checks that its OpenDML indexes agree with what is really
 * stored. The walk fills AviFileInfo from the headers and records where the data and index chunks
 * lie. Only after that can the index check run, because it follows each stream's super index to
 * the index chunks, and those to the data chunks, by searching the recorded positions. Problems
 * are collected as text in the errors list, and the walk goes on wherever the next position can
 * still be worked out.
 */
#include "support/RiffWalker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace veyra_test {

namespace {

uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t le32(const uint8_t* p) {
    // Each byte is widened before the shift, because a top byte of 0x80 or more shifted by 24
    // would not fit a signed int. Assembling by bytes also makes the result independent of the
    // host's byte order and alignment.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t le64(const uint8_t* p) {
    return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32;
}
// The length is given explicitly, so that trailing spaces, as in "AVI ", and zero bytes are kept.
std::string id4(const uint8_t* p) {
    return std::string(reinterpret_cast<const char*>(p), 4);
}

// Positioned reads through a window, so that walking many small headers in
// file order costs few system calls.
class FileReader {
  public:
    // When opening fails, size_ stays 0 and the range check in read() turns down any read of at
    // least one byte.
    explicit FileReader(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat st;
        if (fd_ >= 0 && fstat(fd_, &st) == 0) size_ = uint64_t(st.st_size);
    }
    ~FileReader() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    uint64_t size() const { return size_; }

    bool read(uint64_t pos, void* out, size_t n) {
        // Written as a subtraction because pos + n could wrap around for positions taken from a
        // damaged file.
        if (pos > size_ || n > size_ - pos) return false;
        if (n == 0) return true;
        auto* bytes = static_cast<uint8_t*>(out);
        // Reads above 32 KiB go straight to the caller's buffer and leave the window in place for
        // the small headers around them.
        if (n > kWindow / 2) return readDirect(pos, bytes, n);
        if (pos < windowPos_ || pos + n > windowPos_ + windowLen_) {
            window_.resize(kWindow);
            // Near the end of the file the window is shorter than 64 KiB. It still covers the
            // request, since the range check above has shown that n bytes remain from pos.
            size_t want = size_t(std::min<uint64_t>(kWindow, size_ - pos));
            if (!readDirect(pos, window_.data(), want)) return false;
            windowPos_ = pos;
            windowLen_ = want;
        }
        std::memcpy(bytes, window_.data() + (pos - windowPos_), n);
        return true;
    }

  private:
    static constexpr size_t kWindow = size_t(1) << 16;

    bool readDirect(uint64_t pos, uint8_t* out, size_t n) {
        while (n > 0) {
            // pread may deliver less than asked for, hence the loop. A return of 0 means the file
            // ended early and counts as failure, so callers get all n bytes or false.
            ssize_t r = ::pread(fd_, out, n, off_t(pos));
            if (r <= 0) return false;
            out += r;
            n -= size_t(r);
            pos += uint64_t(r);
        }
        return true;
    }

    int fd_;
    uint64_t size_ = 0;
    std::vector<uint8_t> window_;
    uint64_t windowPos_ = 0;
    size_t windowLen_ = 0;
};

// pos is where the 8-byte chunk header starts, not the data. size is the length from that header,
// without the header itself or a pad byte.
struct FoundChunk {
    uint64_t pos;
    std::string id;
    uint32_t size;
};

// Holds references to the reader and the result, so both must outlive it. It is meant for one
// run(), as the lists of found chunks are never cleared.
class Walker {
  public:
    Walker(FileReader& file, AviFileInfo& info) : f_(file), info_(info) {}

    void run() {
        info_.fileSize = f_.size();
        walkTop();
        checkIndexes();
    }

  private:
    void error(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        // After 40 messages a single closing note is added as the 41st, and from then on the size
        // is above the limit and nothing more is stored. This keeps a badly damaged file from
        // flooding the test output.
        if (info_.errors.size() >= kMaxErrors) {
            if (info_.errors.size() == kMaxErrors) info_.errors.push_back("(more errors left out)");
            return;
        }
        char line[512];
        va_list args;
        va_start(args, fmt);
        std::vsnprintf(line, sizeof line, fmt, args);
        va_end(args);
        info_.errors.push_back(line);
    }

    void walkTop() {
        uint64_t pos = 0;
        const uint64_t end = f_.size();
        if (end == 0) error("the file is empty");
        while (pos < end) {
            uint8_t h[12];
            // Twelve bytes are the id, the size and the form type. The test also guarantees that
            // end - pos - 8 below cannot go negative.
            if (end - pos < 12 || !f_.read(pos, h, 12)) {
                error("%llu stray bytes at the end of the file at %llu",
                      (unsigned long long)(end - pos), (unsigned long long)pos);
                return;
            }
            std::string id = id4(h), form = id4(h + 8);
            uint32_t size = le32(h + 4);
            if (id != "RIFF") {
                error("top-level chunk '%s' at %llu is not RIFF", id.c_str(),
                      (unsigned long long)pos);
                return;
            }
            if (size > end - pos - 8) {
                error("RIFF '%s' at %llu: size %u passes the end of the file %llu", form.c_str(),
                      (unsigned long long)pos, size, (unsigned long long)end);
                // A size that is too large is cut to what the file holds, so the contents of a
                // truncated file are still walked and reported on.
                size = uint32_t(end - pos - 8);
            }
            const char* expected = info_.segments.empty() ? "AVI " : "AVIX";
            if (form != expected)
                error("RIFF at %llu is '%s', expected '%s'", (unsigned long long)pos, form.c_str(),
                      expected);
            info_.segments.push_back(form);
            // The RIFF size includes the four bytes of the form type. For a size of 100 at
            // position 0, the contents run from 12 to 108 and the next segment starts at 108.
            walkList(pos + 12, pos + 8 + size, form);
            pos += 8 + uint64_t(size) + (size & 1);
        }
    }

    // Goes through the chunks between from and end, calling itself for nested lists and leaf() for
    // the others. A chunk that passes the end of its list stops this list only; the caller carries
    // on after it.
    void walkList(uint64_t from, uint64_t end, const std::string& type) {
        uint64_t pos = from;
        while (pos < end) {
            uint8_t h[8];
            if (end - pos < 8 || !f_.read(pos, h, 8)) {
                error("%llu stray bytes at the end of '%s' at %llu",
                      (unsigned long long)(end - pos), type.c_str(), (unsigned long long)pos);
                return;
            }
            std::string id = id4(h);
            uint32_t size = le32(h + 4);
            if (size > end - pos - 8) {
                error("chunk '%s' at %llu: size %u passes the end of its '%s' list at %llu",
                      id.c_str(), (unsigned long long)pos, size, type.c_str(),
                      (unsigned long long)end);
                return;
            }
            // Chunks start at even distances, so an odd size is followed by one pad byte that the
            // size does not count. With size 5 at position 100, the data ends at 113, the pad byte
            // is at 113 and the next chunk is at 114.
            uint64_t next = pos + 8 + size + (size & 1);
            if (next > end) {
                error("chunk '%s' at %llu: its pad byte lies outside its '%s' list", id.c_str(),
                      (unsigned long long)pos, type.c_str());
            } else if (size & 1) {
                uint8_t pad = 0;
                if (f_.read(pos + 8 + size, &pad, 1) && pad != 0)
                    error("chunk '%s' at %llu: pad byte is %u, not 0", id.c_str(),
                          (unsigned long long)pos, pad);
            }
            if (id == "LIST") {
                uint8_t t[4];
                if (size < 4 || !f_.read(pos + 8, t, 4)) {
                    error("LIST at %llu has no type", (unsigned long long)pos);
                } else {
                    std::string listType = id4(t);
                    // The stream entry is added before going into the list, because leaf() writes
                    // the headers it finds there to the last stream.
                    if (listType == "strl") info_.streams.emplace_back();
                    // Zero stands for not yet set, so only the first movi list counts. The
                    // position is that of the first byte after the list type.
                    if (listType == "movi" && info_.firstMoviData == 0)
                        info_.firstMoviData = pos + 12;
                    walkList(pos + 12, pos + 8 + size, listType);
                }
            } else {
                leaf(type, id, pos, size);
            }
            // Held at end when the pad byte is missing, which makes the loop finish without a
            // second message about the same chunk.
            pos = std::min(next, end);
        }
    }

    // Takes the position of the chunk header and skips its 8 bytes. A failed read gives an empty
    // vector, which the callers' length checks then report as a short chunk. The size has already
    // been checked against the enclosing list, which bounds the allocation.
    std::vector<uint8_t> data(uint64_t pos, uint32_t size) {
        std::vector<uint8_t> out(size);
        if (!f_.read(pos + 8, out.data(), size)) out.clear();
        return out;
    }

    void leaf(const std::string& list, const std::string& id, uint64_t pos, uint32_t size) {
        if (list == "movi") {
            // The walk moves forward through the file, so both lists end up sorted by position, as
            // findAt() requires. JUNK is filler that no index refers to and would otherwise be
            // reported as not indexed.
            if (id.compare(0, 2, "ix") == 0) {
                ix_.push_back({pos, id, size});
                info_.indexChunks++;
            } else if (id != "JUNK") {
                data_.push_back({pos, id, size});
                info_.dataChunks++;
            }
            return;
        }
        if (list == "hdrl" && id == "avih") {
            auto d = data(pos, size);
            // The last field read is the height at bytes 36 to 39, hence 40.
            if (d.size() < 40) return error("avih at %llu is short", (unsigned long long)pos);
            info_.usPerFrame = le32(&d[0]);
            info_.maxBytesPerSec = le32(&d[4]);
            info_.flags = le32(&d[12]);
            info_.totalFrames = le32(&d[16]);
            info_.streamCount = le32(&d[24]);
            info_.suggestedBuffer = le32(&d[28]);
            info_.width = le32(&d[32]);
            info_.height = le32(&d[36]);
        } else if (list == "strl" && !info_.streams.empty()) {
            AviStreamInfo& s = info_.streams.back();
            if (id == "strh") {
                auto d = data(pos, size);
                // The frame rectangle is the last part read: four 16-bit values from byte 48 to
                // 55. They are signed, unlike the other numbers here.
                if (d.size() < 56) return error("strh at %llu is short", (unsigned long long)pos);
                s.type = id4(&d[0]);
                s.handler = id4(&d[4]);
                s.scale = le32(&d[20]);
                s.rate = le32(&d[24]);
                s.length = le32(&d[32]);
                s.suggestedBuffer = le32(&d[36]);
                s.sampleSize = le32(&d[44]);
                for (int i = 0; i < 4; ++i)
                    s.frame[i] = int16_t(le16(&d[48 + 2 * i]));
            } else if (id == "strf") {
                s.format = data(pos, size);
            } else if (id == "indx") {
                // Resizing to the number of streams keeps the position in indx_ equal to the
                // stream number. A stream without such a chunk is left with an empty entry, which
                // checkIndexes() reports.
                indx_.resize(info_.streams.size());
                indx_.back() = data(pos, size);
            }
        } else if (list == "odml" && id == "dmlh") {
            auto d = data(pos, size);
            if (d.size() < 8) return error("dmlh at %llu is short", (unsigned long long)pos);
            info_.dmlhFrames = le32(&d[0]);
            info_.dmlhSecond = le32(&d[4]);
        }
    }

    template <class T>
    static const T* findAt(const std::vector<T>& v, uint64_t pos) {
        // A binary search for an exact start position. A position inside a chunk gives null, just
        // like one past the last chunk.
        auto it = std::lower_bound(v.begin(), v.end(), pos,
                                   [](const T& c, uint64_t p) { return c.pos < p; });
        return it != v.end() && it->pos == pos ? &*it : nullptr;
    }

    // Checks both directions: every index entry must lead to a chunk, and every recorded chunk
    // must be referred to exactly once. That is why references are counted, as a chunk named twice
    // is as wrong as one left out.
    void checkIndexes() {
        std::vector<uint8_t> dataSeen(data_.size(), 0);
        std::vector<uint8_t> ixSeen(ix_.size(), 0);
        for (size_t n = 0; n < info_.streams.size(); ++n) {
            AviStreamInfo& s = info_.streams[n];
            // The list is shorter than the number of streams when the last streams brought no
            // index. The 24 bytes are the fixed header in front of the entries.
            if (n >= indx_.size() || indx_[n].size() < 24) {
                error("stream %zu has no super index", n);
                continue;
            }
            const auto& sx = indx_[n];
            // Stream 0 gives "00", so its index chunks are expected as "ix00" and its data as
            // "00dc"; an audio stream 1 gives "ix01" and "01wb".
            std::string digits = {char('0' + n / 10 % 10), char('0' + n % 10)};
            std::string expectedIx = "ix" + digits;
            std::string expectedId = digits + (s.type == "auds" ? "wb" : "dc");
            s.chunkId = id4(&sx[8]);
            if (le16(&sx[0]) != 4 || sx[3] != 0)
                error("stream %zu: super index is not an index of indexes", n);
            if (s.chunkId != expectedId)
                error("stream %zu: super index names chunks '%s', expected '%s'", n,
                      s.chunkId.c_str(), expectedId.c_str());
            uint32_t inUse = le32(&sx[4]);
            // The claimed count must fit the chunk before entries are addressed. A chunk of 56
            // bytes has room for (56 - 24) / 16 = 2 entries.
            if (inUse > (sx.size() - 24) / 16) {
                error("stream %zu: super index claims %u entries", n, inUse);
                continue;
            }
            for (uint32_t e = 0; e < inUse; ++e) {
                const uint8_t* p = &sx[24 + 16 * e];
                uint64_t offset = le64(p);
                uint32_t size = le32(p + 8), duration = le32(p + 12);
                // Stored before the lookup, so superDurations has a value even for an entry that
                // leads nowhere.
                s.superDurations.push_back(duration);
                const FoundChunk* ix = findAt(ix_, offset);
                if (!ix) {
                    error("stream %zu: super entry %u points at %llu, where no index chunk is", n,
                          e, (unsigned long long)offset);
                    continue;
                }
                ixSeen[size_t(ix - ix_.data())]++;
                if (ix->id != expectedIx)
                    error("stream %zu: super entry %u points at '%s'", n, e, ix->id.c_str());
                // A super entry's size includes the 8-byte chunk header, while the size found in
                // the walk does not: an index chunk of 1000 bytes must be entered as 1008.
                if (size != ix->size + 8)
                    error("stream %zu: super entry %u gives size %u for a chunk of %u", n, e, size,
                          ix->size + 8);
                checkStandardIndex(n, s, *ix, duration, dataSeen);
            }
        }
        for (size_t i = 0; i < ix_.size(); ++i)
            if (ixSeen[i] != 1)
                error("index chunk '%s' at %llu is referenced %u times", ix_[i].id.c_str(),
                      (unsigned long long)ix_[i].pos, ixSeen[i]);
        for (size_t i = 0; i < data_.size(); ++i)
            if (dataSeen[i] != 1)
                error("data chunk '%s' at %llu is indexed %u times", data_[i].id.c_str(),
                      (unsigned long long)data_[i].pos, dataSeen[i]);
        uint64_t videoEntries = 0;
        // Only entries that led to a data chunk were stored, so a dangling video entry also shows
        // up here as a difference in the frame count.
        for (const auto& s : info_.streams)
            if (s.type == "vids") videoEntries += s.entries.size();
        if (info_.dmlhFrames != videoEntries)
            error("dmlh counts %u frames, the video index %llu", info_.dmlhFrames,
                  (unsigned long long)videoEntries);
    }

    // Reads one index chunk of stream n, compares it with its super entry and adds its entries to
    // the stream. They are appended in super index order, so s.entries runs on across all index
    // chunks.
    void checkStandardIndex(size_t n, AviStreamInfo& s, const FoundChunk& ix, uint32_t duration,
                            std::vector<uint8_t>& dataSeen) {
        uint8_t h[24];
        if (ix.size < 24 || !f_.read(ix.pos + 8, h, 24)) {
            error("index chunk at %llu is short", (unsigned long long)ix.pos);
            return;
        }
        uint32_t inUse = le32(h + 4);
        uint64_t base = le64(h + 12);
        if (le16(h) != 2 || h[3] != 1)
            error("index chunk at %llu is not an index of chunks", (unsigned long long)ix.pos);
        if (id4(h + 8) != s.chunkId)
            error("index chunk at %llu names '%s', its stream '%s'", (unsigned long long)ix.pos,
                  id4(h + 8).c_str(), s.chunkId.c_str());
        // Entries are 8 bytes here, against 16 in the super index. Checking the count first also
        // limits the buffer allocated below.
        if (inUse > (ix.size - 24) / 8) {
            error("index chunk at %llu claims %u entries", (unsigned long long)ix.pos, inUse);
            return;
        }
        s.indexes.push_back(AviStandardIndex{ix.pos, base, inUse});
        if (inUse != duration)
            error("stream %zu: index chunk at %llu holds %u entries, its super entry says %u", n,
                  (unsigned long long)ix.pos, inUse, duration);
        std::vector<uint8_t> entries(size_t(inUse) * 8);
        // Skips the 8-byte chunk header and the 24-byte index header.
        if (!f_.read(ix.pos + 8 + 24, entries.data(), entries.size())) return;
        for (uint32_t e = 0; e < inUse; ++e) {
            uint32_t offset = le32(&entries[8 * e]);
            uint32_t raw = le32(&entries[8 * e + 4]);
            AviIndexEntry entry;
            entry.size = raw & 0x7FFFFFFF;
            // The top bit marks a frame that is not a key frame, and the lower 31 bits are the
            // size. A value of 0x80000400 means 1024 bytes and no key frame; 0x400 means the same
            // size with a key frame.
            entry.key = !(raw & 0x80000000);
            // Index offsets point at a chunk's data, while the walk recorded where its header
            // starts. With base 4096 and offset 520 the data is at 4616 and the chunk at 4608.
            entry.chunkPos = base + offset - 8;
            // Below 8 the subtraction has wrapped round to a huge number, so the search is left
            // out and the entry is reported as pointing nowhere.
            const FoundChunk* c = base + offset >= 8 ? findAt(data_, entry.chunkPos) : nullptr;
            if (!c) {
                error("stream %zu: index entry %u of %llu points at %llu, where no data chunk is",
                      n, e, (unsigned long long)ix.pos, (unsigned long long)entry.chunkPos);
                continue;
            }
            dataSeen[size_t(c - data_.data())]++;
            if (c->id != s.chunkId)
                error("stream %zu: index entry at %llu names chunk '%s'", n,
                      (unsigned long long)entry.chunkPos, c->id.c_str());
            if (c->size != entry.size)
                error("stream %zu: index entry gives %u bytes for the chunk at %llu of %u", n,
                      entry.size, (unsigned long long)entry.chunkPos, c->size);
            // An entry with the wrong id or size is still kept, so one such error does not also
            // upset the frame count.
            s.entries.push_back(entry);
        }
    }

    static constexpr size_t kMaxErrors = 40;
    FileReader& f_;
    AviFileInfo& info_;
    std::vector<FoundChunk> data_;  // in file order
    std::vector<FoundChunk> ix_;    // in file order
    // One raw super index per stream, by stream number; it is read during the walk and interpreted
    // in checkIndexes().
    std::vector<std::vector<uint8_t>> indx_;
};

}  // namespace

// One message per line, and an empty string when nothing was found, so a test can print it as it
// is.
std::string AviFileInfo::errorText() const {
    std::string out;
    for (const auto& e : errors)
        out += e + "\n";
    return out;
}

// A file that cannot be opened yields that one error and otherwise default values; nothing is
// thrown for it.
AviFileInfo walkAvi(const std::string& path) {
    AviFileInfo info;
    FileReader file(path);
    if (!file.ok()) {
        info.errors.push_back("cannot open " + path);
        return info;
    }
    Walker(file, info).run();
    return info;
}

// Takes the length from the index entry, not from the chunk's own header, and opens the file anew
// on each call. An empty result can mean a failed read or an entry of size 0.
std::string readChunkData(const std::string& path, const AviIndexEntry& entry) {
    FileReader file(path);
    std::string out(entry.size, '\0');
    if (!file.ok() || !file.read(entry.chunkPos + 8, out.data(), out.size())) return {};
    return out;
}

}  // namespace veyra_test

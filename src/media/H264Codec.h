#pragma once

#include <cstddef>
#include <cstdint>

struct AVBufferRef;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// The decoder of one pane: H.264 video through one single-threaded, low-delay
// libavcodec context, converted and scaled by libswscale into the pane's
// picture (24-bit BGR or 32-bit BGRA, rows `pitch` bytes apart), and the IMA
// ADPCM sound of recorder models 1 to 3. Not thread-safe: its owner calls it
// under the owner's lock.
class H264Codec {
  public:
    // What the bytes handed to Decode are.
    enum class VENDOR {
        kRecorder = 0,  // codings 0 and 2: an 8-byte prefix, then Annex B
        kSlices = 1,    // coding 5: Annex B slice data, parameter sets in front of key frames
    };

    H264Codec();
    ~H264Codec();
    H264Codec(const H264Codec&) = delete;
    H264Codec& operator=(const H264Codec&) = delete;

    // Starts a fresh decoder whose pictures are written at `width` x `height`
    // with `bitsPerPixel` (24 or 32) and `pitch` bytes per row. False for a
    // size or format it cannot write; Decode then gives no picture.
    bool initialize(int width, int height, int bitsPerPixel, int pitch);

    // Decodes one access unit and writes the picture, converted and scaled to
    // `width` x `height` at the initialised format and pitch, into `picture`
    // (room for `capacity` bytes). With `deinterlace` each row is blended
    // with the next. Returns the decoded frame (owned by the codec, valid
    // until the next call), or null when no picture is ready or it would not
    // fit `capacity`.
    const AVFrame* Decode(VENDOR vendor, const uint8_t* data, size_t length, int width, int height,
                          uint8_t* picture, size_t capacity, bool deinterlace);

    // Copies a coding 0/2 access unit (the payload from byte 8) in the form an
    // AVI file keeps: from its first start code on, that start code widened
    // to four bytes. Returns the length written, or -1 when the input holds
    // no start code or the result would not fit `capacity`.
    int Stuffing(uint8_t* out, size_t capacity, const uint8_t* in, bool keyFrame,
                 size_t length) const;

    // Decodes the whole 16-byte IMA ADPCM blocks of `in` (25 samples each) to
    // 16-bit mono PCM in `out`, as many as fit `capacity`. Returns the bytes
    // written; 0 when none.
    int DecodeAudio(const uint8_t* in, size_t length, uint8_t* out, size_t capacity);

    // Times a decoder was started by `initialize`.
    // A video decoder is open (the last initialize succeeded).
    bool isOpen() const { return video_ != nullptr; }
    int initializeCount() const { return initializeCount_; }

    static constexpr size_t kAudioBlockSize = 16;
    static constexpr size_t kSamplesPerAudioBlock = 25;

  private:
    void closeVideo();
    bool openAudio();
    bool convert(const AVFrame* frame, int width, int height, uint8_t* picture, size_t capacity,
                 bool deinterlace);

    AVCodecContext* video_ = nullptr;
    AVCodecContext* audio_ = nullptr;
    AVFrame* frame_ = nullptr;     // the last picture decoded
    AVFrame* received_ = nullptr;  // receives, then hands over to frame_
    AVFrame* audioFrame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* sws_ = nullptr;
    AVBufferRef* input_ = nullptr;  // the access unit with the padding libavcodec reads past
    int bitsPerPixel_ = 24;
    int pitch_ = 0;
    int initializeCount_ = 0;
};

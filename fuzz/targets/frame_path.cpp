// A pane's frame path fed a run of frames (coding, header fields and payload
// from the input): decoding, the picture memory, the sound handed to the
// audio pane's sink and the frames handed to a recording. Whatever arrives,
// nothing is read or written outside the buffers handed on, and the picture
// the pane presents fits its memory.
#include <cstdio>
#include <memory>

#include "FrameInput.h"
#include "media/AudioSink.h"
#include "media/PaneFramePath.h"
#include "media/PaneSoundSink.h"
#include "media/PictureSink.h"
#include "media/RecorderSink.h"
#include "media/SilentSoundBackend.h"
#include "media/SoundOutput.h"

namespace {

void touch(const uint8_t* p, size_t n) {
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < n; i += 97)
        sum = sum ^ p[i];
    if (n) sum = sum ^ p[n - 1];
}

class CheckingPictureSink : public media::PictureSink {
  public:
    media::PaneFramePath* path = nullptr;
    void pictureReady(int, const media::FrameInfo&) override {
        // Called with the pane's lock held: the picture may be read.
        const media::PanePicture& pic = path->picture();
        uint64_t need = uint64_t(pic.pitch()) * uint64_t(pic.height());
        if (need > pic.capacity()) fuzz::fail("presented picture larger than its memory");
        if (pic.data()) touch(pic.data(), size_t(need));
    }
};

class CheckingRecorderSink : public media::RecorderSink {
  public:
    bool recording = false;
    bool isRecording(int, int) override { return recording; }
    void writeFrame(int, uint16_t, const CDataHdr&, const uint8_t* video, size_t videoLength, bool,
                    const uint8_t* audio, size_t audioLength) override {
        if (!video && videoLength) fuzz::fail("recorded video without bytes");
        if (video) touch(video, videoLength);
        if (audio) touch(audio, audioLength);
    }
    void formatChanged(int, const CDataHdr&, int, int) override {}
};

SoundOutput& soundOutput() {
    static SoundOutput* output = [] {
        auto* o = new SoundOutput([] { return std::make_unique<SilentSoundBackend>(); });
        o->open(2, 8000);
        return o;
    }();
    return *output;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t setup = in.u8();
    media::PaneFramePath path(0, (setup & 1) ? 32 : 24);
    path.setDeinterlace(setup & 2);
    CheckingPictureSink pictures;
    pictures.path = &path;
    CheckingRecorderSink recorder;
    recorder.recording = setup & 4;
    media::PaneSoundSink sound(soundOutput());
    sound.setAudioPane(0);
    sound.setSoundOn(true);
    sound.setModel(1 + (setup >> 4) % 9);
    path.setSinks(&pictures, &sound, &recorder);

    for (int frame = 0; frame < 8 && in.remaining() > 0; ++frame) {
        size_t length = in.u16();
        fuzz::FrameInput f = fuzz::takeFrame(in, length);
        // Exactly the payload's bytes: a read past them is seen.
        std::unique_ptr<uint8_t[]> payload(new uint8_t[f.payload.size() ? f.payload.size() : 1]);
        std::copy(f.payload.begin(), f.payload.end(), payload.get());
        path.putFrame(f.coding, f.hdr, payload.get(), f.payload.size());
        if (frame == 3 && (setup & 8)) path.reset();
    }
    return 0;
}

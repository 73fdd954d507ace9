/*
 * Stores the arguments of each sink call in public vectors, so a test can run the frame path and
 * then compare what arrived. Buffers are copied, which keeps the records valid after the caller
 * reuses its memory. The picture sink alone takes a lock; with the other two, calls and reads must
 * not overlap.
 */
#pragma once

// Sinks that remember what the frame path handed them.

#include <mutex>
#include <vector>

#include "media/AudioSink.h"
#include "media/PictureSink.h"
#include "media/RecorderSink.h"

namespace video_test {

struct RecordingPictureSink : media::PictureSink {
    void pictureReady(int paneIndex, const media::FrameInfo& info) override {
        std::lock_guard<std::mutex> g(m);
        panes.push_back(paneIndex);
        infos.push_back(info);
    }
    size_t count() {
        std::lock_guard<std::mutex> g(m);
        return infos.size();
    }
    std::mutex m;
    // Entry i here and entry i of infos come from the same call. Hold m to read either while
    // pictures may still arrive.
    std::vector<int> panes;
    std::vector<media::FrameInfo> infos;
};

struct RecordingAudioSink : media::AudioSink {
    struct Part {
        int pane;
        uint16_t coding;
        // Taken from the frame header; the length of the sound itself is bytes.size().
        uint32_t size;
        std::vector<uint8_t> bytes;
    };
    void audioPart(int paneIndex, uint16_t coding, const CDataHdr& hdr, const uint8_t* audio,
                   size_t length, H264Codec&) override {
        parts.push_back(
            {paneIndex, coding, hdr.size(), std::vector<uint8_t>(audio, audio + length)});
    }
    std::vector<Part> parts;
};

struct RecordingRecorderSink : media::RecorderSink {
    struct Frame {
        uint16_t coding;
        std::vector<uint8_t> video;
        bool key;
        size_t audioLength;
    };
    bool isRecording(int paneIndex, int channel) override {
        return recording && paneIndex == pane && channel == this->channel;
    }
    void writeFrame(int, uint16_t coding, const CDataHdr&, const uint8_t* video, size_t videoLength,
                    bool keyFrame, const uint8_t*, size_t audioLength) override {
        // Stored without asking isRecording, so a frame written while recording is off shows up
        // too.
        frames.push_back(
            {coding, std::vector<uint8_t>(video, video + videoLength), keyFrame, audioLength});
    }
    void formatChanged(int, const CDataHdr& hdr, int width, int height) override {
        formats.push_back({width, height, hdr.ips()});
    }
    bool recording = false;
    int pane = 0;
    int channel = 0;
    std::vector<Frame> frames;
    struct Format {
        int width, height, ips;
    };
    std::vector<Format> formats;
};

}  // namespace video_test

#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <map>
#include <string>
#include <vector>

// Shared by the AVI tests: real H.264 made with the ffmpeg command, and what
// ffprobe and ffmpeg make of a file.
namespace avi_test {

struct AccessUnit {
    std::string bytes;
    bool key = false;
};

// `frames` pictures of ffmpeg's test source at `size` and `rate`, encoded by
// libx264 with a key frame every `gop` pictures (parameter sets repeated at
// each) and split into access units with libavformat. Empty on failure.
std::vector<AccessUnit> makeH264(const std::string& folder, int frames, int gop,
                                 const std::string& size = "704x480", int rate = 15);

// The units made larger by a filler-data NAL unit of about `bytes` bytes at
// the end of each (decoders skip it), for tests that need bulk.
std::vector<AccessUnit> withFiller(std::vector<AccessUnit> units, size_t bytes);

// All access units from `first` on, joined.
std::string joined(const std::vector<AccessUnit>& units, size_t first = 0, size_t end = size_t(-1));

// ffprobe's fields of each stream (codec_type, codec_name, width, height,
// r_frame_rate, nb_read_packets, ...), in stream order.
std::vector<std::map<std::string, std::string>> probeStreams(const std::string& path);

// What `ffmpeg -v error -i path -f null -` prints (nothing for a clean file).
std::string decodeErrors(const std::string& path);

// The video stream copied out as raw H.264 by ffmpeg.
std::string copyVideo(const std::string& path, const std::string& folder);

// Lowers the process's file size limit, as a full disk would stop the
// writes, and puts it back. SIGXFSZ is ignored meanwhile, so that writes past
// the limit fail with EFBIG instead of ending the process.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_;
    sighandler_t oldHandler_;
};

}  // namespace avi_test

#pragma once

// Real H.264 for the pane tests: 704 x 480 streams made once per run by the
// ffmpeg command from one of its built-in sources, handed to a pane through
// its frame path as coding-2 frames.

#include <QImage>
#include <functional>
#include <string>
#include <vector>

#include "VideoTestHelpers.h"
#include "media/PaneFramePath.h"

class CPane;

namespace display_test {

using video_test::Bytes;

// The access units of 6 frames (one key frame) of `source`, an ffmpeg lavfi
// source with its options, such as "testsrc" or "color=c=0x303030".
const std::vector<Bytes>& stream(const std::string& source);

// Hands access unit `au` to the pane as a coding-2 frame of channel `ch` with
// the event bits `event`; the header's time is 2009-05-01 17:39:47.25 UTC.
media::FrameOutcome putFrame(CPane& pane, const Bytes& au, uint16_t event = 0, uint8_t ch = 0);
// Hands frames 0..`n` of `source` to the pane (the decoder needs the ones
// before `n`), the last with `event` and `ch`; the outcome of the last.
media::FrameOutcome showFrame(CPane& pane, const std::string& source, size_t n, uint16_t event = 0,
                              uint8_t ch = 0);

// Processes events until `done` holds or `ms` milliseconds pass.
bool waitUntil(const std::function<bool()>& done, int ms = 5000);

// The pane's picture memory as an image (copied under the pane's lock).
QImage pictureOf(CPane& pane);

// Pixels of `image` inside `box` within `tolerance` of `color` in every channel.
int countNear(const QImage& image, const QRect& box, QColor color, int tolerance = 40);

// `image` scaled smoothly to exactly `size` (shape not kept).
QImage smoothScaled(const QImage& image, QSize size);

// Peak signal-to-noise ratio of two images of one size, over RGB; 99 for equal.
double psnr(const QImage& a, const QImage& b);

}  // namespace display_test

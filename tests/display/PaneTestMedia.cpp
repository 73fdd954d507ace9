/*
 * Makes short H.264 streams with ffmpeg, feeds them to a pane and measures the picture that
 * results. A stream is encoded at its first use, split into access units and cached; `showFrame`
 * replays it from the key frame up to the wanted frame through `putFrame`, which wraps each unit
 * in a recorder header. The image helpers then compare pixels with a tolerance, since lossy coding
 * does not return exact colours.
 */
#include "PaneTestMedia.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cmath>
#include <map>
#include <memory>

#include "display/CPane.h"
#include "foundation/ScopedLock.h"
#include "support/TempDir.h"

namespace display_test {

// The returned reference stays valid for the whole run, because a map does not move its elements
// when others are added. A failed ffmpeg run is cached as an empty list and not tried again.
const std::vector<Bytes>& stream(const std::string& source) {
    static std::map<std::string, std::vector<Bytes>> streams;
    static veyra_test::TempDir dir;
    auto it = streams.find(source);
    if (it != streams.end()) return it->second;
    const std::string path = dir.file("s" + std::to_string(streams.size()) + ".h264");
    // The first option follows "=", later ones ":", so "testsrc" becomes "testsrc=size=..." and
    // "color=c=0x303030" becomes "color=c=0x303030:size=...".
    const std::string input =
        source + (source.find('=') == std::string::npos ? "=" : ":") + "size=704x480:rate=30";
    std::vector<Bytes> units;
    if (video_test::runFfmpeg(
            {"-f",   "lavfi",   "-i",         input,      "-frames:v", "6",
             "-c:v", "libx264", "-profile:v", "baseline", "-bf",       "0",
             "-g",   "30",      "-pix_fmt",   "yuv420p",  "-bsf:v",    "h264_mp4toannexb",
             "-f",   "h264",    path})) {
        const std::string bytes = veyra_test::readFile(path);
        units = video_test::splitAccessUnits(Bytes(bytes.begin(), bytes.end()));
    }
    return streams.emplace(source, std::move(units)).first->second;
}

media::FrameOutcome putFrame(CPane& pane, const Bytes& au, uint16_t event, uint8_t ch) {
    Bytes payload = video_test::recorderPayload(au, 0);
    bool key = false;
    // Looks for a start code followed by NAL type 5, an IDR slice: 0x65 & 0x1F = 5. Four-byte
    // start codes match by their last three bytes. Writing `i + 4 < size` keeps the unsigned
    // arithmetic from wrapping on short units.
    for (size_t i = 0; i + 4 < au.size() && !key; ++i)
        key = au[i] == 0 && au[i + 1] == 0 && au[i + 2] == 1 && (au[i + 3] & 0x1F) == 5;
    CDataHdr h = video_test::frameHeader(ch, key ? 0x01 : 0x02, 0, uint32_t(payload.size()), 2);
    h.setEvent(event);
    return pane.framePath().putFrame(2, h, payload.data(), payload.size());
}

media::FrameOutcome showFrame(CPane& pane, const std::string& source, size_t n, uint16_t event,
                              uint8_t ch) {
    const std::vector<Bytes>& units = stream(source);
    // Also catches the empty list of a failed encoding.
    if (n >= units.size()) return media::FrameOutcome::kRefused;
    for (size_t i = 0; i < n; ++i)
        putFrame(pane, units[i], event, ch);
    return putFrame(pane, units[n], event, ch);
}

bool waitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents();
        QThread::msleep(1);
    }
    return true;
}

QImage pictureOf(CPane& pane) {
    Zu::ScopedLock<std::mutex> guard(pane.framePath().lock());
    const media::PanePicture& pic = pane.framePath().picture();
    if (!pic.data()) return {};
    const QImage::Format format =
        pic.bitsPerPixel() == 32 ? QImage::Format_RGB32 : QImage::Format_BGR888;
    return QImage(pic.data(), pic.width(), pic.height(), pic.pitch(), format)
        .convertToFormat(QImage::Format_RGB32);
}

int countNear(const QImage& image, const QRect& box, QColor color, int tolerance) {
    int n = 0;
    const QRect r = box.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) <= tolerance &&
                std::abs(c.green() - color.green()) <= tolerance &&
                std::abs(c.blue() - color.blue()) <= tolerance)
                ++n;
        }
    return n;
}

QImage smoothScaled(const QImage& image, QSize size) {
    return image.scaled(size, {}, Qt::SmoothTransformation);
}

double psnr(const QImage& a, const QImage& b) {
    // 0 is the worst score, so a missing or wrongly sized picture fails a minimum-quality check.
    if (a.size() != b.size() || a.isNull()) return 0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            const int d[3] = {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)};
            for (int v : d)
                sum += double(v) * v;
        }
    if (sum == 0) return 99;
    // The mean runs over all three channels: a difference of 1 everywhere gives 1, hence about
    // 48.1 dB.
    const double mse = sum / (double(x.width()) * x.height() * 3);
    return 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace display_test

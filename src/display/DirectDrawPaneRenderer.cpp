#include "display/DirectDrawPaneRenderer.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <QPainter>
#include <cstring>

#include "media/PanePicture.h"

namespace {

AVPixelFormat pictureFormat(int bitsPerPixel) {
    return bitsPerPixel == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
}

}  // namespace

DirectDrawPaneRenderer::~DirectDrawPaneRenderer() {
    sws_freeContext(sws_);
}

bool DirectDrawPaneRenderer::start(std::string* whyNot) {
    // A 4 x 2 picture, left half blue, right half red, halved to 2 x 1.
    uint8_t picture[4 * 2 * 4];
    for (int i = 0; i < 8; ++i) {
        uint8_t* p = picture + i * 4;
        const bool left = (i % 4) < 2;
        p[0] = left ? 255 : 0;
        p[1] = 0;
        p[2] = left ? 0 : 255;
        p[3] = 255;
    }
    if (!scale(picture, 16, 32, 4, 2, QSize(2, 1))) {
        if (whyNot) *whyNot = "libswscale cannot scale 32-bit pictures";
        return false;
    }
    const QRgb left = frame_.pixel(0, 0), right = frame_.pixel(1, 0);
    release();
    if (qBlue(left) < 128 || qRed(left) > 127 || qRed(right) < 128 || qBlue(right) > 127) {
        if (whyNot) *whyNot = "libswscale gave a wrong test picture";
        return false;
    }
    return true;
}

bool DirectDrawPaneRenderer::scale(const uint8_t* from, int pitch, int bitsPerPixel, int width,
                                   int height, const QSize& to) {
    if (to.isEmpty() || width <= 0 || height <= 0) return false;
    if (frame_.size() != to || frame_.format() != QImage::Format_RGB32)
        frame_ = QImage(to, QImage::Format_RGB32);
    if (frame_.isNull()) return false;
    sws_ =
        sws_getCachedContext(sws_, width, height, pictureFormat(bitsPerPixel), to.width(),
                             to.height(), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws_) return false;
    const uint8_t* src[4] = {from, nullptr, nullptr, nullptr};
    const int srcStride[4] = {pitch, 0, 0, 0};
    uint8_t* dst[4] = {frame_.bits(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {int(frame_.bytesPerLine()), 0, 0, 0};
    if (sws_scale(sws_, src, srcStride, 0, height, dst, dstStride) != to.height()) {
        frame_ = QImage();
        return false;
    }
    return true;
}

void DirectDrawPaneRenderer::capture(const media::PanePicture& picture,
                                     const display::PaneZoom::SourceRect& source,
                                     const QRect& dest) {
    pendingScale_ = false;
    const int bytesPerPixel = picture.bitsPerPixel() / 8;
    if (!picture.data() || dest.isEmpty() || source.width <= 0 || source.height <= 0 ||
        source.x + source.width > picture.width() || source.y + source.height > picture.height()) {
        frame_ = QImage();
        return;
    }
    const uint8_t* from = picture.data() + size_t(source.y) * size_t(picture.pitch()) +
                          size_t(source.x) * size_t(bytesPerPixel);
    if (int64_t(dest.width()) * dest.height() <= int64_t(source.width) * source.height) {
        // Shrinking: scaling reads the picture once and writes less than a
        // copy would.
        if (!scale(from, picture.pitch(), picture.bitsPerPixel(), source.width, source.height,
                   dest.size()))
            frame_ = QImage();
        return;
    }
    const size_t rowBytes = size_t(source.width) * size_t(bytesPerPixel);
    staged_.resize(rowBytes * size_t(source.height));
    for (int y = 0; y < source.height; ++y, from += picture.pitch())
        std::memcpy(staged_.data() + size_t(y) * rowBytes, from, rowBytes);
    stagedWidth_ = source.width;
    stagedHeight_ = source.height;
    stagedBits_ = picture.bitsPerPixel();
    stagedTo_ = dest.size();
    pendingScale_ = true;
}

bool DirectDrawPaneRenderer::draw(QPainter& painter, const QRect& dest) {
    if (pendingScale_) {
        pendingScale_ = false;
        if (!scale(staged_.data(), stagedWidth_ * (stagedBits_ / 8), stagedBits_, stagedWidth_,
                   stagedHeight_, stagedTo_))
            frame_ = QImage();
    }
    if (frame_.isNull()) return false;
    if (frame_.size() == dest.size())
        painter.drawImage(dest.topLeft(), frame_);
    else
        painter.drawImage(dest, frame_);
    return true;
}

void DirectDrawPaneRenderer::release() {
    frame_ = QImage();
    staged_.clear();
    staged_.shrink_to_fit();
    pendingScale_ = false;
}

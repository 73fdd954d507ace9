/*
 * Copies the visible part of a decoded picture into an image of its own and paints from that image
 * later, so painting does not touch the decoder's buffer. A capture that cannot be used leaves the
 * image null, and drawing then reports false instead of showing an older picture.
 */
#include "display/DirectDrawPaneRenderer.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <cstring>

#include "media/PanePicture.h"

bool DirectDrawPaneRenderer::start(std::string* whyNot) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        if (whyNot) *whyNot = "no screen";
        return false;
    }
    if (screen->depth() < 24) {
        if (whyNot) *whyNot = "screen depth " + std::to_string(screen->depth()) + " bits";
        return false;
    }
    return true;
}

void DirectDrawPaneRenderer::capture(const media::PanePicture& picture,
                                     const display::PaneZoom::SourceRect& source, const QRect&) {
    const int bytesPerPixel = picture.bitsPerPixel() / 8;
    if (!picture.data() || source.width <= 0 || source.height <= 0 ||
        source.x + source.width > picture.width() || source.y + source.height > picture.height()) {
        image_ = QImage();
        return;
    }
    // The image is allocated again only when the size or format differs; a source of the same size
    // at another position reuses it.
    if (image_.width() != source.width || image_.height() != source.height ||
        image_.format() != QImage::Format_RGB32)
        image_ = QImage(source.width, source.height, QImage::Format_RGB32);
    if (image_.isNull()) return;
    // The pitch is in bytes but x is in pixels: at 32 bits, x = 10, y = 2 and a pitch of 2560
    // start at 2 * 2560 + 10 * 4 = 5160.
    const uint8_t* from = picture.data() + size_t(source.y) * size_t(picture.pitch()) +
                          size_t(source.x) * size_t(bytesPerPixel);
    uint8_t* row = image_.bits();  // one detach, not one per row
    const size_t toPitch = size_t(image_.bytesPerLine());
    for (int y = 0; y < source.height; ++y, from += picture.pitch(), row += toPitch) {
        uint8_t* to = row;
        if (bytesPerPixel == 4) {
            std::memcpy(to, from, size_t(source.width) * 4);
            continue;
        }
        // A 24-bit picture (not what this renderer asks for) still shows.
        for (int x = 0; x < source.width; ++x) {
            to[4 * x] = from[3 * x];
            to[4 * x + 1] = from[3 * x + 1];
            to[4 * x + 2] = from[3 * x + 2];
            // Format_RGB32 expects its unused top byte to be 0xFF.
            to[4 * x + 3] = 0xFF;
        }
    }
}

bool DirectDrawPaneRenderer::draw(QPainter& painter, const QRect& dest) {
    if (image_.isNull()) return false;
    if (image_.size() == dest.size()) {
        painter.drawImage(dest.topLeft(), image_);
        return true;
    }
    // The painter is the caller's, so its smoothing hint is saved here and put back after the
    // scaled draw.
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(dest, image_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    return true;
}

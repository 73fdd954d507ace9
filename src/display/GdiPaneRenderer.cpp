/*
 * Copies the visible part of a picture row by row into an image of matching depth, which the
 * painter later stretches over the pane.
 */
#include "display/GdiPaneRenderer.h"

#include <QPainter>
#include <cstring>

#include "media/PanePicture.h"

void GdiPaneRenderer::capture(const media::PanePicture& picture,
                              const display::PaneZoom::SourceRect& source, const QRect&) {
    const int bytesPerPixel = picture.bitsPerPixel() / 8;
    // The format follows the picture's depth so that rows can be copied without conversion; a
    // change of depth also forces a new image below.
    const QImage::Format format = bytesPerPixel == 4 ? QImage::Format_RGB32 : QImage::Format_BGR888;
    if (!picture.data() || source.width <= 0 || source.height <= 0 ||
        source.x + source.width > picture.width() || source.y + source.height > picture.height()) {
        image_ = QImage();
        return;
    }
    if (image_.width() != source.width || image_.height() != source.height ||
        image_.format() != format)
        image_ = QImage(source.width, source.height, format);
    if (image_.isNull()) return;
    const size_t rowBytes = size_t(source.width) * size_t(bytesPerPixel);
    const uint8_t* from = picture.data() + size_t(source.y) * size_t(picture.pitch()) +
                          size_t(source.x) * size_t(bytesPerPixel);
    uint8_t* to = image_.bits();  // one detach, not one per row
    // The two row lengths differ because QImage pads rows to 4 bytes: 101 pixels at 24 bits fill
    // 303 bytes, but the row takes 304.
    const size_t toPitch = size_t(image_.bytesPerLine());
    for (int y = 0; y < source.height; ++y, from += picture.pitch(), to += toPitch)
        std::memcpy(to, from, rowBytes);
}

bool GdiPaneRenderer::draw(QPainter& painter, const QRect& dest) {
    if (image_.isNull()) return false;
    painter.drawImage(dest, image_);
    return true;
}

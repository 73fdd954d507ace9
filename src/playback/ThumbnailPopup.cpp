/*
 * Sizes, places and paints the small hover window. New content sets the window's size through
 * sizeHint, and both the placement and the painting work from that size, so the content has to be
 * set before the popup is shown near a point.
 */
#include "playback/ThumbnailPopup.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace {

constexpr int kMargin = 4;
constexpr int kOffset = 16;  // from the pointer

}  // namespace

ThumbnailPopup::ThumbnailPopup(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAccessibleName(QStringLiteral("Thumbnail"));
}

void ThumbnailPopup::setContent(const QImage& picture, const QString& caption) {
    picture_ = picture;
    caption_ = caption;
    setAccessibleDescription(caption);
    resize(sizeHint());
    update();
}

QSize ThumbnailPopup::sizeHint() const {
    const QFontMetrics fm(font());
    const int textWidth = fm.horizontalAdvance(caption_) + 2 * kMargin;
    const int w = std::max(picture_.isNull() ? 0 : picture_.width() + 2 * kMargin, textWidth);
    // A 160 by 90 picture over a 16-pixel font gives 90 + 4 + 16 + 8 = 118 high and at least 168
    // wide.
    const int h = (picture_.isNull() ? 0 : picture_.height() + kMargin) + fm.height() + 2 * kMargin;
    return QSize(w, h);
}

void ThumbnailPopup::showNear(const QPoint& global) {
    QPoint at = global + QPoint(kOffset, kOffset);
    if (const QScreen* screen = QGuiApplication::screenAt(global)) {
        const QRect area = screen->availableGeometry();
        // Flips to the other side of the pointer, each axis on its own: 168 wide at x 1900 on a
        // screen ending at 1919 moves to 1900 - 16 - 168 = 1716.
        if (at.x() + width() > area.right()) at.setX(global.x() - kOffset - width());
        if (at.y() + height() > area.bottom()) at.setY(global.y() - kOffset - height());
    }
    move(at);
    show();
    raise();
}

void ThumbnailPopup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(20, 28, 44));
    p.setPen(QColor(170, 190, 225));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    int y = kMargin;
    if (!picture_.isNull()) {
        p.drawImage(QPoint(kMargin, y), picture_);
        y += picture_.height() + kMargin;
    }
    p.setPen(Qt::white);
    p.drawText(QRect(kMargin, y, width() - 2 * kMargin, height() - y - kMargin),
               Qt::AlignLeft | Qt::AlignVCenter, caption_);
}

/*
 * Paints bands and shadowed text with whatever font the painter has, so callers set the font
 * first. centred builds its strips from fill and text, and text leaves the painter's pen changed.
 */
#include "display/PaneTextBand.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace display {

QFont PaneTextBand::font(const QFont& base, int pixelSize) {
    QFont f = base;
    // Qt does not accept a pixel size of 0 or less.
    f.setPixelSize(std::max(pixelSize, 1));
    return f;
}

void PaneTextBand::fill(QPainter& p, const QRect& band, const QColor& color) {
    if (band.isEmpty()) return;
    p.fillRect(band, color);
}

void PaneTextBand::text(QPainter& p, const QRect& box, Qt::Alignment align, const QString& text,
                        const QColor& color) {
    if (box.width() <= 0 || text.isEmpty()) return;
    // Shortened once, so that shadow and text show the same characters.
    const QString shown = p.fontMetrics().elidedText(text, Qt::ElideRight, box.width());
    const int flags = int(align) | Qt::AlignVCenter | Qt::TextSingleLine;
    p.setPen(QColor(0, 0, 0));
    p.drawText(box.translated(1, 1), flags, shown);
    p.setPen(color);
    p.drawText(box, flags, shown);
}

QRect PaneTextBand::centred(QPainter& p, const QRect& pane, const QStringList& lines, const QColor& color,
                            const QColor& band, bool wholeBlock) {
    if (lines.isEmpty()) return {};
    const QFontMetrics fm = p.fontMetrics();
    const int lineHeight = fm.height() + 2;
    const int total = lineHeight * int(lines.size());
    // Three lines of 20 around y = 100 start at 90, with the first line on the middle, or at 70 as
    // a whole block.
    int y = wholeBlock ? pane.center().y() - total / 2 : pane.center().y() - lineHeight / 2;
    QRect block;
    for (const QString& line : lines) {
        // Of the 12 pixels added, 8 are the margins taken off again for the text.
        const int width = std::min(fm.horizontalAdvance(line) + 12, pane.width());
        const QRect strip(pane.center().x() - width / 2, y, width, lineHeight);
        fill(p, strip, band);
        text(p, strip.adjusted(4, 0, -4, 0), Qt::AlignHCenter, line, color);
        block = block.united(strip);
        y += lineHeight;
    }
    return block;
}

}  // namespace display

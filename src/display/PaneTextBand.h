#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

class QPainter;

namespace display {

// The one place that paints text on a pane over video: a translucent band
// under the text, the text with a one-pixel dark shadow, shortened with "…"
// where it would not fit. Captions, state texts and notices of the pane
// (connection state, emergency calls) all go through it.
//
// User-interface thread (painting).
class PaneTextBand {
  public:
    // The band behind ordinary captions: black at 55 %.
    static QColor bandColor() { return QColor(0, 0, 0, 140); }
    // The caption font at a pixel size.
    static QFont font(const QFont& base, int pixelSize);

    static void fill(QPainter& p, const QRect& band, const QColor& color = bandColor());
    // One line in `box`, aligned as asked, shortened to the box's width.
    static void text(QPainter& p, const QRect& box, Qt::Alignment align, const QString& text,
                     const QColor& color);
    // Lines in the middle of `pane`, each on a band of its own as wide as
    // its text (and no wider than the pane); the first line's middle on the
    // pane's middle, unless `wholeBlock` centres all of them. The block's
    // rectangle.
    static QRect centred(QPainter& p, const QRect& pane, const QStringList& lines, const QColor& color,
                         const QColor& band = bandColor(), bool wholeBlock = false);
};

}  // namespace display

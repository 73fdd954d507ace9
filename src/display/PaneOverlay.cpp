/*
 * Paints all that lies over a pane's picture from one State, keeping nothing between calls. paint
 * sets the caption font first, because the bands and marks measure their text with the painter's
 * current metrics. The height of the top band is passed on to the marks, which sit under it. The
 * frames are painted last, so that no band covers them. Text and its bands go through
 * PaneTextBand, except the emergency caption, which has to wrap.
 */
#include "display/PaneOverlay.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "display/CaptionLayout.h"
#include "display/PaneCaptions.h"
#include "display/PaneTextBand.h"

namespace display {

namespace {

QRect toQRect(const PaneRect& r) { return QRect(r.x, r.y, r.width, r.height); }

// A text's width with a pixel to spare: bold glyphs reach past their advance.
int widthOf(const QFontMetrics& fm, const QString& text) {
    // An absent caption measures 0 rather than 2, so the band layouts are given no width for it.
    return text.isEmpty() ? 0 : fm.horizontalAdvance(text) + 2;
}

}  // namespace

void PaneOverlay::paint(QPainter& p, const State& s) {
    const int size = captionPixelSize(s.size.width(), s.size.height());
    p.setFont(PaneTextBand::font(s.font, size));
    const int top = paintTopBand(p, s);
    paintMarks(p, s, top);
    paintBottomBand(p, s);
    paintMiddle(p, s);
    paintFrames(p, s);
}

void PaneOverlay::paintFrames(QPainter& p, const State& s) {
    const int w = s.size.width(), h = s.size.height();
    // The grid lines.
    if (!s.noTopBorder || !s.noLeftBorder) {
        // Only the top and left edges are drawn: the line between two panes belongs to the one on
        // its right or below it.
        p.setPen(QPen(Qt::white, 2));
        if (!s.noTopBorder) p.drawLine(0, 0, w, 0);
        if (!s.noLeftBorder) p.drawLine(0, 0, 0, h);
    }
    // drawRect fills with the current brush, so a brush left set would paint the frames' insides
    // over the picture.
    p.setBrush(Qt::NoBrush);
    // An emergency call: the border flashes.
    if (!s.emergency.isEmpty() && s.flashOn) {
        // A 4-pixel pen on a rectangle 2 pixels in covers exactly the outer 4 pixels of the pane.
        p.setPen(QPen(emergencyText(), 4));
        p.drawRect(QRect(2, 2, w - 4, h - 4));
    }
    if (s.selected) {
        // Red with a dark edge each side, so that it shows on red pictures too.
        const QRect frame(QPoint(3, 3), QPoint(w - 2, h - 2));
        // The order counts: the 2-pixel red line over the 4-pixel black one leaves a black pixel
        // on either side.
        p.setPen(QPen(QColor(0, 0, 0), 4));
        p.drawRect(frame);
        p.setPen(QPen(Qt::red, 2));
        p.drawRect(frame);
    }
    if (s.keyboardFocus) {
        // Lies further in than the selection frame, so both can be seen at once.
        p.setPen(QPen(Qt::white, 1, Qt::DotLine));
        p.drawRect(QRect(QPoint(7, 7), QPoint(w - 8, h - 8)));
    }
}

int PaneOverlay::paintTopBand(QPainter& p, const State& s) {
    const QFontMetrics fm = p.fontMetrics();
    // The name does not depend on a picture being shown, while the event word does: a pane without
    // a picture can still carry its camera's name.
    const bool name = s.showName && !s.hidden && !s.disabled && !s.name.isEmpty();
    EventCaption event;
    if (s.showPicture && s.showEvent) event = eventCaption(s.event);
    const QString eventText = QString::fromStdString(event.text);
    // With no band the marks get a top of 0 and start at y = 4; with a band 20 pixels high they
    // start at 22.
    if (!name && eventText.isEmpty()) return 0;
    // Drawn as it is (no mnemonics): an "&" shows as an "&".
    const QString shownName = name ? s.name : QString();
    const TopBand t = layoutTopBand(s.size.width(), fm.height(), widthOf(fm, shownName), widthOf(fm, eventText));
    PaneTextBand::fill(p, toQRect(t.band));
    if (name) PaneTextBand::text(p, toQRect(t.name), Qt::AlignLeft, shownName, s.nameColor);
    // The layout may leave no room for the event word; the name then has the band to itself.
    if (t.eventShown && !eventText.isEmpty())
        PaneTextBand::text(p, toQRect(t.event), Qt::AlignRight, eventText,
                           QColor(event.red, event.green, event.blue));
    return t.band.height;
}

void PaneOverlay::paintMarks(QPainter& p, const State& s, int top) {
    // Under the top band on the right: the recording's red mark with its
    // time, and "A" while the pane's sound plays.
    const QFontMetrics fm = p.fontMetrics();
    int right = s.size.width() - 4;
    const int y = std::max(top, 2) + 2;
    if (s.recording) {
        const QString text = QString::fromStdString(recordingText(s.recordingSeconds));
        const int dot = fm.height() / 2;
        // The dot starts 4 pixels in and the text 7 pixels after the dot's width, with 3 left at
        // the right edge. A text of 40 and a dot of 8 make a badge of 60, whose text box is 42
        // wide: 2 to spare, so the time is not shortened.
        const int width = fm.horizontalAdvance(text) + dot + 12;
        const QRect badge(right - width, y, width, fm.height() + 2);
        p.setPen(Qt::NoPen);
        p.setBrush(recordingColor());
        p.drawRoundedRect(badge, 3, 3);
        p.setBrush(Qt::white);
        p.drawEllipse(QRect(badge.left() + 4, badge.center().y() - dot / 2, dot, dot));
        p.setBrush(Qt::NoBrush);
        PaneTextBand::text(p, badge.adjusted(dot + 7, 0, -3, 0), Qt::AlignLeft, text, Qt::white);
        // Moves the right edge for the sound mark, which then stands 4 pixels left of the badge;
        // without a recording it takes the corner itself.
        right = badge.left() - 4;
    }
    if (s.audio && s.showPicture) {
        const int width = fm.horizontalAdvance(QStringLiteral("A")) + 8;
        const QRect box(right - width, y, width, fm.height() + 2);
        PaneTextBand::fill(p, box);
        PaneTextBand::text(p, box, Qt::AlignHCenter, QStringLiteral("A"), Qt::white);
    }
}

void PaneOverlay::paintBottomBand(QPainter& p, const State& s) {
    if (!s.showPicture) return;
    const QString dateTime = s.showDateTime ? s.dateTime : QString();
    const QString status = s.hidden ? QString() : s.statusCaption;
    // Without this an empty band would lie across the bottom of the picture.
    if (dateTime.isEmpty() && status.isEmpty()) return;
    const QFontMetrics fm = p.fontMetrics();
    const BottomBand b =
        layoutBottomBand(s.size.width(), s.size.height(), fm.height(), widthOf(fm, dateTime),
                         widthOf(fm, status));
    PaneTextBand::fill(p, toQRect(b.band));
    if (!dateTime.isEmpty()) PaneTextBand::text(p, toQRect(b.dateTime), Qt::AlignLeft, dateTime, Qt::white);
    if (!status.isEmpty()) PaneTextBand::text(p, toQRect(b.status), Qt::AlignRight, status, Qt::white);
}

// Returns the band it painted, from which paintMiddle places the status lines underneath.
QRect PaneOverlay::paintEmergency(QPainter& p, const State& s) {
    // Its own size: as large as fits the pane's width (up to 1.25 times the
    // captions'), on a dark red band across the pane; lines that do not fit
    // even at the smallest size wrap at their blanks.
    const QStringList lines = s.emergency.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const int width = s.size.width() - 12;
    const int caption = captionPixelSize(s.size.width(), s.size.height());
    // Whole-number division: captions of 14 pixels allow 17 here, captions of 16 allow 20.
    const int largest = caption + caption / 4;
    const int size = fitPixelSize(
        [&](int px) {
            const QFontMetrics fm(PaneTextBand::font(s.font, px));
            int widest = 0;
            for (const QString& l : lines) widest = std::max(widest, fm.horizontalAdvance(l));
            return widest;
        },
        width, largest, 8);
    const QFont font = PaneTextBand::font(s.font, size);
    // The larger font must not outlast this method: paintMiddle measures and paints the status
    // lines with the caption font afterwards.
    p.save();
    p.setFont(font);
    const QFontMetrics fm(font);
    const QString text = lines.join(QLatin1Char('\n'));
    // Measured at the width of the text box below (the pane less 6 pixels each side). The two must
    // stay equal, or the text would wrap differently when drawn and miss its height.
    const QRect needed = fm.boundingRect(QRect(0, 0, width, s.size.height()),
                                         Qt::AlignHCenter | Qt::TextWordWrap, text);
    // The 8 added are the box's 4 pixels above and below. In a pane 300 high, text needing 52 gets
    // a band of 60 at y = 120. Text too tall for the pane is held to the pane's height less 8.
    const int height = std::min(needed.height() + 8, s.size.height() - 8);
    const QRect band(0, (s.size.height() - height) / 2, s.size.width(), height);
    PaneTextBand::fill(p, band, emergencyBand());
    const QRect box = band.adjusted(6, 4, -6, -4);
    // Drawn here with its own shadow because PaneTextBand::text keeps to a single line and
    // shortens it.
    p.setPen(QColor(0, 0, 0));
    p.drawText(box.translated(1, 1), Qt::AlignCenter | Qt::TextWordWrap, text);
    p.setPen(emergencyText());
    p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, text);
    p.restore();
    return band;
}

void PaneOverlay::paintConnectionNotice(QPainter& p, const State& s) {
    // Its words whole: the font as large as the captions' at most, smaller
    // until the widest line fits the pane.
    const int size = fitPixelSize(
        [&](int px) {
            const QFontMetrics fm(PaneTextBand::font(s.font, px));
            int widest = 0;
            for (const QString& l : s.connectionNotice) widest = std::max(widest, widthOf(fm, l));
            return widest;
        },
        s.size.width() - 8, captionPixelSize(s.size.width(), s.size.height()), 7);
    p.save();
    p.setFont(PaneTextBand::font(s.font, size));
    PaneTextBand::centred(p, QRect(QPoint(0, 0), s.size), s.connectionNotice, Qt::white,
                          PaneTextBand::bandColor(), true);
    p.restore();
}

// The states are ranked: a connection notice hides everything else here, then come disabled and
// hidden, with disabled winning when both are set. Only past those do the emergency caption and
// the status lines appear, and these two may show together.
void PaneOverlay::paintMiddle(QPainter& p, const State& s) {
    const QRect pane(QPoint(0, 0), s.size);
    if (!s.connectionNotice.isEmpty()) {
        paintConnectionNotice(p, s);
        return;
    }
    if (s.disabled || s.hidden) {
        PaneTextBand::centred(p, pane, {s.disabled ? QStringLiteral("DISABLE") : QStringLiteral("HIDDEN")},
                              Qt::white);
        return;
    }
    QRect below;
    if (!s.emergency.isEmpty()) below = paintEmergency(p, s);
    if (s.statusLines.isEmpty()) return;
    // The rectangle stays invalid when no emergency caption was painted.
    if (below.isValid()) {
        // Under the emergency caption.
        const int lineHeight = p.fontMetrics().height() + 2;
        // As high as the lines themselves, with the same line height as centred uses, so that
        // centring the whole block in it starts the lines at the caption's lower edge, to within a
        // pixel.
        const QRect rest(0, below.bottom() + 1, s.size.width(), lineHeight * int(s.statusLines.size()));
        PaneTextBand::centred(p, rest, s.statusLines, s.nameColor, PaneTextBand::bandColor(), true);
        return;
    }
    PaneTextBand::centred(p, pane, s.statusLines, s.nameColor);
}

}  // namespace display

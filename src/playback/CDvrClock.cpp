/*
 * Draws the clock from a stored reading, not from the time of painting: refresh() asks source_ for
 * an instant and its caption, keeps both in shown_, sets the accessible texts from them and asks
 * for a repaint. The timer, the constructor and a change of source all go through refresh(); the
 * timer runs only after start().
 */
#include "playback/CDvrClock.h"

#include <QFontMetrics>
#include <QPainter>

CDvrClock::CDvrClock(QWidget* parent) : QWidget(parent) {
    setAccessibleName("Clock");
    setMinimumSize(200, 40);
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &CDvrClock::refresh);
    refresh();
}

void CDvrClock::setSource(std::function<Reading()> source) {
    source_ = std::move(source);
    refresh();
}

void CDvrClock::setTimeSource(std::function<QDateTime()> now) {
    // Wraps a plain time as a reading with an empty caption, so that setSource() stays the one
    // place where source_ is replaced.
    setSource([now = std::move(now)] { return Reading{now(), {}}; });
}

void CDvrClock::refresh() {
    shown_ = source_();
    setAccessibleName(shown_.caption.isEmpty() ? QStringLiteral("Clock")
                                               : QStringLiteral("Clock: %1").arg(shown_.caption));
    setAccessibleDescription(text(shown_.time));
    update();
}

void CDvrClock::start() {
    timer_.start();
}

void CDvrClock::setColors(const QColor& fill, const QColor& text) {
    fill_ = fill;
    text_ = text;
    update();
}

QString CDvrClock::text(const QDateTime& t) {
    const QDate d = t.date();
    const QTime h = t.time();
    return QString::asprintf("%04d-%02d-%02d / %02d:%02d:%02d", d.year(), d.month(), d.day(),
                             h.hour(), h.minute(), h.second());
}

void CDvrClock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), fill_);
    QFont font("Arial");
    font.setPixelSize(25);
    font.setWeight(QFont::Thin);
    p.setFont(font);
    p.setPen(text_);
    QRect timeArea = rect();
    if (!shown_.caption.isEmpty()) {
        // The caption over the time, small, so that the played time is never
        // taken for the PC's.
        QFont small("Arial");
        small.setPixelSize(12);
        small.setBold(true);
        const int captionHeight = QFontMetrics(small).height() + 2;
        // Lowers the top by half the caption's height, which moves the centred time down by a
        // quarter of it: a caption height of 16 moves the time 4 pixels.
        timeArea.adjust(0, captionHeight / 2, 0, 0);
        p.save();
        p.setFont(small);
        p.setPen(QColor(255, 200, 60));
        p.drawText(QRect(0, 2, width(), captionHeight), Qt::AlignHCenter | Qt::AlignTop,
                   shown_.caption);
        p.restore();
    }
    p.drawText(timeArea, Qt::AlignCenter, text(shown_.time));
}

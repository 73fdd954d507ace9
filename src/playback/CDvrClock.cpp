/*
 * Shows the time from now_ as centred text, with a timer that refreshes the accessible description
 * and asks for a repaint on each tick.
 */
#include "playback/CDvrClock.h"

#include <QPainter>

CDvrClock::CDvrClock(QWidget* parent) : QWidget(parent) {
    setAccessibleName("Clock");
    setMinimumSize(200, 40);
    timer_.setInterval(1000);
    // The description is first set by a tick, so it stays empty until a second after start.
    connect(&timer_, &QTimer::timeout, this, [this] {
        setAccessibleDescription(text(now_()));
        update();
    });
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
    // Read afresh, so a repaint between ticks also shows the current time.
    p.drawText(rect(), Qt::AlignCenter, text(now_()));
}

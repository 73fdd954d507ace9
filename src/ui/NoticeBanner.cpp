/*
 * Overlays a plain-text label at the bottom left of its parent and hides it when a single-shot
 * timer runs out. Each new text starts that timer again, so it gets the full time, and an event
 * filter on the parent keeps a visible label in place as the parent resizes.
 */
#include "ui/NoticeBanner.h"

#include <QAccessible>
#include <QEvent>
#include <QTimer>
#include <algorithm>

NoticeBanner::NoticeBanner(QWidget* area) : QLabel(area) {
    setObjectName(QStringLiteral("notice"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setStyleSheet(QStringLiteral("#notice { background-color: rgba(23, 28, 38, 225); color: #e8edf4; "
                                 "border: 1px solid #4a9fe8; border-radius: 4px; padding: 6px 10px; }"));
    hide();
    hide_ = new QTimer(this);
    hide_->setSingleShot(true);
    hide_->setInterval(kShowMs);
    connect(hide_, &QTimer::timeout, this, &QWidget::hide);
    area->installEventFilter(this);
}

void NoticeBanner::showNotice(const QString& text) {
    setText(text);
    setAccessibleName(text);
    place();
    show();
    raise();
    hide_->start();
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

bool NoticeBanner::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
    return QLabel::eventFilter(watched, event);
}

void NoticeBanner::place() {
    QWidget* area = parentWidget();
    if (!area) return;
    // An area 1000 wide gives 600, one of 400 gives 320, and one of 300 gives 276.
    const int width = std::min(area->width() - 24, std::max(320, area->width() * 6 / 10));
    setFixedWidth(std::max(width, 100));
    // The height of wrapped text depends on the width, so the width is fixed first.
    adjustSize();
    move(12, area->height() - height() - 12);
}

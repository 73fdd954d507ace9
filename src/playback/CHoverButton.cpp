/*
 * Draws a button from a two-part bitmap or, lacking one, from its caption, with the highlighted
 * look while it is pressed, checked or under the pointer. Enter and leave events set hover_ and
 * ask for a repaint, which combines it with the state kept by the base class.
 */
#include "playback/CHoverButton.h"

#include <QKeyEvent>
#include <QPainter>

CHoverButton::CHoverButton(const QString& caption, QWidget* parent) : QAbstractButton(parent) {
    setText(caption);
    setAccessibleName(caption);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

void CHoverButton::setBitmap(const QPixmap& bitmap) {
    bitmap_ = bitmap;
    // A 60 by 20 bitmap fixes the button at 30 by 20. A null bitmap leaves an earlier fixed size
    // in place.
    if (!bitmap_.isNull()) setFixedSize(bitmap_.width() / 2, bitmap_.height());
    update();
}

void CHoverButton::setToolTipText(const QString& text, bool activate) {
    setToolTip(activate ? text : QString());
    setAccessibleName(text.isEmpty() ? this->text() : text);
}

QSize CHoverButton::sizeHint() const {
    if (!bitmap_.isNull()) return QSize(bitmap_.width() / 2, bitmap_.height());
    return QSize(std::max(28, fontMetrics().horizontalAdvance(text()) + 12),
                 fontMetrics().height() + 10);
}

void CHoverButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool lit = isDown() || hover_ || isChecked();
    if (!bitmap_.isNull()) {
        const int half = bitmap_.width() / 2;
        p.drawPixmap(rect(), bitmap_, QRect(lit ? half : 0, 0, half, bitmap_.height()));
    } else {
        p.fillRect(rect(), lit ? QColor(89, 130, 201) : QColor(44, 70, 112));
        p.setPen(Qt::white);
        // A one-pixel outline reaches one pixel beyond the rectangle's size, hence the -1 to keep
        // it inside.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
    if (hasFocus()) {
        p.setPen(QPen(Qt::white, 1, Qt::DotLine));
        p.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

void CHoverButton::enterEvent(QEnterEvent* e) {
    hover_ = true;
    update();
    QAbstractButton::enterEvent(e);
}

void CHoverButton::leaveEvent(QEvent* e) {
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void CHoverButton::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // click() does nothing on a disabled button. Returning keeps the base class from handling
        // the same key again.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

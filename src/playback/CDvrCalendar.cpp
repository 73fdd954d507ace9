#include "playback/CDvrCalendar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

CDvrCalendar::CDvrCalendar(QWidget* parent) : QWidget(parent) {
    // Needed for the arrow keys to arrive, after a click as well as by tabbing.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName("Calendar");
    // Cells of at least 20 by 16 pixels in the 7 by 7 grid.
    setMinimumSize(140, 112);
    updateAccessibleText();
}

bool CDvrCalendar::setMonth(int year, int month) {
    // A refused month leaves the description and the picture on screen alone. No monthChanged is
    // sent from here, so a listener may call this without causing a loop.
    if (!model_.setMonth(year, month)) return false;
    updateAccessibleText();
    update();
    return true;
}

void CDvrCalendar::setMark(int day, int value) {
    model_.setMark(day, value);
    updateAccessibleText();
    update();
}

void CDvrCalendar::setMarks(const uint8_t marks[31]) {
    model_.setMarks(marks);
    updateAccessibleText();
    update();
}

void CDvrCalendar::clearMarks() {
    model_.clearMarks();
    updateAccessibleText();
    update();
}

void CDvrCalendar::setPicture(const QPixmap& picture) {
    picture_ = picture;
    update();
}

void CDvrCalendar::updateAccessibleText() {
    // The focused day, the chosen day, then which days of the month hold
    // recordings.
    QString text =
        QString::asprintf("%04d-%02d-%02d. ", model_.year(), model_.month(), model_.focusedDay());
    if (model_.chosenDay() > 0)
        text += QString::asprintf("Chosen %04d-%02d-%02d. ", model_.year(), model_.month(),
                                  model_.chosenDay());
    setAccessibleDescription(text + QString::fromStdString(model_.recordedDaysText()));
}

void CDvrCalendar::setChosenDay(int day) {
    model_.setChosenDay(day);
    updateAccessibleText();
    update();
}

void CDvrCalendar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int cw = width() / 7;
    const int ch = height() / 7;
    if (!picture_.isNull())
        p.drawPixmap(rect(), picture_);
    else
        p.fillRect(0, 0, width(), ch, headerFill());
    if (cw <= 0 || ch <= 0) return;
    p.setFont(QApplication::font());
    static const char* kWeekdays[7] = {"S", "M", "T", "W", "T", "F", "S"};
    p.setPen(Qt::white);
    for (int c = 0; c < 7; ++c)
        p.drawText(QRect(c * cw, 0, cw, ch), Qt::AlignCenter, kWeekdays[c]);
    for (int row = 0; row < playback::CalendarModel::kRows; ++row) {
        for (int col = 0; col < 7; ++col) {
            const int day = model_.dayAt(row, col);
            if (day == 0) continue;
            const QRect cell(col * cw, (row + 1) * ch, cw, ch);
            if (day == model_.chosenDay()) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(255, 214, 90));
                p.drawRoundedRect(cell.adjusted(2, 2, -2, -2), 4, 4);
                p.setBrush(Qt::NoBrush);
            }
            p.setPen(model_.marked(day)   ? QColor(255, 0, 0)
                     : !picture_.isNull() ? QColor(Qt::white)
                                          : QColor(Qt::black));
            p.drawText(cell, Qt::AlignCenter, QString::asprintf("%2d", day));
            if (hasFocus() && day == model_.focusedDay()) {
                p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
                p.drawRect(cell.adjusted(1, 1, -2, -2));
            }
        }
    }
}

void CDvrCalendar::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const QPoint at = e->position().toPoint();
    const int day = model_.dayAtPoint(at.x(), at.y(), width(), height());
    // Zero means that no day lies under the pointer, and the focus stays.
    if (day == 0) return;
    model_.setFocusedDay(day);
    updateAccessibleText();
    update();
    emit dayClicked(day);
}

void CDvrCalendar::keyPressEvent(QKeyEvent* e) {
    int move = 0;
    switch (e->key()) {
        case Qt::Key_Left:
            move = -1;
            break;
        case Qt::Key_Right:
            move = 1;
            break;
        case Qt::Key_Up:
            // One grid row is one week.
            move = -7;
            break;
        case Qt::Key_Down:
            move = 7;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            emit dayClicked(model_.focusedDay());
            return;
        default:
            // Other keys go to the base class, so that parent widgets can still handle them.
            QWidget::keyPressEvent(e);
            return;
    }
    // Remembered before the move, because afterwards the model only knows the new month.
    const int year = model_.year(), month = model_.month();
    // A move the model refuses causes neither a repaint nor a signal.
    if (!model_.moveFocus(move)) return;
    updateAccessibleText();
    update();
    if (year != model_.year() || month != model_.month())
        emit monthChanged(model_.year(), model_.month());
}

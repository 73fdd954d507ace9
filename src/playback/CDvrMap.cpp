#include "playback/CDvrMap.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

using playback::TimeBarModel;

namespace {

QColor rgb(uint32_t v) {
    return QColor(int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF));
}

}  // namespace

CDvrMap::CDvrMap(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName("Time bar");
    setAccessibleDescription(QString::fromStdString(model_.recordedHoursText()));
    setMinimumSize(TimeBarModel::kLabelWidth + 60, 50);
}

void CDvrMap::setCell(int channel, int hour, int minute, int type) {
    model_.setCell(channel, hour, minute, type);
    recordingsChanged();
    update();
}

bool CDvrMap::setChannelCount(int count) {
    if (!model_.setChannelCount(count)) return false;
    recordingsChanged();
    update();
    return true;
}

void CDvrMap::clear() {
    model_.clear();
    recordingsChanged();
    update();
}

void CDvrMap::leaveMinuteView() {
    if (model_.leaveMinuteView()) update();
}

void CDvrMap::setSelectedHour(int hour) {
    model_.setSelectedHour(hour);
    update();
}

bool CDvrMap::nextPage() {
    if (!model_.nextPage()) return false;
    update();
    return true;
}

bool CDvrMap::previousPage() {
    if (!model_.previousPage()) return false;
    update();
    return true;
}

void CDvrMap::fillChannel(int channel, const uint8_t* records, size_t size) {
    model_.fillChannel(channel, records, size);
    recordingsChanged();
    update();
}

void CDvrMap::recordingsChanged() {
    // Once for a run of changes (a channel's minute map sets 1440 cells).
    if (describePending_) return;
    describePending_ = true;
    QTimer::singleShot(0, this, [this] {
        describePending_ = false;
        setAccessibleDescription(QString::fromStdString(model_.recordedHoursText()));
    });
}

void CDvrMap::setPicture(Picture which, const QPixmap& picture) {
    if (which >= 0 && which < PictureCount) pictures_[which] = picture;
    update();
}

void CDvrMap::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int columns = model_.columns();
    const int cw = model_.columnWidth(width());
    const int rh = height() / TimeBarModel::kRows;
    const int label = TimeBarModel::kLabelWidth;
    const int gridEnd = label + cw * columns;
    const bool pictures =
        !pictures_[HeaderPicture].isNull() || !pictures_[ChannelAreaPicture].isNull();

    // Backgrounds: the pictures, and the area right of the grid.
    if (!pictures_[HeaderPicture].isNull())
        p.drawPixmap(QRect(0, 0, gridEnd, rh), pictures_[HeaderPicture]);
    if (!pictures_[ChannelAreaPicture].isNull())
        p.drawPixmap(QRect(0, rh, gridEnd, height() - rh), pictures_[ChannelAreaPicture]);
    if (!pictures) p.fillRect(0, 0, gridEnd, height(), Qt::white);
    p.fillRect(QRect(gridEnd, 0, width() - gridEnd, height()),
               pictures ? QColor(89, 130, 201) : QColor(235, 233, 237));
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, gridEnd - 1, height() - 1);
    if (cw <= 0 || rh <= 0) return;

    // Header.
    p.setFont(QApplication::font());
    p.setPen(!pictures_[HeaderPicture].isNull() ? Qt::white : Qt::black);
    p.drawText(QRect(0, 0, label, rh), Qt::AlignCenter, "CH");
    for (int c = 0; c < columns; ++c) {
        const bool minuteView = model_.minuteView();
        if (minuteView && c % 10 != 0 && c != 59) continue;
        QRect box(label + c * cw, 0, minuteView ? 2 * cw : cw, rh);
        if (minuteView && c == 59) box.translate(-cw - 5, 0);
        p.drawText(box, Qt::AlignCenter, QString::asprintf("%02d", c));
        if (!(minuteView && c == 59)) {
            const int x = label + c * cw - 1;
            p.drawLine(x, rh / 2, x, rh - 1);
        }
    }
    p.drawLine(0, rh - 1, gridEnd - 1, rh - 1);

    // Channel rows.
    const QPen rowPen(!pictures_[ChannelAreaPicture].isNull() ? Qt::white : Qt::black);
    for (int row = 0; row < 4; ++row) {
        const int ch = 4 * model_.page() + row;
        const int top = (row + 1) * rh;
        p.setPen(Qt::black);
        p.drawRect(0, top, label - 1, rh - 1);
        p.setPen(rowPen);
        p.drawText(QRect(0, top, label, rh), Qt::AlignCenter, QString::number(ch + 1));
        for (int c = 0; c < columns; ++c) {
            const int v = model_.value(ch, c);
            const QRect cell(label + c * cw, top, cw, rh);
            const QPixmap* picture = nullptr;
            if (v != -1) {
                if ((v & 3) == 3)
                    picture = &pictures_[Type12Picture];
                else if (v & 1)
                    picture = &pictures_[Type1Picture];
                else if (v & 2)
                    picture = &pictures_[Type2Picture];
                else if (!(v & 4) && !(v & 8))
                    picture = &pictures_[OtherTypePicture];
            }
            if (picture && !picture->isNull())
                p.drawPixmap(cell, *picture);
            else
                p.fillRect(cell, rgb(TimeBarModel::colourFor(v)));
        }
        p.setPen(Qt::black);
        p.drawLine(label, top + rh - 1, gridEnd - 1, top + rh - 1);
    }
    p.drawLine(gridEnd - 1, 0, gridEnd - 1, height() - 1);

    // Cursor: half a column wide, centred on the selected column.
    const int selected = model_.minuteView() ? model_.selectedMinute() : model_.selectedHour();
    const int shown = std::min(4, model_.channelCount() - 4 * model_.page());
    if (shown > 0) {
        const QRect cursor(label + selected * cw + cw / 4, rh, std::max(1, cw / 2), rh * shown);
        if (!pictures_[CursorPicture].isNull())
            p.drawPixmap(cursor, pictures_[CursorPicture]);
        else
            p.fillRect(cursor, Qt::black);
    }
    emit selectionChanged(model_.selectedHour(), model_.selectedMinute());
}

void CDvrMap::mousePressEvent(QMouseEvent* e) {
    const int x = int(e->position().x());
    if (e->button() == Qt::LeftButton) {
        if (!model_.click(x, width())) return;
        update();
        emit selectionChanged(model_.selectedHour(), model_.selectedMinute());
    } else if (e->button() == Qt::RightButton) {
        if (model_.rightClick()) update();
    }
}

void CDvrMap::chooseAt(int x) {
    bool chosen = false;
    if (!model_.doubleClick(x, width(), &chosen)) return;
    update();
    if (chosen) emit minuteChosen(model_.selectedHour(), model_.selectedMinute());
}

void CDvrMap::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) chooseAt(int(e->position().x()));
}

void CDvrMap::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (model_.moveSelection(e->key() == Qt::Key_Left ? -1 : 1)) {
                update();
                emit selectionChanged(model_.selectedHour(), model_.selectedMinute());
            }
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            const int cw = model_.columnWidth(width());
            const int selected =
                model_.minuteView() ? model_.selectedMinute() : model_.selectedHour();
            if (cw > 0) chooseAt(TimeBarModel::kLabelWidth + selected * cw + cw / 2);
            return;
        }
        case Qt::Key_Escape:
            if (model_.rightClick()) update();
            return;
        case Qt::Key_PageDown:
            nextPage();
            return;
        case Qt::Key_PageUp:
            previousPage();
            return;
        default:
            QWidget::keyPressEvent(e);
    }
}

/*
 * Draws the time bar and turns mouse, wheel and key input into calls on two models: model_ holds
 * the cells, page, zoom and selected column, timeline_ the playhead, the export range and a drag
 * in progress. The models report whether something changed, and the widget then repaints and emits
 * its signals. Pixels and seconds are converted through TimelineModel with model_ and the current
 * width, so the same x means another second once the view is zoomed or resized. Changes to the
 * recordings also queue a refresh of the accessible description.
 */
#include "playback/CDvrMap.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

using playback::TimeBarModel;

namespace {

// Splits 0xRRGGBB into its parts: 0xFF8000 gives 255, 128, 0.
QColor rgb(uint32_t v) {
    return QColor(int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF));
}

}  // namespace

CDvrMap::CDvrMap(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName("Time bar");
    updateAccessibleDescription();
    setMinimumSize(TimeBarModel::kLabelWidth + 60, 50);
    setMouseTracking(true);  // the hovered channel and second, for thumbnails
}

void CDvrMap::setPlayhead(int second) {
    const int before = timeline_.playhead();
    timeline_.setPlayhead(second);
    if (timeline_.playhead() == before) return;
    update();
    // The description shows hours and minutes only, so a move from second 3600 to 3601 leaves it
    // alone while 3599 to 3600 renews it. A cleared playhead is tested on its own because -1 / 60
    // is 0 in C++, the same as the day's first minute.
    if (before / 60 != timeline_.playhead() / 60 || timeline_.playhead() < 0)
        updateAccessibleDescription();
}

void CDvrMap::setRange(int from, int to) {
    // A negative `from` clears the range whatever `to` holds.
    if (from < 0)
        timeline_.clearRange();
    else
        timeline_.setRange(from, to);
    update();
    updateAccessibleDescription();
}

void CDvrMap::updateAccessibleDescription() {
    // What is recorded, then the played time and the export range.
    auto hhmm = [](int s) { return QString::asprintf("%02d:%02d", s / 3600, s / 60 % 60); };
    QString text = QString::fromStdString(model_.recordedHoursText());
    if (timeline_.playhead() >= 0) text += ". Playing " + hhmm(timeline_.playhead());
    if (timeline_.hasRange())
        text += ". Export range " + hhmm(timeline_.rangeFrom()) + " to " + hhmm(timeline_.rangeTo());
    setAccessibleDescription(text);
}

void CDvrMap::setCell(int channel, int hour, int minute, int type) {
    model_.setCell(channel, hour, minute, type);
    recordingsChanged();
    update();
}

bool CDvrMap::setChannelCount(int count) {
    // A refused count leaves the cells, the page and the picture as they were.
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
    // The zero timer fires once control is back in the event loop, after the whole run of changes.
    // With `this` as its context the call is dropped if the widget is destroyed first.
    QTimer::singleShot(0, this, [this] {
        describePending_ = false;
        updateAccessibleDescription();
    });
}

void CDvrMap::setPicture(Picture which, const QPixmap& picture) {
    if (which >= 0 && which < PictureCount) pictures_[which] = picture;
    update();
}

// Paints in layers, each over the one before: backgrounds, header, channel rows, cursor, then the
// export range and playhead from paintTimeline(). The grid ends at a whole number of columns, and
// the strip left over on its right gets a fill of its own.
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
    // A widget too small for one pixel per column or row keeps just its background and outline;
    // selectionChanged is not emitted then either.
    if (cw <= 0 || rh <= 0) return;

    // Header.
    p.setFont(QApplication::font());
    p.setPen(!pictures_[HeaderPicture].isNull() ? Qt::white : Qt::black);
    p.drawText(QRect(0, 0, label, rh), Qt::AlignCenter, "CH");
    for (int c = 0; c < columns; ++c) {
        const bool minuteView = model_.minuteView();
        // The minute view labels only 00, 10, 20, 30, 40, 50 and 59, each in a box two columns
        // wide.
        if (minuteView && c % 10 != 0 && c != 59) continue;
        QRect box(label + c * cw, 0, minuteView ? 2 * cw : cw, rh);
        // The two-column box of 59 would end one column past the grid, so it is moved left. With
        // 10 pixel columns it would span 590 to 610 of a 600 pixel grid; moved by 15 it spans 575
        // to 595.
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
        // Channels count from 0 here and from 1 on the label: row 2 of page 1 is channel 6,
        // labelled 7.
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
                // Both low bits are tested together first, since the single tests below would also
                // match them. So 3 takes the Type12 picture, 5 the Type1 picture and 0 the
                // OtherType one; 4 or 8 alone has no picture and falls back to its colour, as does
                // a type whose picture is null.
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
    // The rows of this page that have a channel: with 6 channels, page 1 shows 2. The cursor and
    // the timeline cover only those rows.
    const int shown = std::min(4, model_.channelCount() - 4 * model_.page());
    if (shown > 0) {
        const QRect cursor(label + selected * cw + cw / 4, rh, std::max(1, cw / 2), rh * shown);
        if (!pictures_[CursorPicture].isNull())
            p.drawPixmap(cursor, pictures_[CursorPicture]);
        else
            p.fillRect(cursor, Qt::black);
    }
    paintTimeline(p, rh, shown);
    // Directly connected slots run inside the paint event, so one that calls update() on this
    // widget without a condition would keep it repainting.
    emit selectionChanged(model_.selectedHour(), model_.selectedMinute());
}

void CDvrMap::paintTimeline(QPainter& p, int rh, int shown) {
    // At least one row, so that the playhead's line has a length even when the page has no
    // channel.
    const int rows = std::max(1, shown) * rh;
    // The export range, over the channel rows.
    if (timeline_.hasRange()) {
        int from = playback::TimelineModel::xOf(model_, timeline_.rangeFrom(), width());
        // The range's end is exclusive, so the last second inside it gives the right edge.
        int to = playback::TimelineModel::xOf(model_, timeline_.rangeTo() - 1, width());
        const int gridEnd = TimeBarModel::kLabelWidth + model_.columnWidth(width()) * model_.columns();
        if (model_.minuteView()) {
            // Parts outside the shown hour run to the grid's edges.
            const int hourFrom = model_.selectedHour() * 3600;
            // With hour 2 shown (7200 to 10800), a range from 01:30 to 03:15 is cut to both grid
            // edges. A range that ends at 10800 exactly needs no cut, as its last second lies in
            // the hour. A side left with a negative x keeps the range from being drawn.
            if (timeline_.rangeFrom() < hourFrom) from = TimeBarModel::kLabelWidth;
            if (timeline_.rangeTo() > hourFrom + 3600) to = gridEnd;
        }
        if (from >= 0 && to >= 0 && to >= from) {
            p.fillRect(QRect(from, rh, std::max(2, to - from + 1), rows), QColor(255, 255, 255, 110));
            p.setPen(QPen(QColor(255, 140, 0), 2));
            p.drawRect(QRect(from, rh, std::max(2, to - from + 1), rows - 1));
        }
    }
    // The playhead, or where a drag would move it: a red line with a mark in
    // the header.
    const int second = timeline_.drag() == playback::TimelineModel::Drag::kScrub
                           ? timeline_.dragSecond()
                           : timeline_.playhead();
    const int x = playback::TimelineModel::xOf(model_, second, width());
    if (x < 0) return;
    const QColor red(230, 20, 20);
    p.setPen(QPen(red, 2));
    p.drawLine(x, rh / 2, x, rh + rows - 1);
    p.setBrush(red);
    p.setPen(Qt::NoPen);
    const QPoint mark[3] = {QPoint(x - 5, rh / 2 - 4), QPoint(x + 5, rh / 2 - 4), QPoint(x, rh / 2 + 3)};
    p.drawPolygon(mark, 3);
    p.setBrush(Qt::NoBrush);
}

void CDvrMap::mousePressEvent(QMouseEvent* e) {
    const int x = int(e->position().x());
    if (e->button() == Qt::LeftButton) {
        const bool shift = e->modifiers() & Qt::ShiftModifier;
        // The second is read before model_.click() can change the selection it may depend on. A
        // press with Shift starts a range and leaves the selected column alone.
        timeline_.press(playback::TimelineModel::secondAt(model_, x, width()), shift);
        if (shift || !model_.click(x, width())) {
            update();
            return;
        }
        update();
        emit selectionChanged(model_.selectedHour(), model_.selectedMinute());
    } else if (e->button() == Qt::RightButton) {
        if (model_.rightClick()) update();
    }
}

void CDvrMap::mouseMoveEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    const int second = playback::TimelineModel::secondAt(model_, at.x(), width());
    // Mouse tracking delivers moves with no button held as well; only those with the left button
    // advance a drag.
    if ((e->buttons() & Qt::LeftButton) && timeline_.move(second)) update();
    const int channel = playback::TimelineModel::channelAt(model_, at.y(), height());
    if (channel < 0 || second < 0) {
        // hoverLeft goes out once, on the move that ends a hover, and not again while the pointer
        // stays outside the rows.
        if (hoverChannel_ >= 0) emit hoverLeft();
        hoverChannel_ = hoverSecond_ = -1;
        return;
    }
    if (channel == hoverChannel_ && second == hoverSecond_) return;
    hoverChannel_ = channel;
    hoverSecond_ = second;
    emit hovered(channel, second, e->globalPosition().toPoint());
}

void CDvrMap::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const int second = playback::TimelineModel::secondAt(model_, int(e->position().x()), width());
    const auto released = timeline_.release(second);
    // Repaints whatever the release meant, as the drawn scrub line or range may end with it.
    update();
    if (released == playback::TimelineModel::Release::kSeek) {
        emit seekRequested(timeline_.seekSecond());
    } else if (released == playback::TimelineModel::Release::kRange) {
        // timeline_ set this range itself, without setRange(), so the description has to be
        // renewed here.
        updateAccessibleDescription();
        emit rangeSelected(timeline_.rangeFrom(), timeline_.rangeTo());
    }
}

// Scrolling up zooms into the hour under the pointer, scrolling down does what the right button
// does. A purely horizontal turn has a delta of 0 and changes nothing, yet is accepted too, so
// that no parent scrolls with it.
void CDvrMap::wheelEvent(QWheelEvent* e) {
    const int delta = e->angleDelta().y();
    bool changed = false;
    if (delta > 0)
        changed = model_.zoomIn(int(e->position().x()), width());
    else if (delta < 0)
        changed = model_.rightClick();
    if (changed) update();
    e->accept();
}

void CDvrMap::leaveEvent(QEvent* e) {
    if (hoverChannel_ >= 0) emit hoverLeft();
    hoverChannel_ = hoverSecond_ = -1;
    QWidget::leaveEvent(e);
}

void CDvrMap::chooseAt(int x) {
    bool chosen = false;
    // `chosen` tells the two successes apart: opening the minute view only repaints, choosing a
    // minute is also reported.
    if (!model_.doubleClick(x, width(), &chosen)) return;
    update();
    if (chosen) emit minuteChosen(model_.selectedHour(), model_.selectedMinute());
}

// Qt sends press, release, double click, release: the second press arrives here instead of in
// mousePressEvent(), so timeline_ gets no press() for it.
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
            // Turns the selected column into the x of its middle so that Enter takes the same path
            // as a double click: column 5 at 20 pixels gives the label width plus 110.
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
            // Keys not handled here go to the base class, which lets them pass on to the parent.
            QWidget::keyPressEvent(e);
    }
}

#pragma once

#include <QPixmap>
#include <QWidget>

class QPainter;

#include "playback/TimeBarModel.h"
#include "playback/TimelineModel.h"

// The time bar of the search pane: channels against the 24 hours of the day
// (or, zoomed in, the 60 minutes of the selected hour), four channels a page,
// each cell coloured by the type of recording found there, a cursor on the
// selected column.
//
// Mouse: a click selects a column; a double click on an hour with
// recordings opens its minute view, on a minute with recordings chooses it;
// the right button returns to the day view. Keys: Left and Right move the
// selection, Enter acts as a double click on it, Escape returns to the day
// view, Page Up and Page Down change the page.
//
// As a timeline: the played second is a red playhead; a click or a drag on
// the grid asks to play from the second under the pointer (seekRequested on
// release; the playhead follows the drag), a drag with Shift chooses the
// export range (drawn over the rows), the wheel zooms into the hour under
// the pointer and back, and the pointer over a channel's row reports the
// channel and second under it (for its thumbnail).
class CDvrMap : public QWidget {
    Q_OBJECT
  public:
    enum Picture {
        HeaderPicture,
        ChannelAreaPicture,
        OtherTypePicture,
        Type1Picture,
        Type2Picture,
        Type12Picture,
        CursorPicture,
        PictureCount
    };

    explicit CDvrMap(QWidget* parent = nullptr);

    void setCell(int channel, int hour, int minute, int type);
    // 1..16; false (refused) otherwise. Goes back to the first page.
    bool setChannelCount(int count);
    void clear();
    void leaveMinuteView();
    int firstRecordedColumn() const { return model_.firstRecordedColumn(); }
    void setSelectedHour(int hour);
    bool nextPage();
    bool previousPage();
    // One channel's minute map as the recorder sends it (see TimeBarModel).
    void fillChannel(int channel, const uint8_t* records, size_t size);
    void setPicture(Picture which, const QPixmap& picture);

    const playback::TimeBarModel& model() const { return model_; }
    const playback::TimelineModel& timeline() const { return timeline_; }
    // The played second of the shown day (-1 none).
    void setPlayhead(int second);
    // The export range in seconds of the day; from -1 clears it.
    void setRange(int from, int to);

  signals:
    // After a click, a key that moved it, and every repaint: the selected
    // hour and minute.
    void selectionChanged(int hour, int minute);
    // A double click (or Enter) on a recorded minute of the minute view.
    void minuteChosen(int hour, int minute);
    // A click or a drag ended on the grid: play from that second of the day.
    void seekRequested(int second);
    // A Shift drag chose a range [from, to) of seconds of the day.
    void rangeSelected(int from, int to);
    // The pointer rests over a channel's row at a second of the day (global
    // position for a popup beside it); hoverLeft when it left the rows.
    void hovered(int channel, int second, const QPoint& global);
    void hoverLeft();

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

  private:
    void chooseAt(int x);
    void paintTimeline(QPainter& p, int rh, int shown);
    void updateAccessibleDescription();
    // The accessible description follows the recordings (once for a run of
    // changes).
    void recordingsChanged();

    playback::TimeBarModel model_;
    playback::TimelineModel timeline_;
    int hoverChannel_ = -1;  // the row and second the pointer rests over
    int hoverSecond_ = -1;
    QPixmap pictures_[PictureCount];
    bool describePending_ = false;
};

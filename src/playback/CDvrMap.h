#pragma once

#include <QPixmap>
#include <QWidget>

#include "playback/TimeBarModel.h"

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

  signals:
    // After a click, a key that moved it, and every repaint: the selected
    // hour and minute.
    void selectionChanged(int hour, int minute);
    // A double click (or Enter) on a recorded minute of the minute view.
    void minuteChosen(int hour, int minute);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

  private:
    void chooseAt(int x);
    // The accessible description follows the recordings (once for a run of
    // changes).
    void recordingsChanged();

    playback::TimeBarModel model_;
    QPixmap pictures_[PictureCount];
    bool describePending_ = false;
};

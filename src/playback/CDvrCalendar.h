#pragma once

#include <QPixmap>
#include <QWidget>

#include "playback/CalendarModel.h"

// The month calendar of the search pane: a 7 x 7 grid, the weekday letters
// in the first row and the days of the month below, days with recordings in
// red. A click on a day (or Enter on the focused day) reports it; the arrow
// keys move the focused day and, past the month's ends, the month.
class CDvrCalendar : public QWidget {
    Q_OBJECT
  public:
    explicit CDvrCalendar(QWidget* parent = nullptr);

    // Shows that month (day 1); false outside 1980..2099.
    bool setMonth(int year, int month);
    void setMark(int day, int value);
    void setMarks(const uint8_t marks[31]);
    void clearMarks();
    // The day whose time bar is shown, drawn on a filled cell; 0 none.
    void setChosenDay(int day);
    // The backdrop picture, stretched over the widget; null for none.
    void setPicture(const QPixmap& picture);

    const playback::CalendarModel& model() const { return model_; }

    static QColor headerFill() { return QColor(122, 150, 223); }

  signals:
    // A day cell was clicked (or chosen with Enter or Space).
    void dayClicked(int day);
    // The arrow keys moved the calendar to another month.
    void monthChanged(int year, int month);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

  private:
    void updateAccessibleText();

    playback::CalendarModel model_;
    QPixmap picture_;
};

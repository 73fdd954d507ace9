#pragma once

#include <QObject>

class QLabel;
class QStatusBar;
class QTimer;

// The CAP, NUM and SCRL indicators of the status bar. The lock keys' states
// are read from the X server's keyboard extension when the program runs on
// X11; elsewhere the indicators stay grey.
class StatusIndicators : public QObject {
    Q_OBJECT

  public:
    explicit StatusIndicators(QStatusBar* bar);

  private:
    void refresh();

    QLabel* caps_;
    QLabel* num_;
    QLabel* scroll_;
    QTimer* timer_;
    using IndicatorFn = int (*)(void*, unsigned int, unsigned int*);
    IndicatorFn readIndicators_ = nullptr;
    void* display_ = nullptr;
};

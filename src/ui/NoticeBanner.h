#pragma once

#include <QLabel>

class QTimer;

// A short notice at the bottom of an area (the main window's views) that goes
// by itself after a few seconds: what the operator should know without a box
// to close in front of the video ("Captured '...'", "AVI Start '...'"). A
// new notice replaces the one showing. Screen readers get its text as the
// label's name and an alert.
//
// User-interface thread.
class NoticeBanner : public QLabel {
    Q_OBJECT

  public:
    static constexpr int kShowMs = 6000;

    explicit NoticeBanner(QWidget* area);

    void showNotice(const QString& text);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void place();

    QTimer* hide_ = nullptr;
};

#pragma once

#include <QColor>
#include <QDateTime>
#include <QTimer>
#include <QWidget>
#include <functional>

// The large digital clock of the "Clock" dock: the PC's local date and time
// as "YYYY-MM-DD / hh:mm:ss", repainted every second. Its owner may make it
// show another instant for a while (the played time of a search view), with
// a caption over it that names it.
class CDvrClock : public QWidget {
    Q_OBJECT
  public:
    // What the clock shows: an instant, and the caption naming it (empty for
    // the PC's own time).
    struct Reading {
        QDateTime time;
        QString caption;
    };

    // The fill of the "Clock" dock's clock.
    static QColor dockFill() { return QColor(17, 34, 72); }

    explicit CDvrClock(QWidget* parent = nullptr);

    // Starts the one-second repaint.
    void start();
    void setColors(const QColor& fill, const QColor& text);
    QColor fill() const { return fill_; }
    QColor textColor() const { return text_; }
    // The shown text for an instant.
    static QString text(const QDateTime& t);
    // The PC's local time, uncaptioned.
    static Reading localTime() { return {QDateTime::currentDateTime(), {}}; }
    // Where the reading comes from (localTime by default).
    void setSource(std::function<Reading()> source);
    // Test use: where "now" comes from.
    void setTimeSource(std::function<QDateTime()> now);
    // Reads the source again now (also done every second).
    void refresh();
    QString caption() const { return shown_.caption; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QTimer timer_;
    QColor fill_{Qt::black};
    QColor text_{0, 255, 0};
    std::function<Reading()> source_ = &CDvrClock::localTime;
    Reading shown_;
};

#pragma once

#include <QColor>
#include <QDateTime>
#include <QTimer>
#include <QWidget>
#include <functional>

// The large digital clock of the "Clock" dock: the PC's local date and time
// as "YYYY-MM-DD / hh:mm:ss", repainted every second.
class CDvrClock : public QWidget {
    Q_OBJECT
  public:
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
    // Test use: where "now" comes from.
    void setTimeSource(std::function<QDateTime()> now) { now_ = std::move(now); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QTimer timer_;
    QColor fill_{Qt::black};
    QColor text_{0, 255, 0};
    std::function<QDateTime()> now_ = [] { return QDateTime::currentDateTime(); };
};

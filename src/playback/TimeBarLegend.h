#pragma once

#include <QWidget>

// The key to the time bar's colours: a swatch and the name of each kind of
// recording, in one row. Its accessible description lists them.
class TimeBarLegend : public QWidget {
    Q_OBJECT

  public:
    explicit TimeBarLegend(QWidget* parent = nullptr);
    QSize sizeHint() const override;

    struct Entry {
        int value;         // a cell value as the time bar colours it (-1 nothing)
        const char* name;  // what it means
    };
    static const Entry kEntries[7];

  protected:
    void paintEvent(QPaintEvent*) override;
};

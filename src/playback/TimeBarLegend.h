#pragma once

#include <QWidget>
#include <vector>

// The key to the time bar's colours: a swatch and the name of each kind of
// recording, in one row. Its accessible description lists them.
class TimeBarLegend : public QWidget {
    Q_OBJECT

  public:
    explicit TimeBarLegend(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // In a narrow dock the entries go on in further rows.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    struct Entry {
        int value;         // a cell value as the time bar colours it (-1 nothing)
        const char* name;  // what it means
    };
    static const Entry kEntries[7];

  protected:
    void paintEvent(QPaintEvent*) override;
    // Its height follows the rows its width needs.
    void resizeEvent(QResizeEvent*) override;

  private:
    // Where each entry's swatch goes at that width (rows wrap).
    std::vector<QPoint> layoutFor(int width, int* rows) const;
};

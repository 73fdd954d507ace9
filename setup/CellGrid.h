#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

namespace setup {

// A clickable grid of small cells (a recording schedule, a motion area). A
// click or Space gives a cell the value `next` chooses; dragging gives every
// cell passed over the value of the first. The arrow keys move the focused
// cell. The grid only draws and reports; the page keeps the values.
class CellGrid : public QWidget {
  public:
    explicit CellGrid(QWidget* parent = nullptr);

    void setGrid(int rows, int columns);
    int rows() const { return rows_; }
    int columns() const { return columns_; }
    void setRowLabels(const QStringList& labels) {
        rowLabels_ = labels;
        update();
    }
    // Label every `step`-th column with its number (hours).
    void setColumnNumbers(int step) {
        columnStep_ = step;
        update();
    }
    void setShowValues(bool show) {
        showValues_ = show;
        update();
    }

    std::function<int(int row, int column)> value;
    std::function<int(int row, int column)> next;
    std::function<void(int row, int column, int value)> set;

    // The cell under a point of the widget, or false.
    bool cellAt(const QPoint& point, int* row, int* column) const;
    QPoint cursor() const { return {cursorColumn_, cursorRow_}; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

  private:
    QRect cellsArea() const;
    int cellSize() const;
    void apply(int row, int column, int v);
    void describeCursor();

    int rows_ = 0;
    int columns_ = 0;
    QStringList rowLabels_;
    int columnStep_ = 0;
    bool showValues_ = false;
    int cursorRow_ = 0;
    int cursorColumn_ = 0;
    bool dragging_ = false;
    int dragValue_ = 0;
};

}  // namespace setup

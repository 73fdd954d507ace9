/*
 * Draws a grid of square cells and turns mouse and key input into calls to three functions that
 * its user supplies. A click or Space asks next for a cell's new value and passes it to set
 * through apply; the repaint that follows reads the cells back through value. No cell value is
 * stored here except the one being dragged. Painting and hit testing both take their geometry from
 * cellsArea and cellSize, so they agree at each widget size. The three functions may be left
 * empty, and missing values count as 0.
 */
#include "setup/CellGrid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace setup {

namespace {

constexpr int kLabelWidth = 64;
constexpr int kHeaderHeight = 18;

QColor colourOf(int value) {
    // 0 empty; the other codes in distinct hues.
    static const QColor kColours[] = {
        QColor(60, 60, 64),    QColor(52, 152, 219), QColor(231, 76, 60),  QColor(46, 204, 113),
        QColor(241, 196, 15),  QColor(155, 89, 182), QColor(230, 126, 34), QColor(26, 188, 156),
        QColor(236, 240, 241), QColor(149, 165, 166)};
    // There are ten colours, so a value above 9 shares the last one and a negative value the
    // first.
    return kColours[std::clamp(value, 0, 9)];
}

}  // namespace

CellGrid::CellGrid(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setAccessibleDescription(QStringLiteral("Arrow keys move between cells; Space sets the cell."));
}

void CellGrid::setGrid(int rows, int columns) {
    rows_ = std::max(0, rows);
    columns_ = std::max(0, columns);
    // Pulls the cursor back into a smaller grid: going from 7 rows to 4 moves row 6 to row 3. An
    // empty grid puts it at 0.
    cursorRow_ = std::min(cursorRow_, std::max(0, rows_ - 1));
    cursorColumn_ = std::min(cursorColumn_, std::max(0, columns_ - 1));
    updateGeometry();
    update();
}

QRect CellGrid::cellsArea() const {
    const int left = rowLabels_.isEmpty() ? 0 : kLabelWidth;
    const int top = columnStep_ > 0 ? kHeaderHeight : 0;
    const int size = cellSize();
    return QRect(left, top, size * columns_, size * rows_);
}

// Takes the largest square that fits both ways, kept between 4 and 40 pixels. With labels and
// header, 640 by 200 pixels and 24 columns by 7 rows give 575 / 24 = 23 and 181 / 7 = 25, hence
// 23. The pixel taken off each way is for the closing grid line. The lower limit of 4 is the same
// one that minimumSizeHint uses.
int CellGrid::cellSize() const {
    if (rows_ == 0 || columns_ == 0) return 0;
    const int left = rowLabels_.isEmpty() ? 0 : kLabelWidth;
    const int top = columnStep_ > 0 ? kHeaderHeight : 0;
    const int w = (width() - left - 1) / columns_;
    const int h = (height() - top - 1) / rows_;
    return std::max(4, std::min({w, h, 40}));
}

QSize CellGrid::sizeHint() const {
    const int left = rowLabels_.isEmpty() ? 0 : kLabelWidth;
    const int top = columnStep_ > 0 ? kHeaderHeight : 0;
    // Aims at about 600 pixels of cells: 24 columns give 25 pixels each, while 100 columns are
    // held at 6 and 10 columns at 28.
    const int size = std::clamp(600 / std::max(1, columns_), 6, 28);
    return QSize(left + size * columns_ + 1, top + size * rows_ + 1);
}

QSize CellGrid::minimumSizeHint() const {
    const int left = rowLabels_.isEmpty() ? 0 : kLabelWidth;
    const int top = columnStep_ > 0 ? kHeaderHeight : 0;
    return QSize(left + 4 * columns_ + 1, top + 4 * rows_ + 1);
}

// Row and column are written only when the result is true, so callers must test it before using
// them. Points outside the area are turned away before the division.
bool CellGrid::cellAt(const QPoint& point, int* row, int* column) const {
    const QRect area = cellsArea();
    const int size = cellSize();
    if (size <= 0 || !area.contains(point)) return false;
    *column = std::min(columns_ - 1, (point.x() - area.left()) / size);
    *row = std::min(rows_ - 1, (point.y() - area.top()) / size);
    return true;
}

void CellGrid::apply(int row, int column, int v) {
    if (set) set(row, column, v);
    update();
}

void CellGrid::describeCursor() {
    if (rows_ == 0 || columns_ == 0) return;
    const QString rowName = cursorRow_ < rowLabels_.size()
                                ? rowLabels_[cursorRow_]
                                : QStringLiteral("Row %1").arg(cursorRow_ + 1);
    const int v = value ? value(cursorRow_, cursorColumn_) : 0;
    setToolTip(QStringLiteral("%1, column %2: %3").arg(rowName).arg(cursorColumn_ + 1).arg(v));
}

void CellGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const QRect area = cellsArea();
    const int size = cellSize();
    if (size <= 0) return;
    p.setPen(palette().windowText().color());
    QFont small = font();
    // pointSizeF is -1 for a font sized in pixels, and the floor of 6 keeps the size valid then.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
    p.setFont(small);
    for (int r = 0; r < rows_ && r < rowLabels_.size(); ++r)
        p.drawText(QRect(0, area.top() + r * size, kLabelWidth - 4, size),
                   Qt::AlignRight | Qt::AlignVCenter, rowLabels_[r]);
    // The test also keeps the loop from running forever on a step of 0.
    if (columnStep_ > 0)
        for (int c = 0; c < columns_; c += columnStep_)
            p.drawText(QRect(area.left() + c * size, 0, size * columnStep_, kHeaderHeight),
                       Qt::AlignLeft | Qt::AlignBottom, QString::number(c));
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c) {
            const QRect cell(area.left() + c * size, area.top() + r * size, size, size);
            const int v = value ? value(r, c) : 0;
            // One pixel is left free at the right and bottom for the grid lines, which are drawn
            // later.
            p.fillRect(cell.adjusted(0, 0, -1, -1), colourOf(v));
            if (showValues_ && size >= 12) {
                // Colours 8 and 9 are light and need dark digits.
                p.setPen(v >= 8 ? Qt::black : Qt::white);
                p.drawText(cell, Qt::AlignCenter, QString::number(v));
            }
        }
    p.setPen(QColor(20, 20, 20));
    for (int r = 0; r <= rows_; ++r)
        p.drawLine(area.left(), area.top() + r * size, area.left() + columns_ * size,
                   area.top() + r * size);
    for (int c = 0; c <= columns_; ++c)
        p.drawLine(area.left() + c * size, area.top(), area.left() + c * size,
                   area.top() + rows_ * size);
    if (hasFocus() && rows_ > 0 && columns_ > 0) {
        p.setPen(QPen(palette().highlight().color(), 2));
        p.drawRect(
            QRect(area.left() + cursorColumn_ * size, area.top() + cursorRow_ * size, size, size)
                .adjusted(1, 1, -1, -1));
    }
}

void CellGrid::mousePressEvent(QMouseEvent* event) {
    int r, c;
    if (event->button() != Qt::LeftButton || !cellAt(event->position().toPoint(), &r, &c)) return;
    setFocus(Qt::MouseFocusReason);
    cursorRow_ = r;
    cursorColumn_ = c;
    // Chosen once, before the cell changes, and then used for the whole drag, so the cells crossed
    // do not each toggle on their own.
    dragValue_ = next ? next(r, c) : 0;
    dragging_ = true;
    apply(r, c, dragValue_);
    describeCursor();
}

void CellGrid::mouseMoveEvent(QMouseEvent* event) {
    int r, c;
    if (!dragging_ || !cellAt(event->position().toPoint(), &r, &c)) return;
    // Skips a cell that already has the value, so that small movements inside one cell do not call
    // set again and again.
    if (value && value(r, c) == dragValue_) return;
    apply(r, c, dragValue_);
}

void CellGrid::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = false;
}

void CellGrid::keyPressEvent(QKeyEvent* event) {
    if (rows_ == 0 || columns_ == 0) return QWidget::keyPressEvent(event);
    switch (event->key()) {
        case Qt::Key_Left:
            cursorColumn_ = std::max(0, cursorColumn_ - 1);
            break;
        case Qt::Key_Right:
            cursorColumn_ = std::min(columns_ - 1, cursorColumn_ + 1);
            break;
        case Qt::Key_Up:
            cursorRow_ = std::max(0, cursorRow_ - 1);
            break;
        case Qt::Key_Down:
            cursorRow_ = std::min(rows_ - 1, cursorRow_ + 1);
            break;
        case Qt::Key_Home:
            cursorColumn_ = 0;
            break;
        case Qt::Key_End:
            cursorColumn_ = columns_ - 1;
            break;
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            apply(cursorRow_, cursorColumn_, next ? next(cursorRow_, cursorColumn_) : 0);
            break;
        default:
            // Keys not used here go to the base class, which lets the parent widget have them.
            return QWidget::keyPressEvent(event);
    }
    // Needed after setting a cell as well as after moving, because the tool tip contains the
    // value.
    describeCursor();
    update();
}

}  // namespace setup

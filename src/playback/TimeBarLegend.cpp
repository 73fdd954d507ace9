/*
 * Draws the colour key of the time bar as swatches with names that wrap to the widget's width. One
 * layout function places the entries for both the height calculation and the painting, so the
 * reserved height and the drawn rows agree. The swatch colours are taken from
 * TimeBarModel::colourFor, so the key holds no colours of its own.
 */
#include "playback/TimeBarLegend.h"

#include <QPainter>

#include "playback/TimeBarModel.h"

namespace {

constexpr int kSwatch = 10;
constexpr int kGap = 4;
constexpr int kSpacing = 12;

}  // namespace

// Values are type bits, so 3 is 1 and 2 together. 16 has none of the four low bits and thus gets
// the colour colourFor leaves for the rest.
const TimeBarLegend::Entry TimeBarLegend::kEntries[7] = {
    {1, "Continuous"}, {2, "Motion"}, {3, "Continuous + motion"}, {4, "Alarm"},
    {8, "Panic"},      {16, "Other"}, {-1, "Nothing recorded"},
};

TimeBarLegend::TimeBarLegend(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Time bar colours"));
    QStringList names;
    for (const Entry& e : kEntries)
        names << QString::fromLatin1(e.name);
    setAccessibleDescription(names.join(QStringLiteral(", ")));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

std::vector<QPoint> TimeBarLegend::layoutFor(int width, int* rows) const {
    const QFontMetrics fm(font());
    const int rowHeight = std::max(kSwatch, fm.height()) + 2;
    std::vector<QPoint> at;
    int x = 0, y = 0;
    for (const Entry& e : kEntries) {
        const int w = kSwatch + kGap + fm.horizontalAdvance(QString::fromLatin1(e.name));
        // An entry at the row's start stays there even if it is too wide, which avoids an empty
        // row. With 74-pixel entries the second starts at 86 and ends at 160, so a width of 150
        // wraps it.
        if (x > 0 && x + w > width) {
            x = 0;
            y += rowHeight;
        }
        at.emplace_back(x, y);
        x += w + kSpacing;
    }
    *rows = y / rowHeight + 1;
    return at;
}

QSize TimeBarLegend::sizeHint() const {
    const QFontMetrics fm(font());
    int width = 0;
    // The spacing after the last entry is counted too, so at this width everything fits one row.
    for (const Entry& e : kEntries)
        width += kSwatch + kGap + fm.horizontalAdvance(QString::fromLatin1(e.name)) + kSpacing;
    return QSize(width, std::max(kSwatch, fm.height()) + 2);
}

int TimeBarLegend::heightForWidth(int width) const {
    int rows = 1;
    layoutFor(width, &rows);
    return rows * (std::max(kSwatch, QFontMetrics(font()).height()) + 2);
}

void TimeBarLegend::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int h = heightForWidth(width());
    if (minimumHeight() != h) setMinimumHeight(h);
}

void TimeBarLegend::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFontMetrics fm(font());
    const int rowHeight = std::max(kSwatch, fm.height()) + 2;
    int rows = 1;
    const std::vector<QPoint> at = layoutFor(width(), &rows);
    for (size_t i = 0; i < at.size(); ++i) {
        const Entry& e = kEntries[i];
        const int x = at[i].x(), top = at[i].y();
        const int y = top + (rowHeight - kSwatch) / 2;
        const uint32_t c = playback::TimeBarModel::colourFor(e.value);
        p.fillRect(QRect(x, y, kSwatch, kSwatch),
                   QColor(int(c >> 16), int(c >> 8 & 0xFF), int(c & 0xFF)));
        p.setPen(QColor(200, 210, 230));
        p.drawRect(QRect(x, y, kSwatch - 1, kSwatch - 1));
        const QString name = QString::fromLatin1(e.name);
        p.setPen(Qt::white);
        p.drawText(QRect(x + kSwatch + kGap, top, fm.horizontalAdvance(name) + 1, rowHeight),
                   Qt::AlignVCenter, name);
    }
}

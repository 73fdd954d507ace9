#include "playback/TimeBarLegend.h"

#include <QPainter>

#include "playback/TimeBarModel.h"

namespace {

constexpr int kSwatch = 10;
constexpr int kGap = 4;
constexpr int kSpacing = 12;

}  // namespace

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
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize TimeBarLegend::sizeHint() const {
    const QFontMetrics fm(font());
    int width = 0;
    for (const Entry& e : kEntries)
        width += kSwatch + kGap + fm.horizontalAdvance(QString::fromLatin1(e.name)) + kSpacing;
    return QSize(width, std::max(kSwatch, fm.height()) + 2);
}

void TimeBarLegend::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFontMetrics fm(font());
    int x = 0;
    const int y = (height() - kSwatch) / 2;
    for (const Entry& e : kEntries) {
        const uint32_t c = playback::TimeBarModel::colourFor(e.value);
        p.fillRect(QRect(x, y, kSwatch, kSwatch), QColor(int(c >> 16), int(c >> 8 & 0xFF), int(c & 0xFF)));
        p.setPen(QColor(200, 210, 230));
        p.drawRect(QRect(x, y, kSwatch - 1, kSwatch - 1));
        x += kSwatch + kGap;
        const QString name = QString::fromLatin1(e.name);
        p.setPen(Qt::white);
        p.drawText(QRect(x, 0, fm.horizontalAdvance(name) + 1, height()), Qt::AlignVCenter, name);
        x += fm.horizontalAdvance(name) + kSpacing;
    }
}

/*
 * Draws each event icon from its SVG resource in 16 and 32 pixels; the order of the returned array
 * is the icon number.
 */
#include "events/EventIcons.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace events {
namespace {

QIcon render(const char* name) {
    QSvgRenderer svg(QStringLiteral(":/events/%1.svg").arg(QLatin1String(name)));
    QIcon icon;
    for (int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        // A picture that cannot be loaded leaves the pixmap transparent.
        if (svg.isValid()) {
            QPainter painter(&pixmap);
            svg.render(&painter);
        }
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

std::array<QIcon, 5> eventIcons() {
    return {render("alarmin"), render("both"), render("motion"), render("log"), render("none")};
}

}  // namespace events

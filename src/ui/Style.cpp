/*
 * Gives a QApplication its dark look from resources built into the program. The resources are
 * registered first, because the style sheet and the window icon are read from them. A static flag
 * limits registration to one run, so applyStyle() and icon() can be called in either order.
 */
#include "ui/Style.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QStyleFactory>

// Stays outside the namespace because Q_INIT_RESOURCE declares an external function, which inside
// ui would get the wrong scope and fail to link.
static void initVeyraResources() { Q_INIT_RESOURCE(resources); }

namespace ui {

void initResources() {
    static bool done = false;
    if (!done) {
        initVeyraResources();
        done = true;
    }
}

void applyStyle(QApplication& app) {
    initResources();
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p;
    const QColor window(0x1e, 0x24, 0x30), base(0x1a, 0x1f, 0x29), text(0xd8, 0xde, 0xe9);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x2a, 0x34, 0x45));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(0x2f, 0x5d, 0x8a));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0x22, 0x2a, 0x38));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x7d, 0x85, 0x90));
    // The calls above name no colour group and so set all groups, Disabled included; these
    // overrides have to follow them.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x5c, 0x65, 0x75));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x5c, 0x65, 0x75));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x5c, 0x65, 0x75));
    app.setPalette(p);
    QFile sheet(QStringLiteral(":/veyra/veyra.qss"));
    if (sheet.open(QIODevice::ReadOnly)) app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    app.setWindowIcon(icon(QStringLiteral("veyra")));
}

QIcon icon(const QString& name) {
    initResources();
    return QIcon(QStringLiteral(":/veyra/icons/%1.svg").arg(name));
}

}  // namespace ui

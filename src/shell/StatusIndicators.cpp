/*
 * Shows three lock-key labels, polled from the X server every 300 ms. The constructor looks up the
 * display and the query function, and the timer starts only when both are found, so refresh uses
 * them unchecked.
 */
#include "shell/StatusIndicators.h"

#include <dlfcn.h>

#include <QGuiApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

namespace {

QLabel* indicator(QStatusBar* bar, const QString& text) {
    auto* label = new QLabel(text, bar);
    label->setAccessibleName(text);
    label->setEnabled(false);
    bar->addPermanentWidget(label);
    return label;
}

}  // namespace

// The labels are added in the order the members are declared, which gives CAP, NUM, SCRL on the
// bar.
StatusIndicators::StatusIndicators(QStatusBar* bar)
    : QObject(bar),
      caps_(indicator(bar, QStringLiteral("CAP"))),
      num_(indicator(bar, QStringLiteral("NUM"))),
      scroll_(indicator(bar, QStringLiteral("SCRL"))),
      timer_(new QTimer(this)) {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            display_ = x11->display();
            // libX11 is already loaded by the platform plugin.
            if (void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
                readIndicators_ = reinterpret_cast<IndicatorFn>(dlsym(lib, "XkbGetIndicatorState"));
        }
    }
    if (readIndicators_ && display_) {
        connect(timer_, &QTimer::timeout, this, &StatusIndicators::refresh);
        timer_->start(300);
        refresh();
    }
}

void StatusIndicators::refresh() {
    unsigned int state = 0;
    constexpr unsigned int kUseCoreKeyboard = 0x0100;
    // A non-zero status means no valid state, so the labels keep their last look.
    if (readIndicators_(display_, kUseCoreKeyboard, &state) != 0) return;
    // One bit per key: a state of 0x3 enables CAP and NUM and greys SCRL.
    caps_->setEnabled(state & 0x1);
    num_->setEnabled(state & 0x2);
    scroll_->setEnabled(state & 0x4);
}

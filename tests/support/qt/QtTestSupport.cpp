/*
 * Points QSettings at a folder of the test's own and keeps Qt events flowing while a test waits
 * for a condition or a fixed time.
 */
#include "support/qt/QtTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QThread>

namespace veyra_qt_test {

Folders::Folders() {
    // The path is set per format, and QSettings objects that already exist keep their old one, so
    // Folders must come first.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(settings_.path()));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString(settings_.path()));
}

Folders::~Folders() = default;

QString Folders::settingsFile() const {
    return QString::fromStdString(settings_.path()) + QStringLiteral("/Veyra/Veyra.conf");
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // A last look after the deadline, in case the condition has just come true.
        if (clock.elapsed() > timeout.count()) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is pending; the sleep keeps the loop from
        // using a full core.
        QThread::msleep(2);
    }
    return true;
}

void spin(std::chrono::milliseconds time) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < time.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

}  // namespace veyra_qt_test

#include "shell/AppSettings.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

AppSettings::AppSettings() : settings_(QStringLiteral("Veyra"), QStringLiteral("Veyra")) {
    // Create the file owner-only before anything is written into it, so the
    // enciphered passwords are never readable by others, not even briefly.
    const QString file = settings_.fileName();
    if (!QFile::exists(file)) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) ::close(fd);
    }
}

AppSettings::~AppSettings() { sync(); }

bool AppSettings::fullScreen() const {
    return settings_.value(QStringLiteral("ScreenMode/FullScreen"), 0).toInt() != 0;
}

void AppSettings::setFullScreen(bool on) {
    settings_.setValue(QStringLiteral("ScreenMode/FullScreen"), on ? 1 : 0);
    sync();
}

bool AppSettings::multiMonitor() const {
    return settings_.value(QStringLiteral("MultiMon/Use"), 0).toInt() != 0;
}

void AppSettings::setMultiMonitor(bool on) {
    settings_.setValue(QStringLiteral("MultiMon/Use"), on ? 1 : 0);
    sync();
}

bool AppSettings::receiveEventsAtLogin() const {
    return settings_.value(QStringLiteral("Events/ReceiveAtLogin"), 1).toInt() != 0;
}

void AppSettings::setReceiveEventsAtLogin(bool on) {
    settings_.setValue(QStringLiteral("Events/ReceiveAtLogin"), on ? 1 : 0);
    sync();
}

QByteArray AppSettings::layout(const QString& name) const {
    return settings_.value(QStringLiteral("Settings/") + name).toByteArray();
}

void AppSettings::setLayout(const QString& name, const QByteArray& state) {
    settings_.setValue(QStringLiteral("Settings/") + name, state);
    sync();
}

QByteArray AppSettings::commandBars() const {
    return settings_.value(QStringLiteral("CommandBars/State")).toByteArray();
}

void AppSettings::setCommandBars(const QByteArray& state) {
    settings_.setValue(QStringLiteral("CommandBars/State"), state);
    sync();
}

std::string AppSettings::text(const std::string& key) const {
    return settings_.value(QStringLiteral("Login/") + QString::fromStdString(key))
        .toString()
        .toStdString();
}

void AppSettings::setText(const std::string& key, const std::string& value) {
    settings_.setValue(QStringLiteral("Login/") + QString::fromStdString(key),
                       QString::fromStdString(value));
    sync();
}

int AppSettings::number(const std::string& key) const {
    return settings_.value(QStringLiteral("Login/") + QString::fromStdString(key), 0).toInt();
}

void AppSettings::setNumber(const std::string& key, int value) {
    settings_.setValue(QStringLiteral("Login/") + QString::fromStdString(key), value);
    sync();
}

bool AppSettings::sync() {
    settings_.sync();
    const QString file = settings_.fileName();
    if (QFile::exists(file))
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return settings_.status() == QSettings::NoError;
}

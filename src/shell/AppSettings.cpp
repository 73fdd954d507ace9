#include "shell/AppSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <cstdio>

#include "foundation/SafeFile.h"
#include "shell/SettingsFile.h"

QString AppSettings::defaultPath() {
    // A name of its own whose file does not exist: QSettings works out the
    // folder (and reads nothing of ours).
    const QSettings probe(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veyra"),
                          QStringLiteral(".veyra-path"));
    return QFileInfo(probe.fileName()).absolutePath() + QStringLiteral("/Veyra.conf");
}

AppSettings::AppSettings() : path_(defaultPath()) {
    Zu::SafeFile::removeStaleTemporaries(QFile::encodeName(path_).toStdString());
    SettingsFile::Loaded loaded = SettingsFile::load(path_);
    values_ = std::move(loaded.values);
    writable_ = loaded.writable;
    problem_ = loaded.problem;
    // A damaged file was kept aside: the values read go into a whole new one.
    dirty_ = loaded.state == SettingsFile::State::kDamaged && writable_;
}

AppSettings::~AppSettings() { sync(); }

QVariant AppSettings::value(const QString& key, const QVariant& def) const {
    return values_.value(key, def);
}

void AppSettings::setValue(const QString& key, const QVariant& value) {
    const auto it = values_.constFind(key);
    // The file gives texts back ("1" for 1): compare as they are written.
    if (it != values_.constEnd() && it.value().toString() == value.toString() &&
        it.value().toByteArray() == value.toByteArray())
        return;
    values_.insert(key, value);
    dirty_ = true;
    sync();
}

bool AppSettings::fullScreen() const {
    return value(QStringLiteral("ScreenMode/FullScreen"), 0).toInt() != 0;
}

void AppSettings::setFullScreen(bool on) {
    setValue(QStringLiteral("ScreenMode/FullScreen"), on ? 1 : 0);
}

bool AppSettings::multiMonitor() const {
    return value(QStringLiteral("MultiMon/Use"), 0).toInt() != 0;
}

void AppSettings::setMultiMonitor(bool on) {
    setValue(QStringLiteral("MultiMon/Use"), on ? 1 : 0);
}

bool AppSettings::receiveEventsAtLogin() const {
    return value(QStringLiteral("Events/ReceiveAtLogin"), 1).toInt() != 0;
}

void AppSettings::setReceiveEventsAtLogin(bool on) {
    setValue(QStringLiteral("Events/ReceiveAtLogin"), on ? 1 : 0);
}

QByteArray AppSettings::layout(const QString& name) const {
    return value(QStringLiteral("Settings/") + name).toByteArray();
}

void AppSettings::setLayout(const QString& name, const QByteArray& state) {
    setValue(QStringLiteral("Settings/") + name, state);
}

QByteArray AppSettings::commandBars() const {
    return value(QStringLiteral("CommandBars/State")).toByteArray();
}

void AppSettings::setCommandBars(const QByteArray& state) {
    setValue(QStringLiteral("CommandBars/State"), state);
}

namespace {
const QString kShortcuts = QStringLiteral("CommandBars/Shortcuts/");
}

std::map<std::string, std::string> AppSettings::shortcuts() const {
    std::map<std::string, std::string> keys;
    for (auto it = values_.constBegin(); it != values_.constEnd(); ++it)
        if (it.key().startsWith(kShortcuts))
            keys[it.key().mid(kShortcuts.size()).toStdString()] = it.value().toString().toStdString();
    return keys;
}

bool AppSettings::setShortcuts(const std::map<std::string, std::string>& keys) {
    for (const QString& key : values_.keys())
        if (key.startsWith(kShortcuts)) values_.remove(key);
    for (const auto& [command, key] : keys)
        values_.insert(kShortcuts + QString::fromStdString(command), QString::fromStdString(key));
    dirty_ = true;
    return sync();
}

std::string AppSettings::text(const std::string& key) const {
    return value(QStringLiteral("Login/") + QString::fromStdString(key)).toString().toStdString();
}

void AppSettings::setText(const std::string& key, const std::string& value) {
    setValue(QStringLiteral("Login/") + QString::fromStdString(key), QString::fromStdString(value));
}

int AppSettings::number(const std::string& key) const {
    return value(QStringLiteral("Login/") + QString::fromStdString(key), 0).toInt();
}

void AppSettings::setNumber(const std::string& key, int value) {
    setValue(QStringLiteral("Login/") + QString::fromStdString(key), value);
}

bool AppSettings::sync() {
    if (!dirty_) return lastError_.isEmpty();
    if (!writable_) {
        lastError_ = QStringLiteral("'%1' is kept as it is: settings are not saved").arg(path_);
        return false;
    }
    QString error;
    if (!SettingsFile::save(path_, values_, &error)) {
        lastError_ = error;
        std::printf("AppSettings::sync %s\n", error.toLocal8Bit().constData());
        return false;
    }
    dirty_ = false;
    lastError_.clear();
    return true;
}

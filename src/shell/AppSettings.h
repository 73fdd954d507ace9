#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>

#include "model/AdminLogin.h"

// The per-user values of the program (QSettings, organisation and application
// "Veyra"): "ScreenMode/FullScreen", "MultiMon/Use", the "Login" values, and
// the window layouts "Settings/DefaultLayout", "Settings/NormalLayout",
// "Settings/FullScreenLayout" and "CommandBars". The file holds the
// enciphered administrator password: it is kept readable by its owner only.
class AppSettings : public model::LoginValues {
  public:
    AppSettings();
    ~AppSettings() override;

    bool fullScreen() const;
    void setFullScreen(bool on);
    bool multiMonitor() const;
    void setMultiMonitor(bool on);
    // "Events/ReceiveAtLogin" (on unless set off): the event list starts
    // receiving when the first recorder has logged in, as Start does.
    bool receiveEventsAtLogin() const;
    void setReceiveEventsAtLogin(bool on);

    QByteArray layout(const QString& name) const;  // "DefaultLayout", "NormalLayout", ...
    void setLayout(const QString& name, const QByteArray& state);
    QByteArray commandBars() const;
    void setCommandBars(const QByteArray& state);

    // LoginValues: keys of the "Login" section.
    std::string text(const std::string& key) const override;
    void setText(const std::string& key, const std::string& value) override;
    int number(const std::string& key) const override;
    void setNumber(const std::string& key, int value) override;

    // Writes what changed to the file and keeps it at mode 0600. False when
    // the file cannot be written.
    bool sync();
    QString fileName() const { return settings_.fileName(); }

  private:
    mutable QSettings settings_;
};

#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <map>
#include <string>

#include "model/AdminLogin.h"

// The per-user values of the program (organisation and application "Veyra",
// where QSettings keeps them: Veyra/Veyra.conf in the user's configuration
// folder): "ScreenMode/FullScreen", "MultiMon/Use", the "Login" values, and
// the window layouts "Settings/DefaultLayout", "Settings/NormalLayout",
// "Settings/FullScreenLayout" and "CommandBars" (with the keyboard shortcuts
// under "CommandBars/Shortcuts"). The file holds the
// enciphered administrator password: it is written owner-only (0600).
//
// The file is read and written through SettingsFile: a file that cannot be
// read, is too large or is a symbolic link is kept as it is and not written
// in this session; a damaged one is kept aside. problem() says so for the
// user. Temporary files that a cut-short save left beside it are removed.
// Values are written when they change, not at every exit. The user-interface
// thread.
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
    // The keyboard shortcuts the user chose ("CommandBars/Shortcuts/<command>":
    // the key sequence in portable text, empty for none); the commands not
    // named keep their own. setShortcuts replaces them all; false when the
    // file cannot be written.
    std::map<std::string, std::string> shortcuts() const;
    bool setShortcuts(const std::map<std::string, std::string>& keys);

    // LoginValues: keys of the "Login" section.
    std::string text(const std::string& key) const override;
    void setText(const std::string& key, const std::string& value) override;
    int number(const std::string& key) const override;
    void setNumber(const std::string& key, int value) override;

    // Writes the values if any changed. False when the file is not to be
    // written this session or the write failed (lastError() says why).
    bool sync();
    QString fileName() const { return path_; }
    // What the user is to be told about the file at start; empty when fine.
    QString problem() const { return problem_; }
    bool isWritable() const { return writable_; }
    QString lastError() const { return lastError_; }

    // Where QSettings keeps the values of organisation and application
    // "Veyra" for this user (honouring QSettings::setPath), without reading
    // that file.
    static QString defaultPath();

  private:
    QVariant value(const QString& key, const QVariant& def = {}) const;
    void setValue(const QString& key, const QVariant& value);

    QString path_;
    QVariantMap values_;
    bool writable_ = true;
    bool dirty_ = false;
    QString problem_;
    QString lastError_;
};

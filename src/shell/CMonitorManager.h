#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

// The display monitors of the workstation: monitor 0 is the primary screen
// (the main window's), then the other screens in the order the window
// system lists them. The list follows screens that come, go or change
// their geometry, and says so with `monitorsChanged`.
//
// User-interface thread.
class CMonitorManager : public QObject {
    Q_OBJECT

  public:
    struct Monitor {
        QString name;
        QRect geometry;
        bool operator==(const Monitor&) const = default;
    };
    using Source = std::function<std::vector<Monitor>()>;

    // Over the application's screens, following their changes.
    explicit CMonitorManager(QObject* parent = nullptr);
    // Over another list (tests); `refresh` reads it again.
    CMonitorManager(Source source, QObject* parent);

    int count() const { return static_cast<int>(monitors_.size()); }
    // The full rectangle of monitor n; false when there is no such monitor.
    bool rect(int n, QRect* out) const;
    const Monitor* monitor(int n) const;
    // The number of the monitor with that name, or -1.
    int indexOf(const QString& name) const;
    const std::vector<Monitor>& monitors() const { return monitors_; }

    // Reads the list again; emits monitorsChanged when it differs.
    void refresh();
    // Reads monitors from another list from now on (tests drive screens
    // that come and go through it), and refreshes.
    void setSource(Source source);

    // The application's screens, the primary first.
    static std::vector<Monitor> applicationScreens();

  signals:
    void monitorsChanged();

  private:
    void followApplicationScreens();
    void watchScreen(class QScreen* screen);

    Source source_;
    std::vector<Monitor> monitors_;
};

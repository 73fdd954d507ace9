#pragma once

#include <QByteArray>
#include <QObject>
#include <QRect>
#include <functional>

class AppSettings;
class DockLayouts;
class QAction;
class QMainWindow;

// Full screen: the video alone. Entering it remembers the window's rectangle
// and the docks and bars as they are, hides the menu bar (and with it the
// toolbar in its row) and the status bar, and shows the full-screen layout:
// the one the user left in full screen last time, or none of the docks and
// toolbars the first time. Leaving it keeps what showed in full screen as the
// full-screen layout ("FullScreenLayout": the two layouts change places),
// and gives the window back its rectangle, its bars and its docks. F11 and
// Escape leave it.
//
// User-interface thread.
class FullScreenMode : public QObject {
    Q_OBJECT

  public:
    FullScreenMode(QMainWindow& window, AppSettings& settings, DockLayouts& docks);

    bool isOn() const { return on_; }
    void toggle();

    // The action that enters and leaves it (checked while on): F11, and
    // Escape while on. It works while the menu bar is hidden.
    QAction* action() const { return action_; }
    // Whether the status bar shows outside full screen (View > Status Bar).
    std::function<bool()> statusBarWanted;
    // The views hide their own toolbars in full screen.
    std::function<void(bool fullScreen)> viewsFollow;

  private:
    void enter();
    void leave();

    QMainWindow& window_;
    AppSettings& settings_;
    DockLayouts& docks_;
    QAction* action_ = nullptr;
    QAction* escape_ = nullptr;
    bool on_ = false;
    QRect normalRect_;      // the window's rectangle before full screen
    bool wasMaximized_ = false;
};

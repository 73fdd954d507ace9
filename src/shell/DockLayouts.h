#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QSize>
#include <map>

class AppSettings;
class QDockWidget;
class QMainWindow;

// Where the main window's docks are: the built-in arrangement (kept as
// "DefaultLayout"), the one the user left at exit ("NormalLayout"), and
// applying a stored one so that every dock keeps its size exactly.
//
// A stored layout holds the docks' sizes; applied to a window that is not yet
// at its final size, the docks are squeezed into it and keep the squeezed
// sizes when the window then grows (the grown space goes to the video). So a
// layout is applied once the window is shown, and again at each resize for a
// short while after (a window manager maximises the window late).
//
// User-interface thread.
class DockLayouts : public QObject {
    Q_OBJECT

  public:
    // How long a resize after applying a layout applies it again.
    static constexpr int kSettleMs = 1500;

    DockLayouts(QMainWindow& window, AppSettings& settings, const std::map<int, QDockWidget*>& docks);

    // The built-in arrangement, sized for a window of `size`: Server over
    // Properties on the left; Clock, Event and the tabs of PTZ, Search,
    // Alarm and Map on the right, PTZ in front. The docks are shown.
    void arrange(QSize size);
    // The widths of the left and right columns and the height of the tabbed
    // docks for a window of `size`.
    struct Sizes {
        int left = 0;
        int right = 0;
        int clock = 0;
        int tabs = 0;
    };
    static Sizes sizesFor(QSize size);

    // Applies `state` now and at each resize during the next kSettleMs.
    // False when the window refuses it.
    bool apply(const QByteArray& state);

    // Once the window has been shown: the built-in arrangement is kept as
    // "DefaultLayout", and "NormalLayout" applied when it holds the same docks.
    void restoreAtStart();
    // "Restore Default Position".
    void restoreDefault();
    // At exit: the docks as they are now, as "NormalLayout".
    void saveAtExit();

    // The docks a stored layout was saved with, kept beside it.
    static QByteArray dockList();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QMainWindow& window_;
    AppSettings& settings_;
    std::map<int, QDockWidget*> docks_;
    bool restored_ = false;
    QByteArray settling_;  // applied again at resizes while settle_ runs
    QElapsedTimer settle_;
};

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "emap/CMapBaseItem.h"
#include "emap/MapServers.h"

class CMainFrame;
class CMapFrame;
class CMapGroup;
class CMapInfo;
class CMapListPane;
class QAction;
class QMdiSubWindow;
class QWidget;

// The e-maps of the main window: the View menu's "Map" command, the map
// frames (up to 90, in the view table's map slots), the "Map" dock with the
// map list, and what connects them to the connections (states, alarms,
// configuration, renamed and deleted servers) and to each other (a saved
// group reloads in the other frames that show it).
//
// User-interface thread.
class MapWindows : public QObject {
    Q_OBJECT

  public:
    explicit MapWindows(CMainFrame& main);
    ~MapWindows() override;

    // The part of a main window (null before installEmap).
    static MapWindows* of(const CMainFrame& main);

    CMainFrame& main() const { return main_; }
    const MapServers& servers() const { return *servers_; }

    // "Map": a new, empty map frame ("Empty-Map"), placed where
    // `chooseMonitor` says, and the "Map" pane shown. Null when the choice was
    // cancelled or all 90 slots are taken ("Any more can not create the map
    // frame.").
    CMapFrame* newMapFrame();
    std::vector<CMapFrame*> frames() const;
    CMapFrame* activeFrame() const;
    void activate(CMapFrame* frame);
    // Closes its video windows, frees its slot and deletes it.
    void closeFrame(CMapFrame* frame);
    void closeAll();
    QAction* mapAction() const { return mapAction_; }

    // The map list: shows the active frame's group.
    CMapListPane* listPane() const;
    void showMapPane();
    // The frame's group changed (maps added, removed, renamed, reordered).
    void groupChanged(CMapFrame* frame);
    // A frame saved its group: the others that show the same file reload it.
    void groupSaved(CMapFrame* saver);
    // Whether a camera is shown by any map frame's video window or by a pane
    // of a live view (search views do not count).
    bool cameraShownElsewhere(int entryId, int channel) const;

    // ---- hooks others fill
    // Where a new map frame goes (the monitors part): -1 cancels, 0 is the
    // main window, k >= 1 the monitor frame listed at k. Empty: the main
    // window.
    std::function<int(QWidget* parent)> chooseMonitor;
    // Puts a map frame into monitor frame k as a tab; false when it cannot
    // (the frame then goes into the main window). Titles follow through
    // CMapFrame::titleChanged.
    std::function<bool(int monitor, CMapFrame* frame)> hostInMonitor;
    // Takes a frame out of monitor frame k (before it is deleted).
    std::function<void(int monitor, CMapFrame* frame)> removeFromMonitor;
    // The Properties pane: a map, or an item of a logged-in server.
    std::function<void(const CMapInfo& map)> showMapProperties;
    std::function<void(int entryId, MapItemType type, int number)> showItemProperties;
    // File and map dialogs (tests replace them). `chooseFile`: an empty
    // result cancels; `mapDialog`: false cancels.
    std::function<QString(QWidget* parent, const QString& title, bool save,
                          const QString& suggested)>
        chooseFile;
    std::function<bool(QWidget* parent, CMapFrame& frame, bool modify, QString* name,
                       QString* path)>
        mapDialog;

  private:
    void placeInMainWindow(CMapFrame* frame);
    void forEachFrame(const std::function<void(CMapFrame&)>& fn) const;

    CMainFrame& main_;
    std::unique_ptr<MapServers> servers_;
    QAction* mapAction_ = nullptr;
    std::vector<QPointer<CMapFrame>> frames_;  // in the order they were made
    QPointer<CMapFrame> active_;
};

// Installs the e-maps into the main window (one call from its constructor).
void installEmap(CMainFrame& main);

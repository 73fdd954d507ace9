#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "emap/CMapBaseItem.h"
#include "emap/MapServers.h"

class CMapFrame;
class CMapGroup;
class CMapInfo;
class CMapListPane;
class QAction;
class MapContext;
class QMdiSubWindow;
class QWidget;

// The e-maps of the main window: the "Map" command, the map frames (up to
// 90, in the view table's map slots), the map list of the "Map" dock, and
// what keeps them in step with each other (a saved group reloads in the other
// frames that show it). The main window installs it, puts its command into
// the menus and connects the connections' signals (states, alarms,
// configuration, renamed and deleted servers) to its slots; it reaches the
// rest of the program only through `MapContext`.
//
// User-interface thread.
class MapWindows : public QObject {
    Q_OBJECT

  public:
    // `servers` names the server entries for the group files; `parent` is
    // the main window (see `of`).
    MapWindows(MapContext& context, std::unique_ptr<MapServers> servers, QObject* parent);
    ~MapWindows() override;

    // The e-maps installed in a main window, or null.
    static MapWindows* of(const QObject& mainWindow);

    MapContext& context() const { return context_; }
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

    // The map list: shows the active frame's group. `makeListPane` is the
    // "Map" dock's content, made on its first show.
    CMapListPane* listPane() const;
    CMapListPane* makeListPane();
    void showMapPane();
    // The frame's group changed (maps added, removed, renamed, reordered).
    void groupChanged(CMapFrame* frame);
    // A frame saved its group: the others that show the same file reload it.
    void groupSaved(CMapFrame* saver);
    // Whether a camera is shown by any map frame's video window or by a pane
    // of a live view (search views do not count).
    bool cameraShownElsewhere(int entryId, int channel) const;

    // ---- what the main window connects to
    // The item looks of every frame follow their servers (state, alarms,
    // configuration, names).
    void refreshItemViews();
    // A deleted server's items leave every map.
    void removeEntry(int entryId);
    // The sound switch changed.
    void updateSound();
    // The options changed: the camera-name colour reaches every frame and
    // its video windows.
    void applyOptions();
    // A window of the main window's area became active.
    void subWindowActivated(QMdiSubWindow* sub);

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

    MapContext& context_;
    std::unique_ptr<MapServers> servers_;
    QAction* mapAction_ = nullptr;
    std::vector<QPointer<CMapFrame>> frames_;  // in the order they were made
    QPointer<CMapFrame> active_;
};


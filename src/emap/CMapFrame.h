#pragma once

#include <QImage>
#include <QWidget>
#include <mutex>
#include <vector>

#include "display/MapFrameSlot.h"
#include "emap/CMapGroup.h"

class MapContext;
class CMapPane;
class CMapView;
class MapWindows;
class QMenu;
class QToolBar;

// A map frame: one map of its own map group, the picture with an icon and a
// name for every camera, alarm input and alarm output placed on it, the
// direction toolbar, the map and item menus, and the small live video
// windows of cameras (opened by a double-click on the camera).
//
// Threads: everything runs on the user-interface thread except the
// MapFrameSlot's routeLiveFrame, which the live connections' threads call
// (under the view table's map slots lock): the list of video windows is
// guarded by the frame's own lock for that. Lock order: map slots lock, this
// frame's lock, decode lock, a pane's lock.
class CMapFrame : public QWidget, public MapFrameSlot {
    Q_OBJECT

  public:
    // What the frame knows of an item for drawing it: its server's name, its
    // own name (only while the server is logged in) and whether it is on line
    // (cameras) or active (alarms).
    struct ItemView {
        CMapBaseItem* item = nullptr;
        QString server;
        QString name;
        bool loggedIn = false;
        bool active = false;
    };

    CMapFrame(MapWindows& windows, QWidget* parent = nullptr);
    ~CMapFrame() override;

    int slot() const { return slot_; }
    void setSlot(int slot) { slot_ = slot; }
    // 0 for a window of the main window, k for a tab of monitor frame k.
    int monitor() const { return monitor_; }
    void setMonitor(int monitor) { monitor_ = monitor; }

    CMapGroup& group() { return group_; }
    const CMapGroup& group() const { return group_; }
    CMapInfo* currentMap() const { return current_; }
    // Makes the map (of this group, or null) the current one and refreshes.
    void setCurrentMap(CMapInfo* map);
    QString title() const { return title_; }
    const QImage& picture() const { return picture_; }
    CMapView& view() const { return *view_; }

    // ---- commands (the map menu; the map list pane runs them too)
    // Asks for a file (the group file filter) and loads it.
    void loadCommand();
    // Reads the group file; false (and the group as it was) with "This file
    // is not the map file." when it holds no map.
    bool loadGroup(const QString& path);
    void saveCommand();
    // Writes the group; every other frame that shows the same file reloads
    // it. False (old file kept, user told) when it cannot be written.
    bool saveGroup(const QString& path);
    void newMapCommand();
    // Appends a map and makes it current (no dialog).
    CMapInfo* newMap(const QString& name, const QString& picturePath);
    void modifyMapCommand(CMapInfo* map = nullptr);
    bool modifyMap(CMapInfo* map, const QString& name, const QString& picturePath);
    // Removes the map (the current one when null), asking "Do you want to
    // delete map?" first when `ask`.
    bool deleteMap(CMapInfo* map, bool ask);
    void closeCommand();

    // Reload after another frame saved the same file: the map at the same
    // position becomes current.
    void reloadAfterSave();

    // ---- items
    const std::vector<ItemView>& itemViews() const { return itemViews_; }
    const ItemView* itemView(const CMapBaseItem* item) const;
    // Adds (or moves) the server's item at a picture point; null when there
    // is no current map or no such entry.
    CMapBaseItem* addServerItem(int entryId, MapItemType type, int number,
                                const QPoint& picturePoint);
    void moveItem(CMapBaseItem* item, const QPoint& picturePoint);
    void removeItem(CMapBaseItem* item);
    void setDirection(CMapBaseItem* item, int direction);
    // A double-click: a camera's video window opens or closes, an alarm
    // output switches.
    void activateItem(CMapBaseItem* item);
    void showItemProperties(const CMapBaseItem* item);
    void showMapProperties();

    // The options' camera-name colour (0x00BBGGRR): pressed items' texts.
    uint32_t highlightColor() const;

    void showMapMenu(const QPoint& globalPos);
    void showItemMenu(CMapBaseItem* item, const QPoint& globalPos);
    // Makes this the active map frame (the map list shows its group).
    void activate();

    // ---- video windows
    CMapPane* videoWindow(int entryId, int channel) const;
    std::vector<CMapPane*> videoWindows() const;
    // Opens the camera's window when its server is logged in; null otherwise.
    CMapPane* openVideo(int entryId, int channel);
    // Closes it; the live stream of its camera is stopped when nothing else
    // (another map frame, a live pane) still shows the camera.
    void closeVideo(CMapPane* window, bool releaseStream = true);
    void closeAllVideo(bool releaseStream = true);
    bool hasSoundingWindow() const { return sounding_ != nullptr; }
    // The video window the PTZ pad drives: the selected one, else the only
    // one; null when there is none (or several and none selected).
    CMapPane* targetVideo() const;
    // The options' camera-name colour reaches the video windows' panes and
    // the pressed items' texts; everything repaints.
    void applyCameraNameColor();
    // The main window's sound switch changed.
    void updateSound();

    // Recomputes what each item shows (connection, configuration, alarm or
    // name changes) and repaints; video window captions follow.
    void refreshItemViews();

    // MapFrameSlot
    void routeLiveFrame(int entryId, uint16_t codec, const CDataHdr& header, uint8_t* payload,
                        size_t size) override;
    bool showsCamera(int entryId, int channel) const override;
    void releaseEntry(int entryId) override;
    void refreshItems() override { refreshItemViews(); }

    // The entry was deleted: its items leave every map of the group.
    void removeEntry(int entryId);

  signals:
    void titleChanged(const QString& title);

  private:
    void refresh();
    void updateTitle();
    void updateVideoState(CMapPane* window);
    void soundRequested(CMapPane* window, bool on);
    void selectVideo(CMapPane* window);
    void groupChanged();
    void buildDirectionBar();
    void updateDirectionBar();
    bool askPath(bool save, QString* path);
    bool runMapDialog(bool modify, CMapInfo* map, QString* name, QString* path);
    QString chooseImage(const QString& current);

    MapWindows& windows_;
    MapContext& main_;
    int slot_ = -1;
    int monitor_ = 0;
    CMapGroup group_;
    CMapInfo* current_ = nullptr;
    QImage picture_;
    QString title_;
    CMapView* view_ = nullptr;
    QToolBar* directions_ = nullptr;
    std::vector<ItemView> itemViews_;

    mutable std::mutex lock_;              // the map frame lock
    std::vector<CMapPane*> videoWindows_;  // guarded by lock_ (changed on the UI thread)
    CMapPane* sounding_ = nullptr;         // user-interface thread
    CMapPane* selectedVideo_ = nullptr;    // user-interface thread
};

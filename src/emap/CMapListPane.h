#pragma once

#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <map>
#include <string>

class CMapFrame;
class CMapGroup;
class MapWindows;
class QListWidget;
class QListWidgetItem;

// The "Map" dock: the maps of the active map frame's group as a row of 80 x
// 80 pictures with their names. Activating one (double-click, Enter) shows
// it in that frame; dragging one (or Alt+Left / Alt+Right) reorders the
// group; the context menu runs the group and map commands.
class CMapListPane : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kPicture = 80;

    explicit CMapListPane(MapWindows& windows, QWidget* parent = nullptr);

    // The group shown and the frame it belongs to (null: none).
    void showGroup(CMapFrame* owner);
    CMapFrame* owner() const { return owner_; }
    CMapGroup* group() const;
    void refreshMapList();

    QListWidget* list() const { return list_; }
    int selectedIndex() const;
    // Where a drop at `x` (list viewport pixels) puts the dragged map.
    int dropIndexAt(int x) const;
    // Moves a map before the one at `dropIndex`; true when the order changed.
    bool moveMap(int from, int dropIndex);
    // Shows the map at `index` in the group's frame.
    void openMap(int index);
    // Pictures made from files so far (the cache saves the rest).
    int picturesMade() const { return picturesMade_; }

    // The drag of list items (the list's mouse, forwarded).
    void dragPressed(int index, const QPoint& pos);
    void dragMoved(const QPoint& pos);
    void dragReleased(const QPoint& pos);

  private:
    QPixmap pictureFor(const std::string& path);
    void showContextMenu(const QPoint& pos);

    MapWindows& windows_;
    QPointer<CMapFrame> owner_;
    QListWidget* list_ = nullptr;
    std::map<std::string, QPixmap> cache_;  // picture path -> 80 x 80 picture
    int picturesMade_ = 0;

    int pressedIndex_ = -1;
    QPoint pressPos_;
    bool dragging_ = false;
    QElapsedTimer lastAutoScroll_;
};

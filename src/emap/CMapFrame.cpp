/*
 * Loads, edits, shows and saves one map group, and carries out the user's actions on the items of
 * its current map. Commands change group_ or current_ and then run refresh(), which reloads the
 * picture and has refreshItemViews() rebuild itemViews_, the list the item commands check their
 * argument against. current_ and the entries of itemViews_ are plain pointers into group_, so code
 * that frees maps or items first resets the view's interaction and empties that list. Changes to
 * the group are then reported through windows_, and messages to the user go through Prompt.
 */
#include "emap/CMapFrame.h"

#include <QActionGroup>
#include <QFileDialog>
#include <QImageReader>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <map>

#include "config/Config.h"
#include "display/CPane.h"
#include "display/ViewTable.h"
#include "emap/CMapAttributeDlg.h"
#include "emap/CMapPane.h"
#include "emap/CMapView.h"
#include "emap/MapGeometry.h"
#include "emap/MapItemLook.h"
#include "emap/MapText.h"
#include "emap/MapWindows.h"
#include "emap/MapContext.h"
#include "model/PaneOptions.h"
#include "model/ServerEntry.h"
#include "ui/Prompt.h"
#include "ui/Style.h"

namespace {

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// Handed to CMapGroup::load as its means of learning a picture's size. QImageReader::size() asks
// the image format for the size instead of decoding the whole picture, which keeps loading a group
// with large pictures cheap. A missing file, or a format that cannot tell its size, gives an
// invalid size and so nullopt.
std::optional<std::pair<int, int>> pictureSize(const std::string& path) {
    QImageReader reader(QString::fromStdString(path));
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return std::nullopt;
    return std::make_pair(size.width(), size.height());
}

// The configured name wins. An item that the configuration lacks or leaves unnamed gets a label
// counted from 1, so camera number 0 becomes "CH1" and alarm input number 3 becomes "AlarmIn 4".
QString itemName(const DVR::Config& config, MapItemType type, int number) {
    QString name;
    switch (type) {
        case MapItemType::kCamera:
            if (const DVR::Camera* c = config.camera(number)) name = fromStd(c->name);
            return name.isEmpty() ? QStringLiteral("CH%1").arg(number + 1) : name;
        case MapItemType::kAlarmIn:
            if (const DVR::AlarmIn* a = config.alarmIn(number)) name = fromStd(a->name);
            return name.isEmpty() ? QStringLiteral("AlarmIn %1").arg(number + 1) : name;
        case MapItemType::kAlarmOut:
            if (const DVR::AlarmOut* a = config.alarmOut(number)) name = fromStd(a->name);
            return name.isEmpty() ? QStringLiteral("AlarmOut %1").arg(number + 1) : name;
    }
    // Reached only by a type value outside the three enumerators; the name is then empty.
    return name;
}

}  // namespace

// The view and the direction bar must both exist before updateDirectionBar() runs, because it
// reads the view's selection and walks the bar's actions. The later connection keeps the bar in
// step with the selection.
CMapFrame::CMapFrame(MapWindows& windows, QWidget* parent)
    : QWidget(parent), windows_(windows), main_(windows.context()) {
    setObjectName(QStringLiteral("mapFrame"));
    setWindowIcon(ui::icon(QStringLiteral("map-frame")));
    view_ = new CMapView(*this, this);
    buildDirectionBar();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(directions_);
    layout->addWidget(view_, 1);
    connect(view_, &CMapView::selectionChanged, this, &CMapFrame::updateDirectionBar);
    // A new frame is "Empty-Map" until it shows a group.
    title_ = QStringLiteral("Empty-Map");
    // Set directly instead of through updateTitle(), which would derive the text from the group
    // and emit titleChanged before anybody can be connected.
    setWindowTitle(title_);
    setAccessibleName(title_);
    updateDirectionBar();
}

// The panes are children of the view's viewport, and QWidget's destructor deletes them only after
// this class's members, lock_ included, are gone. They must therefore be shut down and taken off
// the list here. Passing false means that no stop request is sent for their streams.
CMapFrame::~CMapFrame() {
    closeAllVideo(false);
}

uint32_t CMapFrame::highlightColor() const {
    return main_.paneOptions().cameraNameColor;
}

// Builds one checkable action for each entry of MapItemLook::kDirections. The action's data holds
// the direction value, which updateDirectionBar() reads back to decide which one to check.
void CMapFrame::buildDirectionBar() {
    directions_ = new QToolBar(QStringLiteral("Direction"), this);
    directions_->setAccessibleName(QStringLiteral("Direction"));
    directions_->setIconSize(QSize(16, 16));
    auto* group = new QActionGroup(directions_);
    group->setExclusive(true);
    for (const auto& d : MapItemLook::kDirections) {
        const int value = d.value;
        QAction* a = directions_->addAction(ui::icon(QStringLiteral("map-dir-%1").arg(value)),
                                            QString::fromLatin1(d.text));
        a->setCheckable(true);
        a->setData(value);
        a->setToolTip(QStringLiteral("Point the camera %1").arg(QString::fromLatin1(d.text)));
        group->addAction(a);
        // The selected item is looked up at the click, so the actions need no rebuilding when the
        // selection changes. The signal is triggered and not toggled because setChecked() does not
        // emit triggered; updateDirectionBar() can thus set the check marks without turning the
        // camera again.
        connect(a, &QAction::triggered, this, [this, value] {
            if (CMapBaseItem* item = view_->selectedItem()) setDirection(item, value);
        });
    }
}

// Must be called after a change of selection or of the selected camera's direction. With no
// selection, or with an alarm selected, all actions end up disabled and unchecked.
void CMapFrame::updateDirectionBar() {
    CMapBaseItem* item = view_->selectedItem();
    const bool camera = item && item->type() == MapItemType::kCamera;
    // The cast is valid only because the type was tested first; -100 merely fills the value when
    // there is no camera, and the check below then ignores it.
    const int direction = camera ? static_cast<CMapCameraItem*>(item)->direction : -100;
    for (QAction* a : directions_->actions()) {
        a->setEnabled(camera);
        a->setChecked(camera && MapItemLook::directionChecked(a->data().toInt(), direction));
    }
}

// ---------------------------------------------------------------- current map

void CMapFrame::setCurrentMap(CMapInfo* map) {
    // A map that is not in this group counts as none, so current_ cannot be made to point into
    // another frame's group.
    current_ = group_.indexOf(map) >= 0 ? map : nullptr;
    refresh();
}

// Brings everything shown in line with current_, which the caller has already set. Video windows
// are closed because they belong to the map shown before, so a call made for the same map closes
// them as well.
void CMapFrame::refresh() {
    view_->resetInteraction();
    closeAllVideo();
    selectedVideo_ = nullptr;
    // Emptied first, so a map without a picture, or one whose picture cannot be read, does not
    // keep showing the previous map's picture.
    picture_ = QImage();
    if (current_ && !current_->picturePath.empty()) {
        QImageReader reader(fromStd(current_->picturePath));
        // Applies the orientation stored in the file, such as a photo's EXIF rotation, so the
        // picture comes out upright.
        reader.setAutoTransform(true);
        picture_ = reader.read();
        if (picture_.isNull()) {
            std::printf("CMapFrame::refresh cannot read '%s': %s\n", current_->picturePath.c_str(),
                        reader.errorString().toUtf8().constData());
            // The user is told, but the refresh goes on with a null picture: the map stays current
            // and its items are still listed.
            Prompt::current().warn(
                this, QStringLiteral("Failed to load %1\n").arg(fromStd(current_->picturePath)));
        } else if (picture_.format() != QImage::Format_RGB32 &&
                   picture_.format() != QImage::Format_ARGB32_Premultiplied) {
            // Qt's raster painter draws the two accepted formats fastest. Converting once here
            // avoids a conversion at each repaint, and the premultiplied format keeps
            // transparency.
            picture_ = picture_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
    }
    refreshItemViews();
    view_->setPicture(picture_);
    updateTitle();
    updateDirectionBar();
}

// The one place where the derived title reaches title_, the window, the accessible name and the
// titleChanged listeners together. Call it after anything that changes the group's file or the
// current map.
void CMapFrame::updateTitle() {
    title_ = fromStd(MapText::frameTitle(group_, current_));
    setWindowTitle(title_);
    setAccessibleName(title_);
    emit titleChanged(title_);
}

// ---------------------------------------------------------------- item views

void CMapFrame::refreshItemViews() {
    // Rebuilds the whole list, so an ItemView pointer obtained before this call is no longer valid
    // after it. Without a current map the list stays empty.
    itemViews_.clear();
    if (current_) {
        // The configuration is fetched once per server and rebuild: twenty cameras of one recorder
        // share a single copy, and all of them are described from the same state.
        std::map<int, DVR::Config> configs;
        for (MapItemType type :
             {MapItemType::kCamera, MapItemType::kAlarmIn, MapItemType::kAlarmOut}) {
            for (const auto& item : current_->items(type)) {
                ItemView v;
                v.item = item.get();
                model::ServerEntry* entry = main_.entryById(item->entryId);
                // An item whose server entry does not exist stays in the list with an empty server
                // name and loggedIn false, so it can still be moved or deleted.
                if (entry) {
                    v.server = fromStd(entry->name());
                    v.loggedIn = entry->isLoggedIn() && entry->hasCommandConnection();
                }
                // The name and the active state come from a connected server. For the others the
                // name stays empty and active stays false.
                if (v.loggedIn) {
                    auto it = configs.find(item->entryId);
                    if (it == configs.end())
                        it =
                            configs
                                .emplace(item->entryId, entry->session().command()->configuration())
                                .first;
                    const DVR::Config& config = it->second;
                    v.name = itemName(config, type, item->number);
                    const int n = item->number;
                    switch (type) {
                        case MapItemType::kCamera: {
                            const DVR::Camera* camera = config.camera(n);
                            // A camera is on line only when its number is below the recorder's
                            // camera count and its configuration exists and is enabled. With 8
                            // cameras, number 7 can be active and number 8 cannot.
                            v.active =
                                n < entry->session().cameraCount() && camera && camera->enable;
                            break;
                        }
                        case MapItemType::kAlarmIn:
                            // The entry's alarm arrays hold kItems states, so the number is
                            // compared with that size before it is used as an index.
                            v.active = n < model::ServerEntry::kItems &&
                                       entry->alarmInputs[static_cast<size_t>(n)].active;
                            break;
                        case MapItemType::kAlarmOut:
                            v.active = n < model::ServerEntry::kItems &&
                                       entry->alarmOutputs[static_cast<size_t>(n)].active;
                            break;
                    }
                }
                itemViews_.push_back(v);
            }
        }
    }
    // Captions and camera states of open video windows depend on the same connection and
    // configuration, so they are brought up to date in the same pass.
    for (CMapPane* w : videoWindows())
        updateVideoState(w);
    view_->viewport()->update();
}

const CMapFrame::ItemView* CMapFrame::itemView(const CMapBaseItem* item) const {
    // Compares addresses only, and only with items of the current map. The item commands use a
    // null result as their sign that the item is not on the map being shown. The returned pointer
    // lasts until the list is next rebuilt or cleared.
    for (const ItemView& v : itemViews_)
        if (v.item == item) return &v;
    return nullptr;
}

// ---------------------------------------------------------------- items

CMapBaseItem* CMapFrame::addServerItem(int entryId, MapItemType type, int number,
                                       const QPoint& at) {
    if (!current_ || number < 0 || !main_.entryById(entryId)) return nullptr;
    // Numbers are 0-based, so a limit of 16 cameras admits 0 to 15. The limit is chosen by type,
    // since a recorder may have more cameras than alarm inputs or outputs.
    const MapServers::Limits limits = windows_.servers().limits(entryId);
    const int limit = type == MapItemType::kCamera    ? limits.cameras
                      : type == MapItemType::kAlarmIn ? limits.alarmInputs
                                                      : limits.alarmOutputs;
    if (number >= limit) return nullptr;
    // The point may lie outside the picture, for instance after a drop near its edge, so each
    // coordinate is clamped against the picture's extent; without a picture that extent is passed
    // as 0.
    const int x =
        MapGeometry::clampItemCoordinate(at.x(), picture_.isNull() ? 0 : picture_.width());
    const int y =
        MapGeometry::clampItemCoordinate(at.y(), picture_.isNull() ? 0 : picture_.height());
    CMapBaseItem* item = nullptr;
    switch (type) {
        case MapItemType::kCamera:
            item = current_->addItem(CMapCameraItem(entryId, number, x, y));
            break;
        case MapItemType::kAlarmIn:
            item = current_->addItem(CMapAlarmInItem(entryId, number, x, y));
            break;
        case MapItemType::kAlarmOut:
            item = current_->addItem(CMapAlarmOutItem(entryId, number, x, y));
            break;
    }
    // The returned item must be in itemViews_ before the caller uses it, because moveItem(),
    // setDirection() and the others ignore items that are not listed.
    refreshItemViews();
    return item;
}

void CMapFrame::moveItem(CMapBaseItem* item, const QPoint& at) {
    // An item of another map is ignored. The list holds pointers to the items and not copies of
    // their positions, so a repaint is enough and no rebuild is needed.
    if (!item || !itemView(item)) return;
    item->x = MapGeometry::clampItemCoordinate(at.x(), picture_.isNull() ? 0 : picture_.width());
    item->y = MapGeometry::clampItemCoordinate(at.y(), picture_.isNull() ? 0 : picture_.height());
    view_->viewport()->update();
}

void CMapFrame::removeItem(CMapBaseItem* item) {
    if (!current_ || !item || !itemView(item)) return;
    // The view may still hold this item as its selection or drag target, so it has to let go
    // before the item is freed. After removeItem() on the map the pointer must not be used again.
    view_->resetInteraction();
    itemViews_.clear();  // they point at the item
    current_->removeItem(*item);
    refreshItemViews();
}

void CMapFrame::setDirection(CMapBaseItem* item, int direction) {
    if (!item || item->type() != MapItemType::kCamera || !itemView(item)) return;
    // The value is normalised before it is stored, and the bar is then updated, because a
    // direction chosen in the item menu has to show in the toolbar too.
    static_cast<CMapCameraItem*>(item)->direction = MapItemLook::normaliseDirection(direction);
    updateDirectionBar();
    view_->viewport()->update();
}

// The camera branch is a toggle. An open window is closed even if the server has logged out since,
// while opening one requires the login.
void CMapFrame::activateItem(CMapBaseItem* item) {
    const ItemView* v = itemView(item);
    if (!v) return;
    if (item->type() == MapItemType::kCamera) {
        if (CMapPane* w = videoWindow(item->entryId, item->number)) {
            closeVideo(w);
            return;
        }
        if (v->loggedIn) openVideo(item->entryId, item->number);
        return;
    }
    if (item->type() == MapItemType::kAlarmOut && v->loggedIn) {
        model::ServerEntry* entry = main_.entryById(item->entryId);
        SocketClient* command = entry ? entry->session().command() : nullptr;
        // The entry's state array has kItems elements and the command carries the number in one
        // byte, so a number beyond either bound is dropped instead of being cut down; 256 would
        // otherwise become output 0.
        if (!command || item->number >= model::ServerEntry::kItems || item->number > 255) return;
        // The present state is read from the entry and not from the ItemView, which may date from
        // the last rebuild. The request carries the opposite state, so an active output is
        // switched off. Nothing changes locally here.
        const bool on = entry->alarmOutputs[static_cast<size_t>(item->number)].active;
        command->sendAlarmOutSet(static_cast<uint8_t>(item->number), !on);
    }
}

void CMapFrame::showItemProperties(const CMapBaseItem* item) {
    // The callback is optional, hence the test before the call; an item whose server is not logged
    // in has no properties to show.
    const ItemView* v = itemView(item);
    if (v && v->loggedIn && windows_.showItemProperties)
        windows_.showItemProperties(item->entryId, item->type(), item->number);
}

void CMapFrame::showMapProperties() {
    if (current_ && windows_.showMapProperties) windows_.showMapProperties(*current_);
}

void CMapFrame::removeEntry(int entryId) {
    // The video windows go first, without stop requests. That call also rebuilds the item list, so
    // the list has to be emptied again before the group frees the entry's items.
    releaseEntry(entryId);
    view_->resetInteraction();
    itemViews_.clear();
    group_.removeEntry(entryId);
    refreshItemViews();
}

void CMapFrame::activate() {
    windows_.activate(this);
}

// ---------------------------------------------------------------- menus

void CMapFrame::showMapMenu(const QPoint& globalPos) {
    // The menu lives on the stack and exec() blocks until it closes, so the actions' handlers run
    // while this frame is still in use; closeCommand() postpones its work for that reason.
    QMenu menu(this);
    menu.setAccessibleName(QStringLiteral("Map menu"));
    menu.addAction(QStringLiteral("&Load map group..."), this, &CMapFrame::loadCommand);
    menu.addAction(QStringLiteral("&Save map group..."), this, &CMapFrame::saveCommand)
        ->setEnabled(current_);
    menu.addAction(QStringLiteral("&Close"), this, &CMapFrame::closeCommand);
    menu.addSeparator();
    menu.addAction(QStringLiteral("&New map..."), this, &CMapFrame::newMapCommand);
    // Wrapped in a lambda because modifyMapCommand() takes an optional map; leaving it out means
    // the current one. The delete action below likewise passes null for the current map.
    menu.addAction(QStringLiteral("&Modify map..."), this, [this] { modifyMapCommand(); })
        ->setEnabled(current_);
    menu.addAction(QStringLiteral("&Delete map"), this, [this] { deleteMap(nullptr, true); })
        ->setEnabled(current_);

    // The keyboard's way to place what the server tree's drag places: the
    // item goes where the menu was opened.
    QMenu* add = menu.addMenu(QStringLiteral("&Add Item"));
    add->setEnabled(current_ != nullptr);
    // Worked out before the menu opens, so the item lands at the point where the menu was called
    // up and not where the pointer is when an entry is chosen.
    const QPoint at = view_->toPicture(view_->viewport()->mapFromGlobal(globalPos));
    for (model::ServerEntry* e : main_.serverEntries()) {
        // The names and counts below come through the command connection, so a server without one
        // is left out of the menu.
        if (!e->isLoggedIn() || !e->hasCommandConnection()) continue;
        const DVR::Config config = e->session().command()->configuration();
        const protocol::ModelCounts counts = e->session().counts();
        QMenu* server = add->addMenu(fromStd(e->name()));
        const int id = e->id();
        const struct {
            const char* title;
            MapItemType type;
            int count;
        } groups[] = {{"Camera", MapItemType::kCamera, e->session().cameraCount()},
                      {"AlarmIn", MapItemType::kAlarmIn, counts.alarmInputs},
                      {"AlarmOut", MapItemType::kAlarmOut, counts.alarmOutputs}};
        for (const auto& g : groups) {
            QMenu* sub = server->addMenu(QString::fromLatin1(g.title));
            // The count reported by the recorder is capped at kItems, the number of states a
            // ServerEntry holds for each kind.
            for (int i = 0; i < std::min(g.count, model::ServerEntry::kItems); ++i) {
                const MapItemType type = g.type;
                // The handler keeps the entry's id and not its pointer; addServerItem() looks the
                // entry up again and gives null if it has gone in the meantime.
                sub->addAction(itemName(config, type, i), this, [this, id, type, i, at] {
                    if (CMapBaseItem* item = addServerItem(id, type, i, at))
                        view_->setSelectedItem(item);
                });
            }
            // A recorder without alarm outputs, for example, still shows the AlarmOut submenu, but
            // greyed out.
            sub->setEnabled(!sub->isEmpty());
        }
    }
    menu.exec(globalPos);
}

void CMapFrame::showItemMenu(CMapBaseItem* item, const QPoint& globalPos) {
    // The handlers below capture the bare item pointer, so only an item of the current map may get
    // this far. The same test makes the later use of itemView(item) valid.
    if (!itemView(item)) return;
    QMenu menu(this);
    menu.setAccessibleName(QStringLiteral("Item menu"));
    menu.addAction(QStringLiteral("&Delete"), this, [this, item] { removeItem(item); });
    if (item->type() == MapItemType::kCamera) {
        QMenu* directions = menu.addMenu(QStringLiteral("Direction"));
        const int current = static_cast<CMapCameraItem*>(item)->direction;
        for (const auto& d : MapItemLook::kDirections) {
            const int value = d.value;
            QAction* a = directions->addAction(QString::fromLatin1(d.text), this,
                                               [this, item, value] { setDirection(item, value); });
            a->setCheckable(true);
            a->setChecked(MapItemLook::directionChecked(value, current));
        }
    }
    menu.addSeparator();
    menu.addAction(QStringLiteral("&Properties"), this, [this, item] { showItemProperties(item); })
        ->setEnabled(itemView(item)->loggedIn && windows_.showItemProperties != nullptr);
    menu.exec(globalPos);
}

// ---------------------------------------------------------------- commands

bool CMapFrame::askPath(bool save, QString* path) {
    // On success *path holds the chosen file; when the user cancels it is left untouched and the
    // result is false.
    const QString title = save ? QStringLiteral("Save") : QStringLiteral("Load");
    QString suggested;
    if (save) {
        suggested = group_.hasFile()
                        ? fromStd(group_.path())
                        : fromStd(main_.captureFolder() + "/" + MapText::defaultFileName(group_));
    }
    QString chosen;
    // A chooser installed in windows_ replaces both standard dialogs, yet its answer goes through
    // the same checks below.
    if (windows_.chooseFile) {
        chosen = windows_.chooseFile(this, title, save, suggested);
    } else if (save) {
        // A dialog object is used here because the default suffix cannot be given to the static
        // getSaveFileName().
        QFileDialog dialog(this, title, suggested, QStringLiteral("Map Files(*.ini)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("ini"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().first();
    } else {
        chosen = QFileDialog::getOpenFileName(this, title, fromStd(main_.captureFolder()),
                                              QStringLiteral("Map Files(*.ini)"));
    }
    if (chosen.isEmpty()) return false;
    // Covers names that arrive without the extension: "site" becomes "site.ini" and "plan.v2"
    // becomes "plan.v2.ini", while "SITE.INI" is kept as it is.
    if (save && !chosen.endsWith(QStringLiteral(".ini"), Qt::CaseInsensitive))
        chosen += QStringLiteral(".ini");
    *path = chosen;
    return true;
}

void CMapFrame::loadCommand() {
    QString path;
    if (askPath(false, &path)) loadGroup(path);
}

bool CMapFrame::loadGroup(const QString& path) {
    // The file is read into a separate group, so either failure below leaves the present group,
    // picture and video windows as they were.
    CMapGroup scratch;
    const CMapGroup::LoadResult result =
        scratch.load(path.toStdString(), windows_.servers(), &pictureSize);
    if (result == CMapGroup::LoadResult::kUnreadable) {
        Prompt::current().warn(this, QStringLiteral("Failed to load %1\n(%2)")
                                         .arg(path, QString::fromStdString(scratch.loadError())));
        return false;
    }
    if (result != CMapGroup::LoadResult::kLoaded) {
        Prompt::current().warn(this, QStringLiteral("This file is not the map file."));
        return false;
    }
    // The swap hands the old maps to scratch, which frees them when this function returns.
    // Everything that refers to them must be dropped before that, and current_ is set anew
    // straight after the swap.
    closeAllVideo();
    view_->resetInteraction();
    itemViews_.clear();
    group_.swap(scratch);
    current_ = group_.at(0);
    refresh();
    windows_.groupChanged(this);
    showMapProperties();
    activate();
    windows_.showMapPane();
    return true;
}

void CMapFrame::saveCommand() {
    if (!current_) return;
    QString path;
    if (askPath(true, &path)) saveGroup(path);
}

bool CMapFrame::saveGroup(const QString& path) {
    std::string why;
    if (!group_.save(path.toStdString(), windows_.servers(), &why)) {
        Prompt::current().warn(
            this, QStringLiteral("Failed to save '%1': %2").arg(path, QString::fromStdString(why)));
        return false;
    }
    // The title is derived from the group, which may have been saved under another file, so it is
    // updated before the other frames are told.
    updateTitle();
    windows_.groupSaved(this);
    return true;
}

void CMapFrame::reloadAfterSave() {
    // Map pointers do not survive the reload, so the position is remembered instead: a frame
    // showing the third map asks the new group for index 2. It must be taken before the swap.
    const int index = group_.indexOf(current_);
    CMapGroup scratch;
    // A failed reload is silent and leaves this frame showing the group it already had.
    if (scratch.load(group_.path(), windows_.servers(), &pictureSize) !=
        CMapGroup::LoadResult::kLoaded)
        return;
    closeAllVideo();
    view_->resetInteraction();
    itemViews_.clear();
    group_.swap(scratch);
    current_ = group_.at(index);
    refresh();
    windows_.groupChanged(this);
}

bool CMapFrame::runMapDialog(bool modify, CMapInfo* map, QString* name, QString* path) {
    // A dialog installed in windows_ takes the place of the built-in one. With the built-in one,
    // name and path are written only after the user accepts.
    if (windows_.mapDialog) return windows_.mapDialog(this, *this, modify, name, path);
    CMapAttributeDlg dialog(group_, modify ? map : nullptr, this);
    if (dialog.exec() != QDialog::Accepted) return false;
    *name = dialog.name();
    *path = dialog.picturePath();
    return true;
}

void CMapFrame::newMapCommand() {
    QString name, path;
    if (runMapDialog(false, nullptr, &name, &path)) newMap(name, path);
}

CMapInfo* CMapFrame::newMap(const QString& name, const QString& picturePath) {
    // An empty text means that the input is acceptable. The check is made here and not only in the
    // dialog, since this method can be called without one.
    const std::string error = MapText::checkMapDialog(false, name.toStdString(),
                                                      picturePath.toStdString(), group_, nullptr);
    if (!error.empty()) {
        Prompt::current().warn(this, fromStd(error));
        return nullptr;
    }
    closeAllVideo();
    view_->resetInteraction();
    CMapInfo* map =
        group_.append(std::make_unique<CMapInfo>(name.toStdString(), picturePath.toStdString()));
    // The map belongs to the group, and the pointer append() returned becomes current before
    // refresh(), which loads the picture of whichever map is current.
    current_ = map;
    refresh();
    windows_.groupChanged(this);
    activate();
    return map;
}

void CMapFrame::modifyMapCommand(CMapInfo* map) {
    if (!map) map = current_;
    if (!map) return;
    QString name, path;
    if (runMapDialog(true, map, &name, &path)) modifyMap(map, name, path);
}

bool CMapFrame::modifyMap(CMapInfo* map, const QString& name, const QString& picturePath) {
    // The map need not be the current one, but it must belong to this group.
    if (!map || group_.indexOf(map) < 0) return false;
    const std::string error =
        MapText::checkMapDialog(true, name.toStdString(), picturePath.toStdString(), group_, map);
    if (!error.empty()) {
        Prompt::current().warn(this, fromStd(error));
        return false;
    }
    // Confirming without a change succeeds at once, with no notification and no refresh, so open
    // video windows stay open.
    if (map->name == name.toStdString() && map->picturePath == picturePath.toStdString())
        return true;
    map->name = name.toStdString();
    map->picturePath = picturePath.toStdString();
    windows_.groupChanged(this);
    // Reloading is needed only when the changed map is on screen; for another map, the
    // notification above is enough.
    if (map == current_) refresh();
    return true;
}

bool CMapFrame::deleteMap(CMapInfo* map, bool ask) {
    if (!map) map = current_;
    // Also catches the case where no map was given and there is no current one: the index is then
    // negative and nothing is asked.
    const int index = group_.indexOf(map);
    if (index < 0) return false;
    if (ask && Prompt::current().ask(this, QStringLiteral("Do you want to delete map?")) !=
                   Prompt::Answer::kYes)
        return false;
    const bool wasCurrent = map == current_;
    // Deleting the map on screen frees the items that the view and the list point at, so these are
    // released first. No neighbouring map is chosen afterwards; the frame is left without a
    // current map. Deleting a map that is not on screen leaves the display and its video windows
    // alone.
    if (wasCurrent) {
        closeAllVideo();
        view_->resetInteraction();
        itemViews_.clear();
        current_ = nullptr;
    }
    group_.remove(index);
    if (wasCurrent) refresh();
    windows_.groupChanged(this);
    activate();
    return true;
}

void CMapFrame::closeCommand() {
    // Closing is queued, because this command can come from the frame's own menu, which is still
    // on the call stack. The QPointer turns null if the frame is destroyed before the queued call
    // runs, and windows is the context object, so the call is dropped if that goes first.
    QPointer<CMapFrame> self(this);
    MapWindows* windows = &windows_;
    QMetaObject::invokeMethod(
        windows,
        [windows, self] {
            if (self) windows->closeFrame(self);
        },
        Qt::QueuedConnection);
}

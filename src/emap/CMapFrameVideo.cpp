// The video windows of a map frame: opening and closing them, the live
// frames they are fed from the connection threads, their sound.
#include <QMdiSubWindow>
#include <algorithm>

#include "config/Config.h"
#include "display/CPane.h"
#include "display/ViewTable.h"
#include "emap/CMapFrame.h"
#include "emap/CMapPane.h"
#include "emap/CMapView.h"
#include "emap/MapWindows.h"
#include "emap/MapContext.h"
#include "model/ServerEntry.h"

namespace {

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// The live view's rule for a camera's sound: models 1 to 3 by the camera's
// audio switch, 4 to 9 by its audio channel being one the recorder has.
bool cameraHasSound(model::ServerEntry& entry, const DVR::Config& config, int channel) {
    const uint32_t model = entry.session().serverInfo().modelCode;
    const DVR::Camera* camera = config.camera(channel);
    if (model >= 1 && model <= 3) return camera && camera->audioEnable;
    // Audio channels count from 0: on a recorder with 4 of them, channel 3 passes and channel 4
    // does not.
    if (model >= 4 && model <= 9)
        return camera && camera->audioChannel >= 0 &&
               camera->audioChannel < entry.session().counts().audioChannels;
    // Any other model code counts as having sound, even if the configuration lacks the camera.
    return true;
}

}  // namespace

CMapPane* CMapFrame::targetVideo() const {
    std::lock_guard<std::mutex> guard(lock_);
    // The selected pointer is looked up in the list and not returned directly, so a window that
    // has left the list cannot be handed out. With two windows and none selected the result is
    // null.
    for (CMapPane* w : videoWindows_)
        if (w == selectedVideo_) return w;
    return videoWindows_.size() == 1 ? videoWindows_.front() : nullptr;
}

void CMapFrame::applyCameraNameColor() {
    const QColor color = view_->highlightColor();
    for (CMapPane* w : videoWindows()) {
        w->pane().setCameraNameColor(color);
        w->pane().update();
    }
    view_->viewport()->update();
}

CMapPane* CMapFrame::videoWindow(int entryId, int channel) const {
    // The lock is not recursive, so this must not be called with lock_ held. The pointer stays
    // usable after the unlock only on the user-interface thread, which is the one that removes and
    // deletes windows.
    std::lock_guard<std::mutex> guard(lock_);
    for (CMapPane* w : videoWindows_)
        if (w->entryId() == entryId && w->channel() == channel) return w;
    return nullptr;
}

std::vector<CMapPane*> CMapFrame::videoWindows() const {
    std::lock_guard<std::mutex> guard(lock_);
    // Returns a copy, so a caller may close windows while looping over it; closeVideo() takes the
    // lock again and erases from the real list.
    return videoWindows_;
}

CMapPane* CMapFrame::openVideo(int entryId, int channel) {
    model::ServerEntry* entry = main_.entryById(entryId);
    if (!entry || !entry->isLoggedIn() || !entry->hasCommandConnection()) return nullptr;
    if (channel < 0 || channel >= model::ServerEntry::kItems) return nullptr;
    // A camera has at most one window in a frame, so a second request returns the one already open
    // and sends no new start.
    if (CMapPane* open = videoWindow(entryId, channel)) return open;
    SocketClient* command = entry->session().command();
    const DVR::Config config = command->configuration();
    auto* w =
        new CMapPane(main_, entryId, channel, config.system.videoType == 1, view_->viewport());
    w->setModel(static_cast<int>(entry->session().serverInfo().modelCode));
    w->pane().setCameraNameColor(view_->highlightColor());
    // Below the camera's icon.
    QPoint at;
    if (current_)
        if (CMapBaseItem* item = current_->find(MapItemType::kCamera, entryId, channel))
            at = QPoint(item->x, item->y + MapGeometry::kIconSize);
    w->setPicturePosition(at);
    connect(w, &CMapPane::closeRequested, this, [this](CMapPane* window) { closeVideo(window); });
    connect(w, &CMapPane::soundRequested, this, &CMapFrame::soundRequested);
    connect(w, &CMapPane::selectRequested, this, &CMapFrame::selectVideo);
    connect(w, &CMapPane::maximiseChanged, this,
            [this](CMapPane*, bool on) { view_->setVideoMaximised(on); });
    connect(w, &CMapPane::moved, this, [this](CMapPane* window) {
        // A maximised window's position is not a place on the map; skipping it keeps the place to
        // return to.
        if (!window->isMaximised()) window->setPicturePosition(view_->toPicture(window->pos()));
    });
    {
        // Connection threads walk this list in routeLiveFrame(). The window is added only once it
        // is set up, because frames can arrive at once if the camera is already streaming for
        // another view.
        std::lock_guard<std::mutex> guard(lock_);
        videoWindows_.push_back(w);
    }
    updateVideoState(w);
    view_->placeVideoWindows();
    w->raise();
    selectVideo(w);
    // A channel the login user may not see is never requested.
    if (!entry->isChannelHidden(channel))
        command->sendLiveStart(static_cast<uint8_t>(channel + 1));
    return w;
}

void CMapFrame::closeVideo(CMapPane* window, bool releaseStream) {
    {
        // Waits for a frame that is just being delivered, since routeLiveFrame() holds the same
        // lock meanwhile; the window can then be shut down without a thread inside it. A second
        // close of the same window finds nothing and returns.
        std::lock_guard<std::mutex> guard(lock_);
        auto it = std::find(videoWindows_.begin(), videoWindows_.end(), window);
        if (it == videoWindows_.end()) return;
        // From here on no live frame reaches it.
        videoWindows_.erase(it);
    }
    if (window == sounding_) {
        sounding_ = nullptr;
        window->setSounding(false);
        // The main sound switch is turned off only if the sound belongs to the maps (view -1) and
        // this frame is the active one; otherwise another source's sound would be cut.
        if (main_.viewTable().activeMap == slot_ && main_.soundView() == -1)
            main_.setSound(-1, false);
    }
    if (window == selectedVideo_) selectedVideo_ = nullptr;
    if (window->isMaximised()) view_->setVideoMaximised(false);
    window->shutDown();
    if (releaseStream) {
        // The stream goes on while another map frame or a live pane shows
        // the camera.
        model::ServerEntry* entry = main_.entryById(window->entryId());
        SocketClient* command = entry ? entry->session().command() : nullptr;
        // A non-null command implies that the entry exists. The stop request uses the same
        // numbering from 1 as the start.
        if (command && entry->isLoggedIn() &&
            !windows_.cameraShownElsewhere(window->entryId(), window->channel()))
            command->sendLiveStop(static_cast<uint8_t>(window->channel() + 1));
    }
    window->hide();
    // Deletion is deferred because this can run from the window's own closeRequested signal, and
    // the sender must outlive its handler.
    window->deleteLater();
}

void CMapFrame::closeAllVideo(bool releaseStream) {
    for (CMapPane* w : videoWindows())
        closeVideo(w, releaseStream);
}

void CMapFrame::releaseEntry(int entryId) {
    for (CMapPane* w : videoWindows())
        if (w->entryId() == entryId) closeVideo(w, false);
    refreshItemViews();
}

void CMapFrame::routeLiveFrame(int entryId, uint16_t codec, const CDataHdr& header,
                               uint8_t* payload, size_t size) {
    // Held for the whole delivery, so closeVideo() cannot remove the window halfway. Here the
    // header's channel is compared with the 0-based number directly, without the offset of the
    // start request.
    std::lock_guard<std::mutex> guard(lock_);
    for (CMapPane* w : videoWindows_) {
        if (w->entryId() == entryId && w->channel() == header.ch()) {
            w->putFrame(codec, header, payload, size);
            return;
        }
    }
}

bool CMapFrame::showsCamera(int entryId, int channel) const {
    return videoWindow(entryId, channel) != nullptr;
}

void CMapFrame::updateVideoState(CMapPane* w) {
    model::ServerEntry* entry = main_.entryById(w->entryId());
    // When the entry has gone, the window keeps its last caption and state.
    if (!entry) return;
    SocketClient* command = entry->session().command();
    const bool loggedIn = entry->isLoggedIn() && command;
    QString camera = QStringLiteral("CH%1").arg(w->channel() + 1);
    // These values stand while the server is logged out: channel 2 is then captioned "CH3", counts
    // as enabled and viewable, and has no sound.
    bool enabled = true, mayView = true, sound = false;
    if (loggedIn) {
        const DVR::Config config = command->configuration();
        if (const DVR::Camera* c = config.camera(w->channel())) {
            if (!c->name.empty()) camera = fromStd(c->name);
            enabled = c->enable;
        }
        mayView = !config.users.isChannelHidden(entry->record().userName, w->channel());
        sound = cameraHasSound(*entry, config, w->channel());
    }
    w->setCaption(fromStd(entry->name()), camera);
    w->setCameraState(loggedIn, mayView, enabled, sound);
}

void CMapFrame::selectVideo(CMapPane* window) {
    // Passing null would deselect them all. The closing activate() makes this frame the active map
    // as well, so selecting a video also moves the focus of the map list.
    for (CMapPane* w : videoWindows())
        w->setSelected(w == window);
    selectedVideo_ = window;
    activate();
}

void CMapFrame::soundRequested(CMapPane* window, bool on) {
    // Must come before updateSound(), which lets the windows be heard only if this frame is the
    // active map.
    activate();
    // One window sounds at a time, so the others are silenced before the requested one is
    // switched.
    for (CMapPane* w : videoWindows())
        if (w != window) w->setSounding(false);
    window->setSounding(on);
    sounding_ = on ? window : nullptr;
    // View -1 stands for the maps' video windows. The switch is set first because updateSound()
    // reads it back.
    main_.setSound(-1, on);
    updateSound();
}

void CMapFrame::updateSound() {
    // The result is the same for all windows of the frame; which of them was chosen to sound is
    // kept apart, through setSounding().
    const bool heard =
        main_.soundOn() && main_.soundView() == -1 && main_.viewTable().activeMap == slot_;
    for (CMapPane* w : videoWindows())
        w->setSoundHeard(heard);
}

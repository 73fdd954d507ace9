/*
 * Puts cameras into the panes of one view, takes them out again, and loads and saves such an
 * arrangement as a file. Each link is kept twice: the pane's binding names the recorder entry and
 * camera, and the entry's camera item names the view and pane, with -1 for none. putCamera writes
 * both sides and takeCamera clears them; emptyPane also stops the live stream where nothing else
 * needs it. moveCamera and loadLayoutFile are built from these steps.
 */
#include "display/ViewCameras.h"

#include <mutex>

#include "config/Config.h"
#include "display/CPane.h"
#include "display/CPaneLayoutMgr.h"
#include "display/CPaneMgr.h"
#include "display/CVeyraPane.h"
#include "display/ViewContext.h"
#include "display/ViewLayoutFile.h"
#include "display/ViewTable.h"
#include "media/DecodeLock.h"
#include "model/ServerEntry.h"
#include "protocol/SocketClient.h"

namespace {

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

ViewCameras::ViewCameras(CVeyraPane& view, ViewContext& context) : view_(view), context_(context) {}

// Null when the pane does not exist, has no binding, or is bound to an entry that the context does
// not find.
model::ServerEntry* ViewCameras::entryOfPane(int paneIndex) const {
    CPane* p = view_.pane(paneIndex);
    if (!p || !p->binding()) return nullptr;
    return context_.entryById(p->binding()->entryId);
}

// Does not clear a pane the camera was in before, and asks for no stream: callers take the camera
// out first and send the live start themselves.
bool ViewCameras::putCamera(int paneIndex, model::ServerEntry& entry, int channel,
                           const PaneState& state, const QStringList& statusLines) {
    CPane* p = view_.pane(paneIndex);
    if (!p || channel < 0 || channel >= model::ServerEntry::kItems) return false;
    entry.cameras[channel].viewIndex = view_.slot();
    entry.cameras[channel].paneIndex = paneIndex;
    std::string name;
    if (const SocketClient* command = entry.session().command()) {
        const DVR::Config config = command->configuration();
        if (const DVR::Camera* camera = config.camera(channel)) name = camera->name;
    }
    // Without a command connection or a configured name, channel 0 is called "CH1".
    if (name.empty()) name = "CH" + std::to_string(channel + 1);
    p->setCameraName(fromStd(name));
    p->setCameraAssigned(true);
    // Bindings count cameras from 1 and channels count from 0, hence the + 1 here and the - 1
    // wherever a binding is read.
    p->setBinding(PaneBinding{entry.id(), channel + 1});
    p->setCameraHidden(state.hidden);
    p->setCameraDisabled(state.disabled);
    if (state.sound) {
        view_.setAudioPane(paneIndex);
        context_.setSound(view_.slot(), true);
    }
    for (const QString& line : statusLines) p->setStatusLine(line, true);
    p->requestRepaint();
    return true;
}

// Unlike takeCamera, this may tell the recorder to stop sending, so it suits a camera that is
// leaving the view rather than changing panes.
ViewCameras::PaneState ViewCameras::emptyPane(int paneIndex) {
    CPane* p = view_.pane(paneIndex);
    if (!p) return {};
    const std::optional<PaneBinding> binding = p->binding();
    if (!binding) {
        p->reset();
        p->requestRepaint();
        return {};
    }
    model::ServerEntry* entry = context_.entryById(binding->entryId);
    const int channel = binding->camera - 1;
    // A stop is sent only over an existing command connection, for a camera that is not disabled
    // and that the map does not show.
    if (entry && entry->hasCommandConnection() && !p->cameraDisabled() &&
        !context_.viewTable().mapShowsCamera(entry->id(), channel)) {
        // Another view may show the same camera; its stream goes on for it.
        bool elsewhere = false;
        for (CVeyraPane* v : context_.viewTable().views()) {
            // The test of elsewhere ends the search at the first match; otherwise the next pane
            // would overwrite the result.
            for (int i = 0; i < CVeyraPane::kPanes && !elsewhere; ++i) {
                // This pane is still bound at this point and would count as another viewer of its
                // own camera.
                if (v == &view_ && i == paneIndex) continue;
                const auto other = v->pane(i)->binding();
                elsewhere = other && other->entryId == entry->id() && other->camera == binding->camera;
            }
        }
        if (!elsewhere) entry->session().command()->sendLiveStop(static_cast<uint8_t>(channel + 1));
    }
    return takeCamera(paneIndex);
}

// Hands back the pane's flags, so that putCamera can restore them in another pane. The live stream
// is left running.
ViewCameras::PaneState ViewCameras::takeCamera(int paneIndex, QStringList* statusLines) {
    PaneState state;
    CPane* p = view_.pane(paneIndex);
    if (!p) return state;
    // Copied before the pane is cleared: the camera item is looked up from it further down.
    const std::optional<PaneBinding> binding = p->binding();
    state.hidden = p->cameraHidden();
    state.disabled = p->cameraDisabled();
    if (statusLines) *statusLines = p->statusLines();
    // The sound goes off with the camera; state.sound lets putCamera switch it on again at the new
    // place.
    if (paneIndex == view_.audioPane()) {
        state.sound = true;
        context_.setSound(view_.slot(), false);
        view_.setAudioPane(-1);
    }
    p->reset();
    p->setBinding(std::nullopt);
    p->setCameraAssigned(false);
    p->requestRepaint();
    if (binding) {
        if (model::ServerEntry* entry = context_.entryById(binding->entryId)) {
            const int channel = binding->camera - 1;
            // The camera item is cleared only while it still points to this pane. If the camera
            // has since been given to pane 5, clearing pane 3 must not wipe that entry.
            if (channel >= 0 && channel < model::ServerEntry::kItems &&
                entry->cameras[channel].viewIndex == view_.slot() &&
                entry->cameras[channel].paneIndex == paneIndex) {
                entry->cameras[channel].viewIndex = -1;
                entry->cameras[channel].paneIndex = -1;
            }
        }
    }
    return state;
}

void ViewCameras::moveCamera(int fromPane, CVeyraPane& to, int toPane) {
    CPane* source = view_.pane(fromPane);
    // The target is checked before anything is taken, or a bad pane number would cost the camera
    // its place. A camera already in the target pane is not taken out here.
    if (!source || !to.pane(toPane)) return;
    const std::optional<PaneBinding> binding = source->binding();
    const PaneState state = takeCamera(fromPane);
    if (!binding) return;
    if (model::ServerEntry* entry = context_.entryById(binding->entryId))
        to.cameras().putCamera(toPane, *entry, binding->camera - 1, state);
}

// ---------------------------------------------------------------- layout files

bool ViewCameras::loadLayoutFile(const QString& path, QString* error) {
    if (path.isEmpty()) return false;
    const ViewLayoutFile::ReadResult file = ViewLayoutFile::read(path.toStdString());
    if (!file.error.empty()) {
        if (error) *error = fromStd(file.error);
        return false;
    }
    // Checked before the first change, so a file with an unknown layout leaves the view as it was.
    if (!view_.customLayouts().validLayout(file.content.layout)) {
        if (error) *error = QStringLiteral("Invalid file format(layout %1)").arg(file.content.layout);
        return false;
    }
    view_.paneMgr().setLayout(file.content.layout, file.content.firstPane);
    // Held for the whole loop, so code that takes the same lock does not meet a half-finished
    // assignment.
    std::lock_guard<media::DecodeMutex> guard(media::decodeLock());
    for (const ViewLayoutFile::Assignment& a : file.content.panes) {
        CPane* p = view_.pane(a.pane);
        model::ServerEntry* entry = context_.entryByName(a.server);
        // A pane or recorder that is not found is skipped; the others still load and the result is
        // true.
        if (!p || !entry) continue;
        // Before the recorder has reported its camera count, every channel below kItems is let
        // through.
        const int cameras = entry->session().hasServerInfo() ? entry->session().cameraCount()
                                                              : model::ServerEntry::kItems;
        if (a.channel >= cameras) continue;
        model::CameraItem& item = entry->cameras[a.channel];
        // A pane that shows this camera already keeps it and its stream:
        // loading the layout again touches nothing that is in place.
        if (p->binding() == PaneBinding{entry->id(), a.channel + 1} &&
            item.viewIndex == view_.slot() && item.paneIndex == a.pane)
            continue;
        // The pane takes this camera: whatever it showed leaves it, and the
        // camera leaves any pane of this view it was in.
        if (p->binding()) emptyPane(a.pane);
        // takeCamera rather than emptyPane: the camera is about to show in another pane, so its
        // stream must not be stopped.
        if (item.viewIndex == view_.slot() && item.paneIndex >= 0 && item.paneIndex != a.pane)
            takeCamera(item.paneIndex);
        // Noted without a login too: the camera item then holds the place, though the pane gets no
        // binding here.
        item.viewIndex = view_.slot();
        item.paneIndex = a.pane;
        if (entry->isLoggedIn()) {
            // Connected already: show it now and ask for its stream.
            const SocketClient* command = entry->session().command();
            PaneState state;
            if (command) {
                const DVR::Config config = command->configuration();
                state.hidden = config.users.isChannelHidden(entry->record().userName, a.channel);
                if (const DVR::Camera* camera = config.camera(a.channel)) state.disabled = !camera->enable;
            }
            putCamera(a.pane, *entry, a.channel, state);
            // A channel hidden from this user is placed in the pane, but its stream is not
            // requested.
            if (!state.hidden && entry->session().command())
                entry->session().command()->sendLiveStart(static_cast<uint8_t>(a.channel + 1));
        }
    }
    return true;
}

bool ViewCameras::saveLayoutFile(const QString& path, QString* why) const {
    ViewLayoutFile::Content content;
    content.layout = view_.paneMgr().layout();
    for (int i = 0; i < CVeyraPane::kPanes; ++i) {
        CPane* p = view_.pane(i);
        if (!p->cameraAssigned() || !p->binding()) continue;
        model::ServerEntry* entry = context_.entryById(p->binding()->entryId);
        if (!entry) continue;
        // The recorder is stored by name because loading finds it with entryByName. The channel is
        // stored counted from 0, as loading expects: camera 1 is written as 0.
        content.panes.push_back({i, entry->name(), p->binding()->camera - 1});
    }
    std::string reason;
    if (ViewLayoutFile::write(path.toStdString(), content, &reason)) return true;
    if (why) *why = fromStd(reason);
    return false;
}

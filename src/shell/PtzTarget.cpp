/*
 * Tries the selected pane first and the active map second, passing both through one check of
 * server and channel. A pane that fails the check falls through to the map, while a map window
 * that fails it ends the search with no target.
 */
#include "shell/PtzTarget.h"

#include <string>

#include "display/CPane.h"
#include "display/CVeyraPane.h"
#include "emap/CMapFrame.h"
#include "emap/CMapPane.h"
#include "emap/MapWindows.h"
#include "model/ServerEntry.h"
#include "shell/CMainFrame.h"

namespace {

std::optional<events::PtzPad::Target> targetOf(CMainFrame& frame, int entryId, int channel) {
    const model::ServerEntry* e = frame.entryById(entryId);
    if (!e || !e->hasCommandConnection() || channel < 0) return std::nullopt;
    return events::PtzPad::Target{std::to_string(entryId), channel};
}

}  // namespace

std::optional<events::PtzPad::Target> ptzTarget(CMainFrame& frame) {
    if (CVeyraPane* view = frame.activeView(); view && !view->isSearchView()) {
        const CPane* pane = view->pane(view->selectedPaneIndex());
        // Bindings count cameras from 1 and targets count channels from 0: camera 3 becomes
        // channel 2, and camera 0 becomes -1, which targetOf refuses.
        if (pane && pane->binding())
            if (auto t = targetOf(frame, pane->binding()->entryId, pane->binding()->camera - 1)) return t;
    }
    const MapWindows* maps = MapWindows::of(frame);
    const int activeMap = frame.viewTable().activeMap;
    if (!maps || activeMap < 0) return std::nullopt;
    for (CMapFrame* f : maps->frames()) {
        if (f->slot() != activeMap) continue;
        if (const CMapPane* w = f->targetVideo()) return targetOf(frame, w->entryId(), w->channel());
    }
    return std::nullopt;
}

#include "shell/WallStore.h"

#include <sys/stat.h>

#include <QString>
#include <cstdio>
#include <map>

#include "display/CPaneMgr.h"
#include "display/CVeyraPane.h"
#include "display/ViewTable.h"
#include "model/PaneOptions.h"
#include "model/ServerEntry.h"
#include "shell/ConnectionController.h"

WallStore::WallStore(ViewTable& views, ConnectionController& controller,
                     const model::PaneOptions& options, std::string dataDir)
    : views_(views), controller_(controller), options_(options), dataDir_(std::move(dataDir)) {}

std::string WallStore::path(int monitor) const {
    return dataDir_ + "/wall-" + std::to_string(monitor + 1) + ".txt";
}

ViewLayoutFile::Content WallStore::wallOf(CVeyraPane& view) const {
    ViewLayoutFile::Content content;
    content.layout = view.paneMgr().layout();
    content.firstPane = view.paneMgr().firstPane();
    std::map<int, ViewLayoutFile::Assignment> panes;
    // The cameras shown, and those that wait for their server: not yet
    // connected (a wall restored at start) or connecting again (their items
    // keep their panes meanwhile).
    for (const auto& e : controller_.entries()) {
        // A layout file names channels 0 to 15.
        for (int ch = 0; ch < 16; ++ch) {
            const model::CameraItem& item = e->cameras[size_t(ch)];
            const std::pair<int, int> at{item.viewIndex, item.paneIndex};
            if (at.first != view.slot() || at.second < 0 || at.second >= CVeyraPane::kPanes) continue;
            panes.emplace(at.second, ViewLayoutFile::Assignment{at.second, e->name(), ch});
        }
    }
    for (const auto& [pane, a] : panes) content.panes.push_back(a);
    return content;
}

void WallStore::saveAll() const {
    for (int k = 0; k < model::PaneOptions::kLayoutFiles; ++k) {
        CVeyraPane* v = views_.view(controller_.monitorView(k));
        if (!v || v->isSearchView()) continue;
        if (!ViewLayoutFile::write(path(k), wallOf(*v)))
            std::printf("WallStore::saveAll '%s' not written\n", path(k).c_str());
    }
}

void WallStore::restoreAll() const {
    for (int k = 0; k < model::PaneOptions::kLayoutFiles; ++k) {
        if (!options_.defaultPaneLayoutFile[k].empty()) continue;  // that one wins
        CVeyraPane* v = views_.view(controller_.monitorView(k));
        if (!v || v->isSearchView()) continue;
        // Only a regular file of our own: never one a link points to.
        struct stat st {};
        if (::lstat(path(k).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        QString error;
        if (!v->cameras().loadLayoutFile(QString::fromStdString(path(k)), &error))
            std::printf("WallStore::restoreAll '%s': %s\n", path(k).c_str(), qPrintable(error));
    }
}

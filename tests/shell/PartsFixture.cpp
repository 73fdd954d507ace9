/*
 * Runs one simulator process per recorder and opens a main window on a server list built from
 * their ports; the other methods then reach an entry by its name. openRecorders() comes before
 * connect() and select(), which look the name up in the list it opened. What a test reads
 * afterwards comes from the window's own docks: the server tree and the Properties sheet.
 */
#include "PartsFixture.h"

#include <QDockWidget>
#include <QTreeWidget>
#include <chrono>

#include "events/PropertiesPane.h"
#include "model/DockIds.h"
#include "shell/CServerListPane.h"

using namespace std::chrono_literals;

void PartsFixture::openRecorders(const std::map<std::string, Recorder>& recorders) {
    std::string list;
    for (const auto& [name, r] : recorders) {
        auto sim = std::make_unique<e2e::SimulatorProcess>();
        std::vector<std::string> args = {"--model", "2", "--name", name, "--host", r.host};
        args.insert(args.end(), r.args.begin(), r.args.end());
        ASSERT_TRUE(sim->start(args, r.scenario));
        // No port is passed in, so it is read back from the simulator once that has started.
        list += serverSection(name, sim->port(), false, r.host);
        sims_[name] = std::move(sim);
    }
    open(list);
}

void PartsFixture::connect(const std::string& name) {
    const int id = idOf(name);
    main().controller().connectEntry(id);
    ASSERT_TRUE(veyra_qt_test::waitUntil(
        [&] {
            model::ServerEntry* e = main().controller().entry(id);
            QTreeWidgetItem* root = serverList().rootOf(id);
            // Login alone is not enough: the root must have its three groups and the first of them
            // some children.
            return e && e->isLoggedIn() && !e->isConnecting() && root && root->childCount() == 3 &&
                   root->child(0)->childCount() > 0;
        },
        20s))
        << sim(name).output();
}

CServerListPane& PartsFixture::serverList() {
    return *static_cast<CServerListPane*>(main().dockContent(DockIds::kServer));
}

void PartsFixture::select(const std::string& name) { serverList().selectEntry(idOf(name)); }

QString PartsFixture::property(const QString& category, const QString& caption) {
    auto* pane = qobject_cast<events::PropertiesPane*>(main().dockContent(DockIds::kProperties));
    if (!pane) return {};
    QTreeWidget* tree = pane->tree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* c = tree->topLevelItem(i);
        if (c->text(0) != category) continue;
        for (int j = 0; j < c->childCount(); ++j)
            if (c->child(j)->text(0) == caption) return c->child(j)->text(1);
    }
    return {};
}

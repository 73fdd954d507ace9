// A view's pane menu in the main window, against the recorder simulator: what
// does nothing is disabled ("Close" in the live view, "Start" on a pane whose
// camera the login user may not see), the layout files are "Layout" > "Load" /
// "Save", and a search view of the main window has the "Pane" submenu too.
#include <QMenu>

#include "PartsFixture.h"
#include "display/CPane.h"
#include "display/CVeyraPane.h"
#include "shell/ServerCommands.h"

namespace {

using veyra_qt_test::waitUntil;

// The menu's items by their path ("Live/Start").
std::map<QString, QAction*> itemsOf(QMenu& menu, const QString& prefix = QString()) {
    std::map<QString, QAction*> items;
    for (QAction* a : menu.actions()) {
        if (a->isSeparator()) continue;
        const QString path = prefix + a->text();
        items[path] = a;
        if (a->menu())
            for (const auto& [p, sub] : itemsOf(*a->menu(), path + QLatin1Char('/'))) items[p] = sub;
    }
    return items;
}

class PaneMenuTest : public PartsFixture {
  protected:
    std::map<QString, QAction*> menuOf(CVeyraPane& view, int pane) {
        view.selectPane(pane);
        menu_ = std::make_unique<QMenu>();
        view.fillContextMenu(menu_.get());
        return itemsOf(*menu_);
    }
    std::unique_ptr<QMenu> menu_;
};

TEST_F(PaneMenuTest, ItemsThatWouldDoNothingAreDisabled) {
    openRecorders({{"Lobby", {"127.0.0.1", "[CHANNEL+2]\nhiddenFrom = Admin\n"}}});
    connect("Lobby");
    const int id = idOf("Lobby");
    CVeyraPane& live = *main().viewTable().view(0);
    ASSERT_TRUE(main().serverCommands().dropOnPane(live, 0, id, -1));  // the Camera group
    ASSERT_TRUE(live.pane(1)->cameraHidden()) << "camera 2 is hidden from Admin";

    auto items = menuOf(live, 0);
    ASSERT_TRUE(items.count(QStringLiteral("Layout/Load")) && items.count(QStringLiteral("Layout/Save")));
    EXPECT_TRUE(items.count(QStringLiteral("Grid/4x4")));
    EXPECT_TRUE(items.count(QStringLiteral("Pane/Server")));
    EXPECT_FALSE(items[QStringLiteral("Close")]->isEnabled()) << "a live view is not closed";
    ASSERT_TRUE(waitUntil([&] {
        items = menuOf(live, 0);
        return items[QStringLiteral("Live/Stop")]->isEnabled();
    })) << "camera 1 streams";
    EXPECT_FALSE(items[QStringLiteral("Live/Start")]->isEnabled());

    items = menuOf(live, 1);
    EXPECT_FALSE(items[QStringLiteral("Live/Start")]->isEnabled()) << "a hidden camera is never requested";
    EXPECT_FALSE(items[QStringLiteral("Live/Stop")]->isEnabled());

    // A search view of the main window: "Close" and the "Pane" submenu.
    select("Lobby");
    main().serverCommands().searchAction()->trigger();
    CVeyraPane* search = nullptr;
    for (CVeyraPane* v : main().viewTable().views())
        if (v->isSearchView()) search = v;
    ASSERT_NE(search, nullptr);
    items = menuOf(*search, 0);
    EXPECT_TRUE(items[QStringLiteral("Close")]->isEnabled());
    EXPECT_TRUE(items.count(QStringLiteral("Pane/Server")));
    EXPECT_FALSE(items[QStringLiteral("Grid/8x8")]->isEnabled()) << "beyond the view's grid";
}

}  // namespace

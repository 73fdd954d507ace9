/*
 * Test cases derive from one fixture that writes a server list, builds the main window on it and
 * then polls live state until the window has caught up. open() must run first, since the accessors
 * and waitLoggedIn() go through the frame and pane it sets. The free functions cover the other
 * side: text for the list going in, and the start requests that came out at the simulator.
 */
#pragma once

// What the window tests against the simulator share: a main window on a
// temporary data folder with a scripted prompt, the server list entries they
// write, and what the simulator's journal says of live requests.

#include <gtest/gtest.h>

#include <QTreeWidget>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "SimulatorProcess.h"
#include "display/CPane.h"
#include "display/CPaneMgr.h"
#include "display/CVeyraPane.h"
#include "foundation/PasswordCipher.h"
#include "model/DockIds.h"
#include "shell/AppSettings.h"
#include "shell/CMainFrame.h"
#include "shell/CServerListPane.h"
#include "shell/ConnectionController.h"
#include "support/TempDir.h"
#include "support/qt/QtTestSupport.h"

namespace e2e {

using namespace std::chrono_literals;
using veyra_qt_test::waitUntil;

inline std::string serverSection(const std::string& name, int port, const std::string& password = "00000000",
                                 bool autoConnect = false) {
    std::string hex;
    Zu::PasswordCipher::encode(password, &hex);
    return "[" + name + "]\nip = 127.0.0.1\nport = " + std::to_string(port) +
           "\nusername = Admin\npassword = " + hex + "\nauto_connect = " + (autoConnect ? "Yes" : "No") +
           "\n";
}

// Live start requests (type 21) the simulator received, by 1-based channel.
inline std::vector<int> liveStarts(const SimulatorProcess& sim) {
    std::vector<int> channels;
    // Byte 2 of the head is read as the channel, so an entry with fewer than three bytes is passed
    // over.
    for (const JournalEntry& e : sim.journal("command", "in"))
        if (e.type == 21 && e.head.size() >= 3) channels.push_back(e.head[2]);
    return channels;
}

class WindowFixture : public ::testing::Test {
  protected:
    void open(const std::string& serverList) {
        veyra_test::writeFile(folders_.dataFile("serverList.ini"), serverList);
        frame_ = std::make_unique<CMainFrame>(settings_, folders_.data());
        frame_->resize(1280, 800);
        frame_->show();
        frame_->controller().setPacingForTest(500, [] { return 0.0; });
        pane_ = static_cast<CServerListPane*>(frame_->dockContent(DockIds::kServer));
        ASSERT_NE(pane_, nullptr);
    }
    ConnectionController& controller() { return frame_->controller(); }
    int idOf(const std::string& name) { return controller().entryByName(name)->id(); }
    // Entry and tree root are looked up afresh on each poll, and the first group must have
    // children, so a login whose tree is not filled yet does not count.
    bool waitLoggedIn(const std::string& name) {
        return waitUntil([&] {
            model::ServerEntry* e = controller().entryByName(name);
            QTreeWidgetItem* root = e ? pane_->rootOf(e->id()) : nullptr;
            return root && e->isLoggedIn() && root->childCount() == 3 && root->child(0)->childCount() > 0;
        }, 20s);
    }
    CVeyraPane& live() { return *frame_->viewTable().view(0); }

    // Members go in reverse order, so the window is destroyed before the settings, prompt and
    // folder it was built on.
    veyra_qt_test::Folders folders_;
    veyra_qt_test::ScriptedPrompt prompt_;
    AppSettings settings_;
    std::unique_ptr<CMainFrame> frame_;
    CServerListPane* pane_ = nullptr;
};

}  // namespace e2e

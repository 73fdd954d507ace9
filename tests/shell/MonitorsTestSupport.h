#pragma once

#include <QAction>
#include <QSettings>
#include <QToolBar>
#include <memory>

#include "display/CVeyraPane.h"
#include "shell/AppSettings.h"
#include "shell/CMainFrame.h"
#include "shell/CMultiMonitorDlg.h"
#include "shell/MonitorsPart.h"
#include "support/qt/QtTestSupport.h"

// A main window with its monitor frames over folders of the test's own.
class MonitorsFixture {
  public:
    std::unique_ptr<CMainFrame> makeFrame() {
        auto frame = std::make_unique<CMainFrame>(settings, folders.data());
        frame->setAskOnExit(false);
        frame->setGeometry(40, 40, 1100, 700);
        frame->show();
        return frame;
    }
    static MonitorsPart& part(CMainFrame& frame) { return *MonitorsPart::of(frame); }
    // Ends the window through its shutdown (no exit question).
    static void closeFrame(CMainFrame& frame) {
        frame.close();
        veyra_qt_test::waitUntil([&] { return !frame.isVisible(); });
    }
    // "MultiMon"/"Use" as the settings file holds it.
    int storedMultiMonitor() {
        settings.sync();
        QSettings stored(folders.settingsFile(), QSettings::IniFormat);
        return stored.value(QStringLiteral("MultiMon/Use"), -1).toInt();
    }
    // The live view a frame's first tab holds.
    static CVeyraPane* liveViewOf(CMultiMonitorDlg* dlg) {
        return dlg ? qobject_cast<CVeyraPane*>(dlg->windowAt(0)) : nullptr;
    }
    // The enabled state of a view's toolbar command "Full".
    static bool fullEnabled(CVeyraPane* view) {
        for (QAction* a : view->findChildren<QToolBar*>().value(0)->actions())
            if (a->text() == QStringLiteral("Full")) return a->isEnabled();
        return false;
    }

    veyra_qt_test::Folders folders;
    veyra_qt_test::ScriptedPrompt prompt;
    AppSettings settings;
};

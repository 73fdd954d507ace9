#pragma once

#include <QObject>
#include <QPointer>
#include <map>
#include <memory>
#include <utility>

#include "display/CPane.h"

class CMainFrame;
class CVeyraPane;
class PaneReplay;
class QMenu;

// Instant replay in the live views: a live pane's context menu "Replay last
// 10 s", "30 s" and "60 s" plays that camera's archive from that far back in
// the same pane, its caption showing "REPLAY" (and the played time when the
// pane's date-time caption is off), until "Back to live" (also on the menu),
// the end of the recorder's archive, the camera leaving the pane, the server
// disconnecting or the view closing. The rest of the wall stays live.
// User-interface thread; a child of the main window.
class ReplayPart : public QObject {
    Q_OBJECT

  public:
    explicit ReplayPart(CMainFrame& frame);
    ~ReplayPart() override;

    // The commands of the pane menu.
    void start(CVeyraPane& view, int pane, int seconds);
    // Back to live; `why` (a reason the replay ended by itself) goes to the
    // status bar.
    void end(CVeyraPane& view, int pane, const QString& why);
    bool replaying(CVeyraPane& view, int pane) const { return replays_.count({&view, pane}) != 0; }

  private:
    struct Replay {
        QPointer<CVeyraPane> view;
        PaneBinding binding;
        std::unique_ptr<PaneReplay> replay;
    };
    using Key = std::pair<CVeyraPane*, int>;

    void addCommands(QMenu* menu, CVeyraPane& view, int pane);
    QString caption(int64_t ms) const;
    void endReplaysOf(int entryId);
    void check();

    CMainFrame& frame_;
    std::map<Key, Replay> replays_;
};

void installReplay(CMainFrame& frame);

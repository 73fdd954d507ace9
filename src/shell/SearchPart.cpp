#include "shell/SearchPart.h"

#include <QAction>
#include <QByteArray>
#include <QDate>
#include <QDockWidget>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "config/Config.h"
#include "display/CPane.h"
#include "display/CPaneMgr.h"
#include "display/CVeyraPane.h"
#include "playback/CDvrClock.h"
#include "playback/CSearchPane.h"
#include "protocol/MessageTypes.h"
#include "shell/CMainFrame.h"
#include "shell/ConnectionController.h"
#include "model/DockIds.h"
#include "shell/SearchTimeline.h"
#include "shell/SearchViewPlayback.h"
#include "shell/ServerCommands.h"
#include "ui/Prompt.h"

namespace {

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// The search pane names a server by its entry's id.
std::string keyOf(int entryId) {
    return std::to_string(entryId);
}

// Panes of a search view: one per channel, at most 16.
constexpr int kSearchPanes = 16;

// Lives as long as the main window (a child object of it).
class SearchPart : public QObject {
  public:
    explicit SearchPart(CMainFrame& frame)
        : QObject(&frame),
          frame_(frame),
          registry_(std::make_shared<SearchViewPlayback::Registry>()) {
        // The pane exists from the start, so that replies reach it even while
        // its dock was never shown; the dock takes it when first shown.
        pane_ = new CSearchPane;
        connect(pane_, &CSearchPane::monthRequested, this, &SearchPart::requestMonth);
        connect(pane_, &CSearchPane::dayRequested, this, &SearchPart::requestDay);
        connect(pane_, &CSearchPane::transportClicked, this, &SearchPart::transport);
        frame.setDockFactory(DockIds::kSearch, [this]() -> QWidget* { return pane_.data(); });
        timeline_ = new SearchTimeline(
            frame, *pane_, [this] { return attachedEntryId(); },
            [this]() -> playback::CSearchCtrl* {
                SearchViewPlayback* p = playbackOf(view(attachedSlot_));
                return p ? &p->control() : nullptr;
            },
            [this] { clearPictures(attachedSlot_); });
        frame.setDockFactory(DockIds::kClock, [this] { return makeClock(); });

        ConnectionController& c = frame.controller();
        ConnectionController::ThreadHooks& hooks = c.threadHooks();
        // Search replies go straight into the view's control on the command
        // connection's thread.
        std::shared_ptr<SearchViewPlayback::Registry> registry = registry_;
        hooks.searchData = [registry](int id, uint8_t status, uint8_t channel, const uint8_t* block,
                                      size_t size) {
            registry->with(id, [&](playback::CSearchCtrl& control) {
                control.onSearchData(status, channel, block, size);
            });
        };
        hooks.searchStartResult = [registry](int id, const protocol::SearchStartResult& result) {
            registry->with(id, [&](playback::CSearchCtrl& control) {
                control.onSearchStartResult(result.status, result.noData);
            });
        };
        // Calendar and minute-map replies go to the pane as copies.
        hooks.monthData = [this](int id, const protocol::MonthData& data) {
            const protocol::MonthData copy = data;
            QMetaObject::invokeMethod(
                this, [this, id, copy] { monthData(id, copy); }, Qt::QueuedConnection);
        };
        hooks.recordMap = [this](int id, const protocol::RecordMap& map) {
            if (!map.map) return;
            // The 17 KB map is copied by Qt, as the texts of the other queued
            // calls are: Qt's queue hands it to the UI thread.
            const QByteArray records(reinterpret_cast<const char*>(map.map),
                                     protocol::kRecordMapBytes);
            const int channel = map.channel, year = map.year, month = map.month, day = map.day;
            QMetaObject::invokeMethod(
                this,
                [this, id, channel, year, month, day, records] {
                    recordMap(id, year, month, day, channel,
                              reinterpret_cast<const uint8_t*>(records.constData()),
                              size_t(records.size()));
                },
                Qt::QueuedConnection);
        };

        ServerCommands& commands = frame.serverCommands();
        commands.onSearch = [this](int id) { search(id); };
        commands.updateEnabling();
        // A server that disconnects (or ends for its upgrade) closes its
        // search view; this comes before its connections end.
        connect(&c, &ConnectionController::entryReleased, this,
                [this](int id) { closeSearchView(id, false); });
        connect(&c, &ConnectionController::entryWithdrawn, this,
                [this](int id) { closeSearchView(id, false); });
        connect(&c, &ConnectionController::entryRemoved, this,
                [this](int id) {
                    caches_.erase(id);
                    timeline_->forget(id);
                });
        connect(&frame, &CMainFrame::activePaneChanged, this, &SearchPart::paneActivated);
        connect(&frame, &CMainFrame::shuttingDown, this, &SearchPart::shutDown);
    }

    ~SearchPart() override {
        if (pane_ && !pane_->parent()) delete pane_.data();  // never shown in its dock
    }

  protected:
    // The close button of a search view's window ends its search.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            for (const auto& [id, slot] : views_) {
                CVeyraPane* v = frame_.viewTable().view(slot);
                if (!v || v->parentWidget() != watched) continue;
                event->ignore();
                const int entryId = id;
                QTimer::singleShot(0, this, [this, entryId] { closeSearchView(entryId, true); });
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    ConnectionController& controller() { return frame_.controller(); }
    CVeyraPane* view(int slot) { return frame_.viewTable().view(slot); }
    static SearchViewPlayback* playbackOf(CVeyraPane* v) {
        return v ? dynamic_cast<SearchViewPlayback*>(v->searchPlayback()) : nullptr;
    }
    static int camerasOf(model::ServerEntry& e) {
        return std::clamp(e.session().cameraCount(), 1, kSearchPanes);
    }
    void inform(const QString& text) { Prompt::current().inform(&frame_, text); }

    // ---------------------------------------------------------------- the command

    void search(int id) {
        model::ServerEntry* e = controller().entry(id);
        if (!e || !e->hasCommandConnection()) return;
        if (views_.count(id) != 0) return;  // its search view is open
        if (!frame_.serverCommands().permitted(id, DVR::UserTable::kPermissionSearch)) return;
        if (controller().isUpgrading(*e)) {
            inform(QStringLiteral("This server is upgrading."));
            return;
        }
        // The live sound of this server's cameras goes off.
        if (frame_.soundOn())
            if (CVeyraPane* sounding = view(frame_.soundView()))
                if (model::ServerEntry* s = sounding->entryOfPane(sounding->audioPane());
                    s && s->id() == id)
                    frame_.setSound(sounding->slot(), false);

        // Where it opens: the main window, or a monitor frame's tab.
        const int monitor = frame_.chooseMonitor ? frame_.chooseMonitor(&frame_) : 0;
        if (monitor < 0) return;
        e = controller().entry(id);  // the choice ran the event loop
        if (!e || !e->hasCommandConnection() || views_.count(id) != 0) return;
        CVeyraPane* v =
            frame_.createView(static_cast<int>(CVeyraPane::Kind::kSearch),
                              QStringLiteral("%1 - Search").arg(fromStd(e->name())), monitor);
        if (!v) return;
        const int slot = v->slot();
        const int cameras = camerasOf(*e);
        const int grid = cameras <= 4 ? 2 : cameras <= 8 ? 3 : 4;
        v->setMaximumGrid(grid);
        v->paneMgr().setLayout(grid, 0);

        auto playback = std::make_unique<SearchViewPlayback>(
            *v, *e, registry_,
            [this, slot](const playback::PlaybackStatus& status) { statusChanged(slot, status); },
            [this](const std::string& text) { report(fromStd(text)); },
            [this, slot] {
                // The clock shows the active view's second as it changes.
                if (clock_ && frame_.viewTable().activeView == slot) clock_->refresh();
            });
        playback::CSearchCtrl& control = playback->control();
        control.setChannelCount(cameras);
        control.setRecorderModel(static_cast<int>(e->session().serverInfo().modelCode));
        control.setServerName(e->name());
        v->setSearchPlayback(id, std::move(playback));

        // Each pane is a channel: its camera's name, hidden when the login
        // user may not see it.
        const DVR::Config config = e->session().command()->configuration();
        for (int ch = 0; ch < cameras; ++ch) {
            CPane* p = v->pane(ch);
            const DVR::Camera* camera = config.camera(ch);
            const std::string name =
                camera && !camera->name.empty() ? camera->name : "CH" + std::to_string(ch + 1);
            p->setCameraName(fromStd(name));
            p->setCameraHidden(config.users.isChannelHidden(e->record().userName, ch));
        }
        views_[id] = slot;

        // Its Close command and its window's close button end the search here.
        QObject::disconnect(v, &CVeyraPane::closeRequested, &frame_, nullptr);
        connect(v, &CVeyraPane::closeRequested, this, [this, id] { closeSearchView(id, true); });
        if (QWidget* window = v->parentWidget()) window->installEventFilter(this);
        connect(v, &QObject::destroyed, this, [this, id, slot] { forget(id, slot); });

        if (QDockWidget* dock = frame_.dock(DockIds::kSearch)) {
            dock->show();
            dock->raise();
        }
        attach(slot);
        v->selectPane(0);

        const QDate today = QDate::currentDate();
        pane_->showMonth(today.year(), today.month());
        SocketClient* command = e->session().command();
        if (!command ||
            !command->sendCalendarRequest(uint16_t(today.year()), uint16_t(today.month())))
            inform(QStringLiteral("Failed to get calendar data"));
    }

    // ---------------------------------------------------------------- attaching

    void setDockTitle(const QString& title) {
        QDockWidget* dock = frame_.dock(DockIds::kSearch);
        if (!dock) return;
        dock->setWindowTitle(title);
        dock->toggleViewAction()->setText(
            QStringLiteral("Search"));  // the View menu keeps its item
    }

    void attach(int slot) {
        CVeyraPane* v = view(slot);
        SearchViewPlayback* playback = playbackOf(v);
        model::ServerEntry* e = v ? controller().entry(v->searchEntryId()) : nullptr;
        if (!playback || !e) return;
        if (attachedSlot_ != slot) {
            detach();
            attachedSlot_ = slot;
            pane_->attach(keyOf(e->id()), caches_[e->id()], camerasOf(*e));
            pane_->setPlaybackStatus(fromStd(playback->control().statusText()));
        }
        setDockTitle(QStringLiteral("Search - %1").arg(fromStd(e->name())));
    }

    // The pane lets go of its view, which goes on playing.
    void detach() {
        attachedSlot_ = -1;
        if (pane_) pane_->detach();
        setDockTitle(QStringLiteral("Search"));
    }

    void paneActivated(int slot, int) {
        CVeyraPane* v = view(slot);
        if (!v) return;
        if (v->isSearchView())
            attach(slot);
        else if (attachedSlot_ >= 0)
            detach();
    }

    // ---------------------------------------------------------------- closing

    // Ends the search of the entry's view and closes it. `send`: the
    // connection stays, so the recorder is told (search stop, and live video
    // of all channels again when the pane drove the view).
    void closeSearchView(int id, bool send) {
        auto it = views_.find(id);
        if (it == views_.end()) return;
        const int slot = it->second;
        views_.erase(it);
        CVeyraPane* v = view(slot);
        model::ServerEntry* e = controller().entry(id);
        SocketClient* command = send && e ? e->session().command() : nullptr;
        // The stop request goes before playback resets its queue.
        if (command) {
            command->sendSearchStop();
            if (attachedSlot_ == slot) command->sendLiveStart(0);
        }
        if (SearchViewPlayback* playback = playbackOf(v)) playback->control().stopPlayback();
        if (attachedSlot_ == slot) detach();
        if (!v) return;
        if (frame_.soundView() == slot && frame_.soundOn()) frame_.setSound(slot, false);
        auto* window = qobject_cast<QMdiSubWindow*>(v->parentWidget());
        const bool maximized = window && window->isMaximized();
        frame_.closeView(slot);
        // The window it covered takes the whole area again (it was never
        // shown at another size).
        if (!maximized) return;
        const QList<QMdiSubWindow*> windows =
            frame_.mdiArea()->subWindowList(QMdiArea::ActivationHistoryOrder);
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            if (*it == window || !(*it)->widget()) continue;
            (*it)->showMaximized();
            frame_.mdiArea()->setActiveSubWindow(*it);
            break;
        }
    }

    // The exit: the pane lets go and stops playing, and every recorder with
    // an open search view is told the search stops; the connections end next.
    void shutDown() {
        detach();
        for (const auto& [id, slot] : views_) {
            // The stop request goes before playback resets its queue.
            model::ServerEntry* e = controller().entry(id);
            if (SocketClient* command = e ? e->session().command() : nullptr) command->sendSearchStop();
            if (SearchViewPlayback* playback = playbackOf(view(slot))) playback->control().stopPlayback();
        }
    }

    // The view went (closed by the main window).
    void forget(int id, int slot) {
        auto it = views_.find(id);
        if (it != views_.end() && it->second == slot) views_.erase(it);
        if (attachedSlot_ == slot) detach();
    }

    // ---------------------------------------------------------------- replies and requests

    void monthData(int id, const protocol::MonthData& data) {
        if (!controller().entry(id) || !pane_) return;
        pane_->onMonthData(keyOf(id), data.year, data.month, data.days.data(), caches_[id]);
    }

    void recordMap(int id, int year, int month, int day, int channel, const uint8_t* records,
                   size_t size) {
        model::ServerEntry* e = controller().entry(id);
        if (!e || !pane_) return;
        pane_->onRecordMap(keyOf(id), year, month, day, channel, records, size, camerasOf(*e),
                           caches_[id]);
    }

    int attachedEntryId() {
        model::ServerEntry* e = attachedEntry();
        return e ? e->id() : -1;
    }

    model::ServerEntry* attachedEntry() {
        CVeyraPane* v = view(attachedSlot_);
        return v && v->isSearchView() ? controller().entry(v->searchEntryId()) : nullptr;
    }

    void requestMonth(int year, int month) {
        model::ServerEntry* e = attachedEntry();
        SocketClient* command = e ? e->session().command() : nullptr;
        if (!command || !command->sendCalendarRequest(uint16_t(year), uint16_t(month)))
            inform(QStringLiteral("Failed to get data"));
    }

    void requestDay(int year, int month, int day) {
        model::ServerEntry* e = attachedEntry();
        SocketClient* command = e ? e->session().command() : nullptr;
        if (!command ||
            !command->sendRecordMapRequest(uint16_t(year), uint16_t(month), uint16_t(day)))
            inform(QStringLiteral("Failed to get map data"));
    }

    // ---------------------------------------------------------------- playback

    void transport(int button) {
        CVeyraPane* v = view(attachedSlot_);
        SearchViewPlayback* playback = v && v->isSearchView() ? playbackOf(v) : nullptr;
        if (!playback) return;
        playback::CSearchCtrl& control = playback->control();
        const bool stopped = control.state() == playback::PlaybackState::Stopped;
        const auto start = pane_->model().searchStart();
        switch (button) {
            case CSearchPane::kPlayForward:
            case CSearchPane::kPlayBackward: {
                const bool backward = button == CSearchPane::kPlayBackward;
                if (!stopped) {
                    backward ? control.playBackward() : control.playForward();
                } else if (start) {
                    control.startSearchAt(start->rangeBegin, start->rangeEnd, start->positionMs,
                                          backward);
                }
                break;
            }
            case CSearchPane::kStepForward:
            case CSearchPane::kStepBackward:
                // Stepping before any search starts at the selected instant.
                if (stopped && control.clockMs() == 0) {
                    if (!start) break;
                    control.setSearchRangeBegin(start->rangeBegin);
                    control.setSearchRangeEnd(start->rangeEnd);
                    control.setSearchPosition(start->positionMs);
                }
                button == CSearchPane::kStepForward ? control.stepForward()
                                                    : control.stepBackward();
                break;
            case CSearchPane::kStop:
                control.stopPlayback();
                break;
            case CSearchPane::kPause:
                control.pausePlayback();
                break;
            default:
                break;
        }
    }

    // The view's panes without pictures; their cameras, hidden and disabled
    // states stay.
    void clearPictures(int slot) {
        CVeyraPane* v = view(slot);
        if (!v) return;
        for (int i = 0; i < kSearchPanes; ++i) {
            CPane* p = v->pane(i);
            p->framePath().reset();
            p->setCameraHidden(p->cameraHidden());
            p->setCameraDisabled(p->cameraDisabled());
            p->update();
        }
    }

    // A view's playback changed state (queued to this thread).
    void statusChanged(int slot, const playback::PlaybackStatus& status) {
        CVeyraPane* v = view(slot);
        if (!v) return;
        const QString text = fromStd(status.text);
        for (int i = 0; i < kSearchPanes; ++i)
            v->pane(i)->setStatusCaption(text);
        // Sound follows forward play at x1: the remembered pane sounds again.
        if (status.soundPane >= 0) {
            v->setAudioPane(status.soundPane);
            frame_.setSound(slot, true);
        } else if (frame_.soundOn() && frame_.soundView() == slot) {
            frame_.setSound(slot, false);
        }
        if (attachedSlot_ == slot && pane_) pane_->setPlaybackStatus(text);
    }

    // What the recorder said about a search, once while it is on screen.
    void report(const QString& text) {
        if (frame_.isClosing() || text.isEmpty() || reportsOnScreen_.contains(text)) return;
        reportsOnScreen_.append(text);
        Prompt::current().warn(&frame_, text);
        reportsOnScreen_.removeOne(text);
    }

    // ---------------------------------------------------------------- the clock

    QWidget* makeClock() {
        auto* clock = new CDvrClock;
        clock->setColors(CDvrClock::dockFill(), QColor(0, 255, 0));
        QPointer<SearchPart> self(this);
        clock->setSource([self] { return self ? self->clockReading() : CDvrClock::localTime(); });
        clock->start();
        clock_ = clock;
        // Another window in front: the clock follows at once.
        connect(frame_.mdiArea(), &QMdiArea::subWindowActivated, clock, &CDvrClock::refresh);
        connect(&frame_, &CMainFrame::activePaneChanged, clock, &CDvrClock::refresh);
        // The main window goes: the PC's time from now on, asking it nothing.
        connect(&frame_, &CMainFrame::closingViews, clock, [clock, this] {
            disconnect(frame_.mdiArea(), nullptr, clock, nullptr);
            clock->setSource(&CDvrClock::localTime);
        });
        return clock;
    }

    // The played time while a search view is the active view and its window
    // is the one in front (labelled so); the PC's time otherwise.
    CDvrClock::Reading clockReading() {
        CVeyraPane* v = frame_.activeView();
        auto* window = v ? qobject_cast<QMdiSubWindow*>(v->parentWidget()) : nullptr;
        const bool inFront = !window || frame_.mdiArea()->currentSubWindow() == window;
        if (SearchViewPlayback* playback = v && v->isSearchView() && inFront ? playbackOf(v) : nullptr) {
            const int64_t ms = playback->control().clockMs();
            if (ms > 0) return {QDateTime::fromMSecsSinceEpoch(ms), QStringLiteral("Played time")};
        }
        return CDvrClock::localTime();
    }

    CMainFrame& frame_;
    std::shared_ptr<SearchViewPlayback::Registry> registry_;
    QPointer<CSearchPane> pane_;
    QPointer<CDvrClock> clock_;
    SearchTimeline* timeline_ = nullptr;  // a child of the main window
    std::map<int, playback::SearchCache> caches_;  // by entry id
    std::map<int, int> views_;                     // entry id -> its search view's slot
    int attachedSlot_ = -1;                        // the view the pane drives
    QStringList reportsOnScreen_;
};

}  // namespace

void installSearch(CMainFrame& frame) {
    new SearchPart(frame);
}

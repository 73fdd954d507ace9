#include "shell/EventsPart.h"

#include <QDockWidget>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QPointer>
#include <ctime>
#include <map>
#include <memory>
#include <string>

#include "config/Config.h"
#include "display/CPane.h"
#include "display/CPaneMgr.h"
#include "display/CVeyraPane.h"
#include "emap/CMapBaseItem.h"
#include "emap/CMapInfo.h"
#include "emap/MapWindows.h"
#include "events/AlarmOutputPane.h"
#include "events/EventListPane.h"
#include "events/EventQueue.h"
#include "events/PropertiesPane.h"
#include "events/PropertySheet.h"
#include "events/PtzPane.h"
#include "media/DecodeLock.h"
#include "protocol/EmergencyCall.h"
#include "shell/AppSettings.h"
#include "shell/CMainFrame.h"
#include "shell/CServerListPane.h"
#include "shell/ConnectionController.h"
#include "model/DockIds.h"
#include "shell/PtzTarget.h"
#include "shell/ServerCommands.h"
#include "shell/ServerTree.h"
#include "model/ConnectionTexts.h"
#include "shell/ConnectionSupervisor.h"
#include "ui/Prompt.h"

namespace {

// The alarm pane knows servers by text, so entry 7 is "7" there. The pane's callbacks turn the
// text back into an id with std::stoi, so the keys must stay plain decimal numbers.
QString idText(int id) { return QString::number(id); }

// Lives as long as the main window. The event queue outlives every
// connection: the controller (and with it every session) goes first.
class EventsPart : public QObject {
  public:
    // The event list reads the queue until it goes, and the main window's
    // children may go in any order: it goes before the queue.
    ~EventsPart() override { delete eventList_.data(); }

    explicit EventsPart(CMainFrame& frame) : QObject(&frame), frame_(frame) {
        ConnectionController& c = frame.controller();
        ConnectionController::ThreadHooks& hooks = c.threadHooks();
        // Connection threads: straight into the queue, never waiting.
        hooks.eventNotice = [q = &queue_](int, const std::string& server, ServerSession::Link from,
                                          const protocol::EventNotice& notice) {
            q->post(server, from, notice);
        };
        hooks.emergencyCall = [this](int entryId, const protocol::EventNotice&,
                                     const protocol::EmergencyCall& call) {
            QMetaObject::invokeMethod(
                this, [this, entryId, call] { emergency(entryId, call); }, Qt::QueuedConnection);
        };

        frame.setDockFactory(DockIds::kEvent, [this] { return makeEventList(); });
        frame.setDockFactory(DockIds::kAlarm, [this] { return makeAlarmPane(); });
        frame.setDockFactory(DockIds::kPtz, [this] { return makePtzPane(); });
        frame.setDockFactory(DockIds::kProperties, [this] { return makeProperties(); });

        // The client's own rows: a recorder's connection lost and restored.
        connect(&c.supervisor(), &ConnectionSupervisor::connectionLost, this,
                [this](int id) { clientRow(id, model::ConnectionTexts::kLostEvent); });
        connect(&c.supervisor(), &ConnectionSupervisor::connectionRestored, this,
                [this](int id) { clientRow(id, model::ConnectionTexts::kRestoredEvent); });
        connect(&c, &ConnectionController::entryConfigured, this, &EventsPart::configured);
        connect(&c, &ConnectionController::entryReleased, this, &EventsPart::released);
        connect(&c, &ConnectionController::entryRemoved, this, &EventsPart::released);
        connect(&c, &ConnectionController::entryWithdrawn, this, &EventsPart::withdrawn);
        connect(&c, &ConnectionController::alarmInputChanged, this, [this](int id, int i, bool on) {
            if (alarms_) alarms_->setInputState(idText(id), i, on);
        });
        connect(&c, &ConnectionController::alarmOutputChanged, this, [this](int id, int i, bool on) {
            if (alarms_) alarms_->setOutputState(idText(id), i, on);
        });
        connect(&frame.serverCommands(), &ServerCommands::itemSelected, this, &EventsPart::treeSelection);
        // The e-map windows show their maps' and items' properties here. An
        // item touched on a map never re-points the alarm pane: that pane
        // drives the server the tree shows as selected.
        if (MapWindows* maps = MapWindows::of(frame)) {
            maps->showMapProperties = [this](const CMapInfo& map) { showMap(map); };
            maps->showItemProperties = [this](int entryId, MapItemType type, int number) {
                const int kind = type == MapItemType::kCamera    ? ServerTree::kCamera
                                 : type == MapItemType::kAlarmIn ? ServerTree::kAlarmIn
                                                                 : ServerTree::kAlarmOut;
                frame_.dock(DockIds::kProperties)->show();
                showProperties(entryId, kind, number);
            };
        }
        connect(&frame, &CMainFrame::activePaneChanged, this, &EventsPart::paneSelection);
    }

  private:
    void clientRow(int id, const char* text) {
        if (model::ServerEntry* e = frame_.controller().entry(id))
            queue_.post({events::clientRecord(e->name(), uint32_t(std::time(nullptr)), text),
                         events::NoticePath::Event, {}});
    }

    QWidget* makeEventList() {
        auto* pane = new events::EventListPane(queue_);
        pane->setPrompt([this](events::PromptKind kind, const QString& text) {
            if (kind == events::PromptKind::Warning)
                Prompt::current().warn(&frame_, text);
            else
                Prompt::current().inform(&frame_, text);
        });
        pane->setStartHook([this] {
            for (const auto& e : frame_.controller().entries())
                if (e->isLoggedIn())
                    if (SocketClient* command = e->session().command()) command->sendEventReportStart();
        });
        eventList_ = pane;
        for (const auto& e : frame_.controller().entries())
            if (e->isLoggedIn()) addToEventList(*e);
        return pane;
    }

    QWidget* makeAlarmPane() {
        ConnectionController& c = frame_.controller();
        auto* pane = new events::AlarmOutputPane(
            [this, &c](const std::string& server, int index, bool on) {
                // Only ever the server the tree shows as selected.
                const int id = std::stoi(server);
                if (id != frame_.serverCommands().selectedEntry()) return false;
                model::ServerEntry* e = c.entry(id);
                SocketClient* command = e ? e->session().command() : nullptr;
                return command && command->sendAlarmOutSet(static_cast<uint8_t>(index), on);
            },
            [&c](const std::string& server) {
                model::ServerEntry* e = c.entry(std::stoi(server));
                if (SocketClient* command = e ? e->session().command() : nullptr) {
                    command->sendAlarmOutStateRequest();
                    command->sendAlarmInStateRequest();
                }
            });
        alarms_ = pane;
        selectAlarmServer(frame_.serverCommands().selectedEntry());
        return pane;
    }

    QWidget* makePtzPane() {
        ConnectionController& c = frame_.controller();
        // The pad keeps a compact width in a wide dock.
        auto* holder = new QWidget;
        holder->setAccessibleName(QStringLiteral("PTZ"));
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        auto* pane = new events::PtzPane(
            [this] { return ptzTarget(frame_); },
            [&c](const events::PtzPad::Target& target, uint8_t command, uint8_t value, uint8_t speed) {
                model::ServerEntry* e = c.entry(std::stoi(target.server));
                return e && e->isLoggedIn() &&
                       e->session().ptzMove(static_cast<uint8_t>(target.channel), command, value, speed);
            });
        pane->setMaximumWidth(560);
        row->addWidget(pane);
        row->addStretch(1);
        return holder;
    }

    QWidget* makeProperties() {
        properties_ = new events::PropertiesPane;
        return properties_;
    }

    // The alarm pane shows the server selected in the tree, and names it in
    // the pane and the dock's title.
    void selectAlarmServer(int id) {
        if (!alarms_) return;
        model::ServerEntry* e = frame_.controller().entry(id);
        QDockWidget* dock = frame_.dock(DockIds::kAlarm);
        if (!e || frame_.controller().isUpgrading(*e)) {
            alarms_->clearServer(e ? QStringLiteral("%1: upgrading").arg(QString::fromStdString(e->name()))
                                   : QString());
            if (dock) dock->setWindowTitle(QStringLiteral("Alarm"));
            return;
        }
        const protocol::ModelCounts counts = e->session().counts();
        const QString name = QString::fromStdString(e->name());
        alarms_->selectServer(idText(id), e->hasCommandConnection() && e->isLoggedIn(), counts.alarmOutputs,
                              counts.alarmInputs, name);
        // The names the configuration gives them.
        QStringList outputs, inputs;
        if (SocketClient* command = e->session().command(); command && e->isLoggedIn()) {
            const DVR::Config config = command->configuration();
            for (int i = 0; i < counts.alarmOutputs; ++i) {
                const DVR::AlarmOut* a = config.alarmOut(i);
                outputs << (a ? QString::fromStdString(a->name) : QString());
            }
            for (int i = 0; i < counts.alarmInputs; ++i) {
                const DVR::AlarmIn* a = config.alarmIn(i);
                inputs << (a ? QString::fromStdString(a->name) : QString());
            }
        }
        alarms_->setNames(outputs, inputs);
        if (dock) {
            dock->setWindowTitle(QStringLiteral("Alarm - %1").arg(name));
            dock->toggleViewAction()->setText(QStringLiteral("Alarm"));  // the View menu keeps its item
        }
    }

    // The event list's Server filter names the servers whose configuration
    // arrived; a server leaves it when it disconnects, goes or is upgraded.
    void addToEventList(const model::ServerEntry& e) {
        if (!eventList_) return;
        eventList_->serverAdded(QString::fromStdString(e.name()), e.session().cameraCount());
        listed_[e.id()] = e.name();
    }
    void removeFromEventList(int id) {
        auto it = listed_.find(id);
        if (it == listed_.end()) return;
        if (eventList_) eventList_->serverRemoved(QString::fromStdString(it->second));
        listed_.erase(it);
    }

    void configured(int id) {
        model::ServerEntry* e = frame_.controller().entry(id);
        if (!e) return;
        const bool startedNow = receiveAtLogin();
        if (eventList_) {
            addToEventList(*e);
            // A recorder that connects after Start reports too (Start itself
            // asked every logged-in recorder).
            if (eventList_->isReceiving() && !startedNow)
                if (SocketClient* command = e->session().command()) command->sendEventReportStart();
        }
        // The arrived configuration: this server's rows in the Properties dock.
        showServer(*e);
        if (id == frame_.serverCommands().selectedEntry()) selectAlarmServer(id);
    }

    // "Receive events at login": the first recorder that logs in starts the
    // list as Start does (once; a Stop after it stays).
    // True when it started the list now.
    bool receiveAtLogin() {
        if (autoStarted_ || !frame_.settings().receiveEventsAtLogin()) return false;
        autoStarted_ = true;
        if (!eventList_) frame_.makeDockContent(DockIds::kEvent);
        if (!eventList_ || eventList_->isReceiving()) return false;
        eventList_->start();
        return true;
    }

    void released(int id) {
        removeFromEventList(id);
        if (alarms_ && id == frame_.serverCommands().selectedEntry()) selectAlarmServer(id);
    }

    // Closed while its upgrade goes on: it leaves the event list and the
    // alarm pane, and the Properties dock shows its server rows again.
    void withdrawn(int id) {
        removeFromEventList(id);
        if (id == frame_.serverCommands().selectedEntry()) selectAlarmServer(id);
        if (model::ServerEntry* e = frame_.controller().entry(id)) showServer(*e);
    }

    void showServer(model::ServerEntry& e) {
        if (!properties_) return;
        SocketClient* command = e.session().command();
        events::ServerFacts facts;
        facts.name = e.name();
        facts.host = e.record().host;
        facts.port = e.record().port;
        facts.autoConnect = e.record().autoConnect;
        facts.firmware = e.session().firmware();
        const protocol::ServerInfo info = e.session().serverInfo();
        facts.modelCode = info.modelCode;
        facts.variant = command ? command->variant() : info.variant;
        facts.videoStandard = info.videoStandard;
        if (command && e.isLoggedIn()) facts.netServer = command->configuration().network.netServer;
        properties_->showSheet(events::serverProperties(facts));
    }

    // The server tree's selection: the alarm pane follows it, and the
    // Properties dock shows what was selected.
    void treeSelection(int id, int kind, int index) {
        selectAlarmServer(id);
        showProperties(id, kind, index);
    }

    void showProperties(int id, int kind, int index) {
        if (!properties_) return;
        model::ServerEntry* e = frame_.controller().entry(id);
        if (!e) return;
        SocketClient* command = e->session().command();
        switch (kind) {
            case ServerTree::kServer:
                showServer(*e);
                break;
            case ServerTree::kCamera:
                if (command && e->isLoggedIn())
                    properties_->showSheet(events::cameraProperties(
                        index, command->configuration(),
                        events::extendedCameraView(e->session().serverInfo().modelCode)));
                break;
            // The configuration is a copy: it must live while its records are read.
            case ServerTree::kAlarmIn:
                if (command) {
                    const DVR::Config config = command->configuration();
                    if (const DVR::AlarmIn* a = config.alarmIn(index))
                        properties_->showSheet(events::alarmInProperties(*a, e->session().cameraCount()));
                }
                break;
            case ServerTree::kAlarmOut:
                if (command) {
                    const DVR::Config config = command->configuration();
                    if (const DVR::AlarmOut* a = config.alarmOut(index))
                        properties_->showSheet(events::alarmOutProperties(*a));
                }
                break;
            default:
                break;  // groups show nothing new
        }
    }

    void showMap(const CMapInfo& map) {
        frame_.dock(DockIds::kProperties)->show();
        if (!properties_) return;
        events::MapFacts facts;
        facts.name = map.name;
        facts.imagePath = map.picturePath;
        for (MapItemType type : {MapItemType::kCamera, MapItemType::kAlarmIn, MapItemType::kAlarmOut}) {
            for (const auto& item : map.items(type)) {
                model::ServerEntry* e = frame_.controller().entry(item->entryId);
                if (!e) continue;  // items without a server entry are left out
                events::MapItemFacts f;
                f.kind = type == MapItemType::kCamera    ? events::MapItemFacts::Kind::Camera
                         : type == MapItemType::kAlarmIn ? events::MapItemFacts::Kind::AlarmIn
                                                         : events::MapItemFacts::Kind::AlarmOut;
                f.serverName = e->name();
                f.number = item->number;
                SocketClient* command = e->session().command();
                if (command) {
                    const DVR::Config config = command->configuration();
                    if (type == MapItemType::kCamera) {
                        if (const DVR::Camera* cam = config.camera(item->number)) f.cameraName = cam->name;
                    } else if (type == MapItemType::kAlarmIn) {
                        if (const DVR::AlarmIn* a = config.alarmIn(item->number)) f.alarmIn = *a;
                        f.cameraCount = e->session().cameraCount();
                    }
                }
                facts.items.push_back(std::move(f));
            }
        }
        properties_->showSheet(events::mapProperties(facts));
    }

    void paneSelection(int viewSlot, int paneIndex) {
        if (!properties_) return;
        CVeyraPane* view = frame_.viewTable().view(viewSlot);
        CPane* pane = view ? view->pane(paneIndex) : nullptr;
        if (!pane || view->isSearchView()) return;
        if (!pane->cameraAssigned() || !pane->binding()) {
            properties_->showSheet(events::paneProperties(view->monitorIndex(), paneIndex));
            return;
        }
        model::ServerEntry* e = frame_.controller().entry(pane->binding()->entryId);
        SocketClient* command = e ? e->session().command() : nullptr;
        if (!command) {
            properties_->clear();
            return;
        }
        properties_->showSheet(events::cameraProperties(pane->binding()->camera - 1, command->configuration(),
                                                        pane->framePath().coding() == 5));
    }

    // An emergency call: its caption on the panes of the call's cameras, and
    // for a started call the L x L split around the first of them.
    void emergency(int entryId, const protocol::EmergencyCall& call) {
        model::ServerEntry* e = frame_.controller().entry(entryId);
        if (!e) return;
        std::vector<std::pair<CVeyraPane*, int>> panes;
        {
            std::lock_guard<media::DecodeMutex> guard(media::decodeLock());
            for (int camera : call.cameras) {
                if (camera < 0 || camera >= model::ServerEntry::kItems) continue;
                const model::CameraItem& item = e->cameras[camera];
                CVeyraPane* view = frame_.viewTable().view(item.viewIndex);
                if (view && !view->isSearchView() && view->pane(item.paneIndex))
                    panes.emplace_back(view, item.paneIndex);
            }
        }
        if (panes.empty()) return;
        const QString caption = QString::fromStdString(call.caption);
        if (call.popup) {
            // In its own colour and size, the border flashing while it lasts.
            for (const auto& [view, index] : panes) view->pane(index)->setEmergency(caption, call.started);
        }
        if (call.started && call.layout > 1 && call.layout <= 8) {
            const int page = call.layout * call.layout;
            CVeyraPane* view = panes.front().first;
            view->paneMgr().setLayout(call.layout, (panes.front().second / page) * page);
        }
    }

    CMainFrame& frame_;
    events::EventQueue queue_;
    QPointer<events::EventListPane> eventList_;
    QPointer<events::AlarmOutputPane> alarms_;
    QPointer<events::PropertiesPane> properties_;
    bool autoStarted_ = false;  // the list started by itself at a login
    std::map<int, std::string> listed_;  // entry id -> its name in the event list's Server filter
};

}  // namespace

// The constructor passes the frame on as the QObject parent, which deletes the part; no pointer
// needs keeping.
void installEvents(CMainFrame& frame) { new EventsPart(frame); }

#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "events/EventFilter.h"
#include "events/EventQueue.h"
#include "events/EventTableModel.h"
#include "events/Prompt.h"

class QAction;
class QComboBox;
class QTableView;
class QToolBar;

namespace events {

// The event list dock's content: "Start", "Stop" and "Clear", the "Server",
// "Channel", "Live" and "Log" filters, and the list of the events and log
// entries that the recorders report, exported as CSV from its context menu.
//
// The connections post notices into the EventQueue (owned by the caller, it
// must outlive the pane); while receiving, the pane takes them off in batches
// every 10 ms on the user-interface thread, so that the queue seldom fills and
// a flood costs one batch of at most 1000 records per turn. The list on the
// screen follows at most every 50 ms: a flood does not repaint it a hundred
// times a second, and painting goes on between turns.
//
// Everything here runs on the user-interface thread.
class EventListPane : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kDrainIntervalMs = 10;
    static constexpr int kPublishIntervalMs = 50;

    explicit EventListPane(EventQueue& queue, QWidget* parent = nullptr);
    ~EventListPane() override;

    // "Start" also calls this hook, which sends the event report start
    // (type 81) on the command connection of every connected recorder.
    void setStartHook(std::function<void()> hook) { startHook_ = std::move(hook); }
    void setPrompt(Prompt prompt) { prompt_ = std::move(prompt); }
    void setSavePathChooser(SavePathChooser chooser) { chooser_ = std::move(chooser); }

    // A recorder's name and camera count: when its configuration arrived and
    // for every connected recorder when the pane is first shown.
    void serverAdded(const QString& name, int channelCount);
    void serverRemoved(const QString& name);

    bool isReceiving() const { return queue_.isReceiving(); }
    // "Start", "Stop", "Clear", and the CSV export (asks for the file).
    void start();
    void stop();
    void clear();
    void exportCsv();
    // Takes what is queued now and shows it at once (the timer does this
    // while receiving, showing at most every kPublishIntervalMs).
    EventList::Change drainNow();

    EventTableModel& model() { return model_; }
    const EventTableModel& model() const { return model_; }
    QTableView* view() const { return view_; }
    QComboBox* serverFilter() const { return server_; }
    QComboBox* channelFilter() const { return channel_; }
    QComboBox* liveFilter() const { return live_; }
    QComboBox* logFilter() const { return log_; }
    QAction* startAction() const { return startAction_; }
    QAction* stopAction() const { return stopAction_; }
    QAction* clearAction() const { return clearAction_; }
    QAction* csvAction() const { return csvAction_; }

  signals:
    // After each batch taken from the queue: events stored, repeated
    // notices left out.
    void drained(int added, int duplicates);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The source and date-time columns fit their texts, the message the rest.
    void fitColumns();
    void tick();
    EventList::Change take();
    void publish();
    void fillChannelFilter();
    void filterChanged();
    void updateActions();
    void widenServerList();

    EventQueue& queue_;
    EventTableModel model_;
    FilterChoices choices_;
    QTimer drainTimer_;
    QElapsedTimer sincePublish_;
    std::vector<QueuedEvent> batch_;
    std::function<void()> startHook_;
    Prompt prompt_;
    SavePathChooser chooser_;
    bool refilling_ = false;  // the drop-downs are being refilled: no rebuilds meanwhile

    QToolBar* toolBar_ = nullptr;
    QComboBox* server_ = nullptr;
    QComboBox* channel_ = nullptr;
    QComboBox* live_ = nullptr;
    QComboBox* log_ = nullptr;
    QTableView* view_ = nullptr;
    QAction* startAction_ = nullptr;
    QAction* stopAction_ = nullptr;
    QAction* clearAction_ = nullptr;
    QAction* csvAction_ = nullptr;
};

}  // namespace events

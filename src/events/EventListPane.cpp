/*
 * Builds the event list dock and moves notices from the queue to the screen in two steps. A timer
 * tick takes the queued batch into the model, and the view is told of the new rows less often, by
 * publish(). Changes to the server list or the drop-downs end in filterChanged(), which gives the
 * model a new filter only when it differs from the current one. While code refills a drop-down,
 * refilling_ keeps the change signals from applying half-built filters.
 */
#include "events/EventListPane.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "events/EventColumns.h"

namespace events {
namespace {

// One filter: its caption and its drop-down, at `row`, `column` of the grid.
QComboBox* addFilter(QGridLayout* grid, int row, int column, const QString& label,
                     const std::vector<std::string>& entries) {
    // The grid must already be installed on a widget, because the caption and the drop-down take
    // that widget as their parent and owner.
    QWidget* parent = grid->parentWidget();
    auto* caption = new QLabel(label, parent);
    auto* combo = new QComboBox(parent);
    combo->setAccessibleName(label);
    combo->setMinimumWidth(80);
    caption->setBuddy(combo);
    for (const std::string& e : entries)
        combo->addItem(QString::fromStdString(e));
    grid->addWidget(caption, row, column);
    grid->addWidget(combo, row, column + 1);
    return combo;
}

}  // namespace

EventListPane::EventListPane(EventQueue& queue, QWidget* parent) : QWidget(parent), queue_(queue) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    toolBar_ = new QToolBar(this);
    toolBar_->setAccessibleName(QStringLiteral("Event list"));
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    startAction_ = toolBar_->addAction(QStringLiteral("Start"), this, &EventListPane::start);
    stopAction_ = toolBar_->addAction(QStringLiteral("Stop"), this, &EventListPane::stop);
    clearAction_ = toolBar_->addAction(QStringLiteral("Clear"), this, &EventListPane::clear);
    layout->addWidget(toolBar_);

    // The filters, two by two so that they fit a narrow dock.
    auto* filters = new QWidget(this);
    auto* grid = new QGridLayout(filters);
    grid->setContentsMargins(6, 2, 6, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    server_ = addFilter(grid, 0, 0, QStringLiteral("Server"), {"All"});
    channel_ = addFilter(grid, 0, 2, QStringLiteral("Channel"), {"All"});
    live_ = addFilter(grid, 1, 0, QStringLiteral("Live"), liveFilterEntries());
    log_ = addFilter(grid, 1, 2, QStringLiteral("Log"), logFilterEntries());
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addWidget(filters);

    view_ = new QTableView(this);
    view_->setAccessibleName(QStringLiteral("Events"));
    view_->setModel(&model_);
    view_->setShowGrid(true);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setWordWrap(false);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 4);
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->horizontalHeader()->setHighlightSections(false);
    // The source and date-time columns fit their texts; the message takes
    // the rest of the list's width (fitColumns).
    view_->setColumnWidth(EventTableModel::kSource, 80);
    view_->setColumnWidth(EventTableModel::kEvent, 85);
    // Watches the viewport rather than the view, since the viewport's width is what the columns
    // have to share.
    view_->viewport()->installEventFilter(this);
    view_->setIconSize(QSize(16, 16));
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(view_, 1);

    csvAction_ = new QAction(QStringLiteral("CSV"), this);
    connect(csvAction_, &QAction::triggered, this, &EventListPane::exportCsv);
    connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(csvAction_);
        // For a scroll area the requested position is in viewport coordinates, so the viewport
        // maps it to the screen.
        menu.exec(view_->viewport()->mapToGlobal(at));
    });

    connect(server_, &QComboBox::currentIndexChanged, this, [this] {
        if (refilling_) return;
        // Another server: its channels, from "All".
        refilling_ = true;
        // Without the flag this would signal a channel change and rebuild the rows once before the
        // new entries are in place. fillChannelFilter() then finds "All" selected and carries no
        // old channel over.
        channel_->setCurrentIndex(0);
        refilling_ = false;
        fillChannelFilter();
        filterChanged();
    });
    for (QComboBox* combo : {channel_, live_, log_})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            if (!refilling_) filterChanged();
        });

    drainTimer_.setInterval(kDrainIntervalMs);
    connect(&drainTimer_, &QTimer::timeout, this, &EventListPane::tick);
    // The clock must run before the first tick() asks for its elapsed time; the drain timer itself
    // waits for start().
    sincePublish_.start();
    updateActions();
}

// Nothing drains the queue any more: the connections stop filling it.
EventListPane::~EventListPane() {
    queue_.setReceiving(false);
}

// A second call while receiving does nothing, so the hook runs once per change to receiving. It
// runs last, when the queue is open and the timer is going, ready for the reports it asks for.
void EventListPane::start() {
    if (queue_.isReceiving()) return;
    queue_.setReceiving(true);
    drainTimer_.start();
    updateActions();
    if (startHook_) startHook_();
}

void EventListPane::stop() {
    // Receiving ends before the drain; the other way round, a notice posted between the two would
    // stay in the queue with no timer to fetch it.
    queue_.setReceiving(false);
    drainNow();  // what came before the stop
    drainTimer_.stop();
    updateActions();
}

// Only the model is emptied: the filters stay, and notices still in the queue appear with a later
// drain.
void EventListPane::clear() {
    model_.clear();
    sincePublish_.restart();
    updateActions();
}

void EventListPane::tick() {
    take();
    // After a quiet spell 50 ms have long passed, so new rows show on the tick that takes them; in
    // a flood about every fifth 10 ms tick publishes.
    if (model_.hasUnpublished() && sincePublish_.elapsed() >= kPublishIntervalMs) publish();
}

EventList::Change EventListPane::drainNow() {
    const EventList::Change change = take();
    // Runs even when the queue was empty, to show rows that tick() had taken but was still holding
    // back.
    publish();
    return change;
}

EventList::Change EventListPane::take() {
    batch_.clear();
    // An empty queue gives a Change of zeros and no drained() signal.
    if (queue_.takeAll(batch_) == 0) return {};
    const EventList::Change change = model_.addBatch(batch_);
    emit drained(int(change.added), int(change.duplicates));
    return change;
}

void EventListPane::publish() {
    sincePublish_.restart();
    if (!model_.hasUnpublished()) return;
    // The list follows new rows unless the user scrolled up to read.
    const QScrollBar* bar = view_->verticalScrollBar();
    // Must be read before the model publishes, since new rows raise the maximum and the list would
    // no longer seem to be at its end. A list too short to scroll has value and maximum equal and
    // also counts as at the bottom.
    const bool atBottom = bar->value() >= bar->maximum();
    model_.publish();
    if (atBottom) view_->scrollToBottom();
    updateActions();
}

void EventListPane::serverAdded(const QString& name, int channelCount) {
    if (name.isEmpty()) return;
    if (choices_.serverAdded(name.toStdString(), channelCount)) {
        refilling_ = true;
        server_->addItem(name);
        refilling_ = false;
        widenServerList();
        fitColumns();
    }
    const QString chosen = server_->currentIndex() > 0 ? server_->currentText() : QString();
    // Under "All" any server can change the largest channel count, so the channels are refilled;
    // with another server chosen they are left alone. This also serves a known name that arrives
    // with a new count.
    if (chosen.isEmpty() || chosen == name) {
        fillChannelFilter();
        filterChanged();
    }
}

void EventListPane::serverRemoved(const QString& name) {
    if (!choices_.serverRemoved(name.toStdString())) return;
    const int at = server_->findText(name, Qt::MatchExactly);
    if (at <= 0) return;
    refilling_ = true;
    // Selects "All" before the removal, as Qt would otherwise move the selection to a neighbouring
    // server. With refilling_ set the channel is not reset, so channel 3 stays chosen if some
    // remaining server has it.
    if (server_->currentIndex() == at) server_->setCurrentIndex(0);
    server_->removeItem(at);
    refilling_ = false;
    widenServerList();
    fitColumns();
    fillChannelFilter();
    filterChanged();
}

bool EventListPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_->viewport() && event->type() == QEvent::Resize) fitColumns();
    // The event is only observed; the base result lets the viewport handle its resize as usual.
    return QWidget::eventFilter(watched, event);
}

void EventListPane::fitColumns() {
    const QFontMetrics metrics = view_->fontMetrics();
    const int margins = 10;  // the cell's own padding, both sides
    int source = view_->horizontalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("Source"));
    for (int i = 1; i < server_->count(); ++i)
        source = std::max(source, metrics.horizontalAdvance(server_->itemText(i)));
    // The source cell also holds the row's icon.
    source += view_->iconSize().width() + 4;
    // Date and message are measured from sample texts, not from rows, so the columns do not shift
    // as events arrive and the cost does not grow with the list.
    const int dateTime = metrics.horizontalAdvance(QStringLiteral("0000-00-00 00:00:00"));
    const int message = metrics.horizontalAdvance(QStringLiteral("CH 16 Arm+Mot"));
    const EventColumnWidths w = fitEventColumns(view_->viewport()->width(), source + margins,
                                                dateTime + margins, message + margins);
    view_->setColumnWidth(EventTableModel::kSource, w.source);
    view_->setColumnWidth(EventTableModel::kDateTime, w.dateTime);
}

void EventListPane::fillChannelFilter() {
    const std::string chosen =
        server_->currentIndex() > 0 ? server_->currentText().toStdString() : std::string();
    // The entries are "All", the channels and "None", so 6 entries mean 4 channels. The old choice
    // must be read before the list is cleared; it is kept as a value, not an index, because "None"
    // moves with the count.
    const int previousCount = channel_->count() - 2;
    const int previous = FilterChoices::channelAt(channel_->currentIndex(), previousCount);
    const int count = choices_.channelCount(chosen);
    refilling_ = true;
    channel_->clear();
    for (const std::string& e : choices_.channelEntries(chosen))
        channel_->addItem(QString::fromStdString(e));
    channel_->setMaxVisibleItems(std::max(count + 2, 1));
    // With no server left the list holds only "All", while a previous "None" would ask for index
    // 1; the clamp brings it back to 0.
    channel_->setCurrentIndex(
        std::clamp(FilterChoices::channelIndex(previous, count), 0, channel_->count() - 1));
    // The new selection has not been applied yet: callers follow up with filterChanged().
    refilling_ = false;
}

void EventListPane::filterChanged() {
    EventFilter filter;
    if (server_->currentIndex() > 0) filter.server = server_->currentText().toStdString();
    const int count = channel_->count() > 1 ? channel_->count() - 2 : 0;
    filter.channel = FilterChoices::channelAt(channel_->currentIndex(), count);
    filter.live = liveFilterAt(live_->currentIndex());
    filter.log = logCategoryAt(log_->currentIndex());
    // Often nothing has changed, as when one more recorder is added under "All"; returning here
    // spares the rebuild and leaves the user's scroll position alone.
    if (filter == model_.list().filter()) return;
    model_.setFilter(filter);
    view_->scrollToBottom();
    updateActions();
}

void EventListPane::widenServerList() {
    int widest = 0;
    for (int i = 0; i < server_->count(); ++i)
        widest = std::max(widest, server_->fontMetrics().horizontalAdvance(server_->itemText(i)));
    // Widens only the popup, so long names can be read there while the drop-down still fits a
    // narrow dock.
    server_->view()->setMinimumWidth(widest + 32);
}

void EventListPane::updateActions() {
    const bool receiving = queue_.isReceiving();
    startAction_->setEnabled(!receiving);
    stopAction_->setEnabled(receiving);
    // Counts the rows that pass the filter, so a filter that hides everything also disables the
    // export.
    csvAction_->setEnabled(model_.list().rowCount() > 0);
}

void EventListPane::exportCsv() {
    publish();  // the file holds what the list shows
    const EventList& list = model_.list();
    // The proposed name below comes from row 0, the oldest one, which must exist.
    if (list.rowCount() == 0) return;
    const QString title = QStringLiteral("Saving file(CSV)...");
    const QString proposed = QString::fromStdString(proposedCsvName(list.row(0).dateTime));
    const QString path =
        chooser_ ? chooser_(title, proposed)
                 : chooseSavePath(this, title, proposed, QStringLiteral("CSV Files (*.csv)"));
    // An empty path means no file was chosen; the export ends without a message.
    if (path.isEmpty()) return;
    std::string reason;
    const bool saved = saveCsv(QFile::encodeName(path).toStdString(), list.rows(), &reason);
    // Both values go into one arg() call, so a "%2" within the path is not taken for the place of
    // the reason.
    const QString text = saved ? QStringLiteral("Success file save.")
                               : QStringLiteral("Failed to save file '%1': %2")
                                     .arg(path, QString::fromLocal8Bit(reason.c_str()));
    const PromptKind kind = saved ? PromptKind::Information : PromptKind::Warning;
    if (prompt_)
        prompt_(kind, text);
    else
        showMessageBox(this, kind, text);
}

}  // namespace events

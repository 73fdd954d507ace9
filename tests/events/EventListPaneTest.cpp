// The event list pane as the user meets it: Start and Stop, rows arriving from
// connection threads, the filters, and the CSV export with its messages.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QTableView>
#include <QTest>
#include <thread>
#include <vector>

#include "CsvParser.h"
#include "QtApp.h"
#include "events/EventListPane.h"
#include "support/TempDir.h"

namespace {

using events::EventListPane;
using events::EventQueue;
using events::PromptKind;

// Class 0 is used for live events, whose text is the channel number, and class 1 for log entries,
// whose text is the message. The default time is 2009-05-01 13:45:07 UTC.
protocol::EventNotice notice(uint16_t klass, uint16_t code, const std::string& text,
                             uint32_t time = 1241185507) {
    protocol::EventNotice n;
    n.eventClass = klass;
    n.code = code;
    n.time = time;
    n.text = text;
    return n;
}

class EventListPaneTest : public testing::Test {
  protected:
    void SetUp() override {
        // The expected date-times are written in UTC, so the zone is fixed here; tzset() makes the
        // C library take up the changed variable.
        setenv("TZ", "UTC", 1);
        tzset();
        pane_.setStartHook([this] { ++starts_; });
        // Prompts are recorded instead of shown, so no message box can hold up the test, and their
        // order and number can be checked.
        pane_.setPrompt([this](PromptKind kind, const QString& text) {
            prompts_.push_back((kind == PromptKind::Warning ? "warning: " : "info: ") +
                               text.toStdString());
        });
        pane_.resize(420, 300);
        pane_.show();
    }
    void TearDown() override {
        unsetenv("TZ");
        tzset();
    }

    QString cell(int row, int column) const {
        // Reads what the pane's model offers after filtering, so rows are numbered as shown, not
        // as they arrived.
        return pane_.model().index(row, column).data().toString();
    }
    std::vector<std::string> eventColumn() const {
        std::vector<std::string> out;
        for (int r = 0; r < pane_.model().rowCount(); ++r)
            out.push_back(cell(r, 2).toStdString());
        return out;
    }

    // Declared before pane_, which is constructed from it, so the queue also outlives the pane.
    EventQueue queue_;
    EventListPane pane_{queue_};
    int starts_ = 0;
    std::vector<std::string> prompts_;
};

TEST_F(EventListPaneTest, StartQueuesWhatConnectionThreadsPostAndTheTimerShowsIt) {
    queue_.post("DVR-1", ServerSession::Link::Event, notice(0, 1, "1"));
    EXPECT_EQ(queue_.size(), 0u) << "nothing is queued before Start";
    EXPECT_TRUE(pane_.startAction()->isEnabled());
    EXPECT_FALSE(pane_.csvAction()->isEnabled());
    pane_.startAction()->trigger();
    EXPECT_EQ(starts_, 1);
    EXPECT_FALSE(pane_.startAction()->isEnabled());
    std::thread producer([this] {
        queue_.post("DVR-1", ServerSession::Link::Event, notice(0, 0x0003, "4"));
        queue_.post("DVR-1", ServerSession::Link::Command,
                    notice(1, 250, "Setup changed. By Admin"));
    });
    // Once the thread is joined both events have been posted, and the wait below is only for the
    // pane's timer to fetch them.
    producer.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane_.model().rowCount() == 2; }, 2000));
    EXPECT_EQ(cell(0, 0), "DVR-1");
    EXPECT_EQ(cell(0, 1), "2009-05-01 13:45:07");
    // The code is a set of bits: 1 is motion and 2 an alarm input, so 0x0003 shows as "Arm+Mot".
    // The "4" in the text becomes the channel.
    EXPECT_EQ(cell(0, 2), "CH 4 Arm+Mot");
    EXPECT_FALSE(pane_.model().index(0, 0).data(Qt::DecorationRole).isNull());
    // The notice's text was "Setup changed. By Admin"; the cell shows only the part up to the full
    // stop.
    EXPECT_EQ(cell(1, 2), "Setup changed.");
    EXPECT_TRUE(pane_.csvAction()->isEnabled());
    pane_.stopAction()->trigger();
    queue_.post("DVR-1", ServerSession::Link::Event, notice(0, 1, "2"));
    EXPECT_EQ(queue_.size(), 0u) << "nothing is queued after Stop";
    // Clearing still works while the list is stopped.
    pane_.clearAction()->trigger();
    EXPECT_EQ(pane_.model().rowCount(), 0);
}

TEST_F(EventListPaneTest, FiltersOfferTheServersChannelsAndKindsAndHideRows) {
    pane_.serverAdded("DVR-4", 4);
    pane_.serverAdded("DVR-16", 16);
    // "All" and the two servers.
    ASSERT_EQ(pane_.serverFilter()->count(), 3);
    EXPECT_EQ(pane_.channelFilter()->count(), 18) << "All, 1..16 Channel, None";
    pane_.start();
    queue_.post("DVR-4", events::NoticePath::Command, notice(0, 1, "2"));
    queue_.post("DVR-16", events::NoticePath::Event, notice(0, 2, "12"));
    queue_.post("DVR-16", events::NoticePath::Event, notice(1, 250, "Setup changed."));
    queue_.post("DVR-16", events::NoticePath::Event, notice(1, 101, "Power On."));
    // Fetches the queue at once, so the test need not wait for the timer.
    pane_.drainNow();
    ASSERT_EQ(pane_.model().rowCount(), 4);
    events_test::snapshot(pane_, "event-list-pane");

    pane_.serverFilter()->setCurrentIndex(1);  // DVR-4
    // Choosing a server with four channels cuts the list to All, 1 to 4 and None.
    EXPECT_EQ(pane_.channelFilter()->count(), 6);
    EXPECT_EQ(pane_.channelFilter()->itemText(4), "4 Channel");
    EXPECT_EQ(eventColumn(), std::vector<std::string>{"CH 2 Motion"});
    pane_.serverFilter()->setCurrentIndex(0);
    pane_.channelFilter()->setCurrentIndex(17);  // None: log entries only
    EXPECT_EQ(eventColumn(), (std::vector<std::string>{"Setup changed.", "Power On."}));
    // Filters add up: with the channel still at None, this leaves one of the two log entries.
    pane_.logFilter()->setCurrentIndex(2);  // Setup
    EXPECT_EQ(eventColumn(), std::vector<std::string>{"Setup changed."});
    // Channel 12 and AlarmIn apply to live events only. The log filter still stands at Setup, so
    // "Setup changed." stays and "Power On." does not.
    pane_.channelFilter()->setCurrentIndex(12);
    pane_.liveFilter()->setCurrentIndex(1);  // AlarmIn
    EXPECT_EQ(eventColumn(), (std::vector<std::string>{"CH 12 AlarmIn", "Setup changed."}));

    // Channel 12 is selected at this moment, and it disappears along with the only server that has
    // it.
    pane_.serverRemoved("DVR-16");
    EXPECT_EQ(pane_.channelFilter()->count(), 6) << "only DVR-4's channels are left";
    pane_.serverRemoved("DVR-4");
    EXPECT_EQ(pane_.channelFilter()->count(), 1);
}

TEST_F(EventListPaneTest, AFloodKeepsTheLast1000RowsAndASelectionStaysOnItsRow) {
    pane_.start();
    for (int i = 0; i < 600; ++i)
        queue_.post("DVR-1", events::NoticePath::Event,
                    notice(1, 101, "Entry " + std::to_string(i)));
    pane_.drainNow();
    // Row 599 is "Entry 599". The 900 rows that follow make 1500, so the first 500 are dropped and
    // the selected entry moves to row 99.
    pane_.view()->selectRow(599);
    for (int i = 600; i < 1500; ++i)
        queue_.post("DVR-1", events::NoticePath::Event,
                    notice(1, 101, "Entry " + std::to_string(i)));
    pane_.drainNow();
    ASSERT_EQ(pane_.model().rowCount(), 1000);
    EXPECT_EQ(cell(0, 2), "Entry 500");
    EXPECT_EQ(cell(999, 2), "Entry 1499");
    const QModelIndexList selected = pane_.view()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(cell(selected[0].row(), 2), "Entry 599");
}

// Batches go into the list every turn and reach the views later: what a view
// asks for in between must still be the row it knows, and each publish must
// tell it exactly which rows went and came.
TEST(EventTableModelTest, ViewsStayConsistentThroughBatchesAndPublishes) {
    events::EventTableModel model;
    // Watches the model's signals and indexes throughout and, in Fatal mode, ends the program at
    // the first inconsistency.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    int next = 0;
    auto batch = [&](int count) {
        std::vector<events::QueuedEvent> b(static_cast<size_t>(count));
        // The number runs on across batches, so an entry's text tells its place in the whole
        // sequence.
        for (auto& e : b)
            e.record = {"S", 1, 101, 0, 0, "Entry " + std::to_string(next++)};
        model.addBatch(b);
    };
    auto text = [&](int row) { return model.index(row, 2).data().toString().toStdString(); };
    batch(300);
    model.publish();
    ASSERT_EQ(model.rowCount(), 300);
    batch(500);
    // 300 + 500 + 400 makes 1200 entries against a limit of 1000, so entries 0 to 199 are out.
    batch(400);  // 200 of the 300 the views know have left the list
    EXPECT_EQ(model.rowCount(), 300) << "the views learn of it only when published";
    EXPECT_EQ(text(199), "") << "a row that left shows nothing";
    EXPECT_EQ(text(200), "Entry 200");
    EXPECT_EQ(text(299), "Entry 299");
    model.publish();
    ASSERT_EQ(model.rowCount(), 1000);
    EXPECT_EQ(text(0), "Entry 200");
    EXPECT_EQ(text(999), "Entry 1199");
    // The sequence now reaches 3700 entries, of which the last 1000, from 2700 to 3699, remain.
    batch(2500);  // more than the list holds: every known row goes
    model.publish();
    ASSERT_EQ(model.rowCount(), 1000);
    EXPECT_EQ(text(0), "Entry 2700");
    // Every entry here is a log entry, so a filter without log entries empties the list, and the
    // batch published afterwards must not show either.
    model.setFilter({"", 0, events::LiveFilter::All, events::LogCategory::None});
    EXPECT_EQ(model.rowCount(), 0);
    batch(10);
    model.publish();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(EventListPaneTest, CsvExportWritesTheShownRowsAndSaysSo) {
    veyra_test::TempDir dir;
    QString proposed;
    // Stands in for the file dialog: it keeps the proposed name and places the file in the
    // temporary folder.
    pane_.setSavePathChooser([&](const QString& title, const QString& name) {
        EXPECT_EQ(title, "Saving file(CSV)...");
        proposed = name;
        return QString::fromStdString(dir.file(name.toStdString()));
    });
    pane_.start();
    // The comma, the quotes and the leading "=" each need special treatment in a CSV file.
    queue_.post("Lobby, east", events::NoticePath::Event, notice(1, 101, "=1+1 \"quoted\"."));
    queue_.post("DVR-2", events::NoticePath::Event, notice(0, 1, "3", 1241185510));
    // The client's own row goes out like any other.
    queue_.post({events::clientRecord("DVR-2", 1241185515, "Connection lost"),
                 events::NoticePath::Event, {}});
    pane_.drainNow();
    pane_.csvAction()->trigger();
    // The name is the first row's date-time with its colons turned into underscores, since some
    // file systems do not allow colons.
    EXPECT_EQ(proposed, "2009-05-01 13_45_07.csv");
    ASSERT_EQ(prompts_, std::vector<std::string>{"info: Success file save."});
    // The file is parsed back instead of compared as text, so the check is on the fields and not
    // on how they are quoted. The apostrophe expected before "=1+1" keeps a spreadsheet from
    // running it as a formula.
    auto parsed = events_test::parseCsv(veyra_test::readFile(dir.file(proposed.toStdString())));
    EXPECT_EQ(parsed, (std::vector<std::vector<std::string>>{
                          {"Server Name", "Date/Time", "Message"},
                          {"Lobby, east", "2009-05-01 13:45:07", "'=1+1 \"quoted\"."},
                          {"DVR-2", "2009-05-01 13:45:10", "CH 3 Motion"},
                          {"DVR-2", "2009-05-01 13:45:15", "Connection lost"}}));
}

TEST_F(EventListPaneTest, AFailedCsvWriteIsReportedWithItsReasonAndNeverAsSuccess) {
    veyra_test::TempDir dir;
    // A regular file takes the place of a folder in the target path, so opening it fails for every
    // user, even one whom permissions would not stop.
    ASSERT_TRUE(veyra_test::writeFile(dir.file("plain"), "x"));
    const std::string target = dir.file("plain/events.csv");
    pane_.setSavePathChooser(
        [&](const QString&, const QString&) { return QString::fromStdString(target); });
    pane_.start();
    queue_.post("DVR-1", events::NoticePath::Event, notice(0, 1, "1"));
    pane_.drainNow();
    pane_.csvAction()->trigger();
    // Exactly one prompt, so a success message cannot have followed the warning.
    ASSERT_EQ(prompts_.size(), 1u);
    EXPECT_EQ(prompts_[0], "warning: Failed to save file '" + target + "': Not a directory");
}

}  // namespace

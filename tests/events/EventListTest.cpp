// The event list's queue, stored events, rows, filters and duplicate rule,
// without a window.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "events/EventFilter.h"
#include "events/EventList.h"
#include "events/EventQueue.h"

namespace {

using events::EventFilter;
using events::EventList;
using events::EventQueue;
using events::EventRecord;
using events::LiveFilter;
using events::LogCategory;
using events::NoticePath;
using events::QueuedEvent;

// A notice of class 0 is a camera event: the kinds of event travel as bits in code and the channel
// as decimal text, so cameraNotice(2, 1) carries the text "2". The queue tests also use that text
// as a serial number, to see which notices survived and in what order.
protocol::EventNotice cameraNotice(int channel, uint16_t bits, uint32_t time = 1241185507) {
    protocol::EventNotice n;
    n.eventClass = 0;
    n.code = bits;
    n.time = time;
    n.text = std::to_string(channel);
    return n;
}

// Builds a record as the list stores it, without going through the queue. Bit 1 shows as motion
// and bit 2 as alarm input. The time is fixed, so equal arguments give identical records, which
// the duplicate test relies on.
EventRecord camera(const std::string& server, int channel, uint16_t bits) {
    return {server, 0, bits, 1241185507, 0, std::to_string(channel)};
}

// For a log entry the text is the message itself, and code is a number from the log ranges instead
// of a set of bits.
EventRecord logEntry(const std::string& server, uint16_t code, const std::string& text) {
    return {server, 1, code, 1241185507, 0, text};
}

// Posting is refused with false until setReceiving(true), and also for an empty server name. Both
// refusals count as ignored, which gives the 2 at the end, and neither leaves anything for
// takeAll.
TEST(EventQueueTest, QueuesOnlyWhileReceivingAndWithAServerName) {
    EventQueue queue;
    EXPECT_FALSE(queue.post("DVR-1", NoticePath::Event, cameraNotice(1, 1)));
    queue.setReceiving(true);
    EXPECT_FALSE(queue.post("", NoticePath::Event, cameraNotice(1, 1)));
    EXPECT_TRUE(queue.post("DVR-1", ServerSession::Link::Command, cameraNotice(2, 1)));
    std::vector<QueuedEvent> taken;
    ASSERT_EQ(queue.takeAll(taken), 1u);
    EXPECT_EQ(taken[0].record.serverName, "DVR-1");
    EXPECT_EQ(taken[0].record.text, "2");
    EXPECT_EQ(taken[0].path, NoticePath::Command);
    EXPECT_EQ(queue.stats().ignored, 2u);
}

// Notices 0 to 1000 meet a capacity of 1000: number 0 is dropped, so the drain runs from 1 to
// 1000. In the second round 1500 notices lose their first 500 and leave 500 to 1499.
TEST(EventQueueTest, The1001stNoticeDropsTheOldest) {
    EventQueue queue;
    queue.setReceiving(true);
    for (int i = 0; i < 1001; ++i)
        queue.post("DVR-1", NoticePath::Event, cameraNotice(i, 1));
    EXPECT_EQ(queue.size(), 1000u);
    std::vector<QueuedEvent> taken;
    ASSERT_EQ(queue.takeAll(taken), 1000u);
    EXPECT_EQ(taken.front().record.text, "1");
    EXPECT_EQ(taken.back().record.text, "1000");
    EXPECT_EQ(queue.stats().dropped, 1u);
    // After a drain the ring starts over and keeps its order.
    for (int i = 0; i < 1500; ++i)
        queue.post("DVR-1", NoticePath::Event, cameraNotice(i, 1));
    // Cleared so that front() is the oldest notice of the second round, whether or not takeAll
    // appends.
    taken.clear();
    ASSERT_EQ(queue.takeAll(taken), 1000u);
    EXPECT_EQ(taken.front().record.text, "500");
    EXPECT_EQ(taken.back().record.text, "1499");
}

// Four threads post 20000 notices each while this thread alone drains. A producer's notices must
// come out in the order it posted them, and a notice must be either taken or counted as dropped.
TEST(EventQueueTest, ManyProducersAndOneConsumerLoseNothingButTheDropped) {
    EventQueue queue;
    queue.setReceiving(true);
    constexpr int kProducers = 4, kEach = 20000;
    std::atomic<int> running{kProducers};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            for (int i = 0; i < kEach; ++i)
                queue.post("DVR-" + std::to_string(p), NoticePath::Event, cameraNotice(i, 1));
            // Counted down after the producer's last post, so once running reads 0 no further
            // notice can arrive.
            --running;
        });
    uint64_t taken = 0;
    std::vector<int> last(kProducers, -1);
    std::vector<QueuedEvent> batch;
    bool ordered = true;
    // running is read first on purpose: when it is 0, an empty queue really is the end. Reading
    // the size first could see an empty queue just before a last post and leave that notice
    // behind.
    while (running > 0 || queue.size() > 0) {
        // A slow consumer, so that the queue overflows now and then.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        batch.clear();
        taken += queue.takeAll(batch);
        for (const QueuedEvent& e : batch) {
            const int p = e.record.serverName.back() - '0';
            const int i = std::stoi(e.record.text);
            // Only growth is required, not steps of one, because dropped notices leave gaps: 5
            // then 900 passes, while a repeat or a step back clears ordered for good.
            ordered = ordered && i > last[size_t(p)];
            last[size_t(p)] = i;
        }
    }
    for (auto& t : producers)
        t.join();
    EXPECT_TRUE(ordered) << "each producer's notices keep their order";
    const EventQueue::Stats stats = queue.stats();
    EXPECT_EQ(stats.posted, uint64_t(kProducers * kEach));
    // posted includes notices that were dropped later: of 80000 posted with, say, 30000 dropped,
    // 50000 must have been taken.
    EXPECT_EQ(taken + stats.dropped, stats.posted);
    EXPECT_GT(stats.dropped, 0u) << "the queue never overflowed: the test shows nothing";
}

// i % 16 + 1 puts channel 1 at the front and channel 2 behind it, so the first row changing from
// CH 1 to CH 2 shows that just one event left.
TEST(EventListTest, The1001stEventPushesOutTheOldestAndItsRow) {
    EventList list;
    for (int i = 0; i < 1000; ++i)
        list.add(camera("DVR-1", i % 16 + 1, 1));
    ASSERT_EQ(list.rowCount(), 1000u);
    EXPECT_EQ(list.row(0).message, "CH 1 Motion");
    EventList::Change change = list.add(logEntry("DVR-1", 101, "Power On."));
    EXPECT_EQ(list.storedCount(), 1000u);
    EXPECT_EQ(change.removedRows, 1u);
    EXPECT_EQ(change.appendedRows, 1u);
    EXPECT_EQ(list.row(0).message, "CH 2 Motion");
    EXPECT_EQ(list.row(999).message, "Power On.");
}

// removedRows counts rows that were on view before the call, not stored events. The filter shows
// the 300 odd-numbered motion events of the 600; the alarm inputs leave without a row to remove.
TEST(EventListTest, ABatchLargerThanTheListReportsTheRowsAViewMustMove) {
    EventList list;
    list.setFilter({"", EventFilter::kAllChannels, LiveFilter::Motion, LogCategory::All});
    for (int i = 0; i < 600; ++i)
        list.add(camera("DVR-1", 1, i % 2 ? 1 : 2));  // half of them motion
    ASSERT_EQ(list.rowCount(), 300u);
    // Only the records are filled in below. Path and arrival time stay alike for the whole batch,
    // so the equal events are not taken for copies from two connections.
    std::vector<QueuedEvent> batch(1000);
    for (int i = 0; i < 1000; ++i)
        batch[size_t(i)].record = camera("DVR-1", 2, 1);
    EventList::Change change = list.add(batch);
    // All 600 old events left; so did the 300 old rows; 1000 new rows remain.
    EXPECT_EQ(change.removedRows, 300u);
    EXPECT_EQ(change.appendedRows, 1000u);
    EXPECT_EQ(list.rowCount(), 1000u);
    EXPECT_EQ(list.row(0).message, "CH 2 Motion");
}

// The channel filter concerns camera events only, so log entries pass with channel 4 and with
// "None". The live filter tests bits: code 3 has both and passes AlarmIn as well as Motion. The
// client's own rows appear under All and Connection, but not under Error.
TEST(EventListTest, FiltersPassByServerChannelLiveAndLogCategory) {
    EventList list;
    list.add(camera("A", 4, 0x0003));
    list.add(camera("A", 2, 0x0001));
    list.add(camera("B", 4, 0x0002));
    list.add(logEntry("A", 250, "Setup changed."));
    list.add(logEntry("B", 9001, "Disk error. Replace it."));
    // The client's own rows, whatever code they carry.
    list.add(events::clientRecord("B", 1241185510, "Connection lost"));
    list.add(events::clientRecord("B", 1241185515, "Connection restored"));
    struct {
        EventFilter filter;
        std::vector<std::string> messages;
    } cases[] = {
        {{},
         {"CH 4 Arm+Mot", "CH 2 Motion", "CH 4 AlarmIn", "Setup changed.", "Disk error.",
          "Connection lost", "Connection restored"}},
        {{"A", 0, LiveFilter::All, LogCategory::All},
         {"CH 4 Arm+Mot", "CH 2 Motion", "Setup changed."}},
        {{"", 4, LiveFilter::All, LogCategory::All},
         {"CH 4 Arm+Mot", "CH 4 AlarmIn", "Setup changed.", "Disk error.", "Connection lost",
          "Connection restored"}},
        // "None" hides every event but keeps the log entries.
        {{"", EventFilter::kNoChannel, LiveFilter::All, LogCategory::All},
         {"Setup changed.", "Disk error.", "Connection lost", "Connection restored"}},
        {{"", 0, LiveFilter::AlarmIn, LogCategory::None}, {"CH 4 Arm+Mot", "CH 4 AlarmIn"}},
        {{"", 0, LiveFilter::Motion, LogCategory::Setup},
         {"CH 4 Arm+Mot", "CH 2 Motion", "Setup changed."}},
        {{"", 0, LiveFilter::None, LogCategory::System}, {}},
        {{"B", 0, LiveFilter::None, LogCategory::Error}, {"Disk error."}},
        {{"", EventFilter::kNoChannel, LiveFilter::All, LogCategory::Connection},
         {"Connection lost", "Connection restored"}},
    };
    // One list takes the filters in turn, so setFilter has to rebuild the rows from the stored
    // events, including those the previous filter hid.
    for (const auto& c : cases) {
        list.setFilter(c.filter);
        std::vector<std::string> shown;
        for (const auto& row : list.rows())
            shown.push_back(row.message);
        EXPECT_EQ(shown, c.messages)
            << "server '" << c.filter.server << "' channel " << c.filter.channel;
    }
}

// Bit 4 is neither motion nor alarm input, so the message ends after "CH 3 ". The icon depends on
// how the row was made: the log icon on arrival, another once setFilter rebuilds the rows, even
// with a filter that hides nothing.
TEST(EventListTest, AnEventWithoutBitsTakesTheRebuiltIconAfterAFilterChange) {
    EventList list;
    list.add(camera("A", 3, 0x0004));
    EXPECT_EQ(list.row(0).icon, events::kIconLog);
    list.setFilter({});
    EXPECT_EQ(list.row(0).icon, events::kIconNoneRebuilt);
    EXPECT_EQ(list.row(0).message, "CH 3 ");
}

// start is static, so the calls share one origin and the offsets between entries are exact,
// however long the calls take.
QueuedEvent arrival(const EventRecord& r, NoticePath path, int ms) {
    static const auto start = std::chrono::steady_clock::now();
    return {r, path, start + std::chrono::milliseconds(ms)};
}

// A copy needs the same record, the other connection and an arrival within a second. The notice at
// 300 pairs with the one at 0 and is dropped. The one at 400 is on the other path from 300 but
// still gets a row, because a pair is used up once made. 1900 is 1500 ms after 400, hence a new
// row. With Power On at 2100 as the second duplicate, eight notices leave six rows.
TEST(EventListTest, ANoticeOnBothConnectionsWithinASecondGivesOneRow) {
    EventList list;
    const EventRecord motion = camera("A", 1, 1);
    std::vector<QueuedEvent> batch = {
        arrival(motion, NoticePath::Event, 0),
        arrival(motion, NoticePath::Command, 300),  // the same notice again: one row
        arrival(motion, NoticePath::Event, 400),    // a second genuine notice on one path
        arrival(camera("B", 1, 1), NoticePath::Command, 450),  // another recorder
        arrival(motion, NoticePath::Command, 1900),  // too late to pair with the one at 400
        arrival(logEntry("A", 101, "Power On."), NoticePath::Event, 2000),
        arrival(logEntry("A", 101, "Power On."), NoticePath::Command, 2100),
        arrival(logEntry("A", 101, "Power Off."), NoticePath::Command, 2200),  // other text
    };
    EventList::Change change = list.add(batch);
    EXPECT_EQ(change.duplicates, 2u);
    std::vector<std::string> shown;
    for (const auto& row : list.rows())
        shown.push_back(row.source + " " + row.message);
    EXPECT_EQ(shown, (std::vector<std::string>{"A CH 1 Motion", "A CH 1 Motion", "B CH 1 Motion",
                                               "A CH 1 Motion", "A Power On.", "A Power Off."}));
}

// With no server known only "All" is offered, without "None", and the list returns to that after
// the last removal. The size of 18 is "All", the 16 channels of the largest server and "None".
TEST(FilterChoicesTest, ChannelEntriesFollowTheChosenServer) {
    events::FilterChoices choices;
    EXPECT_EQ(choices.channelEntries(""), (std::vector<std::string>{"All"}));
    EXPECT_TRUE(choices.serverAdded("DVR-16", 16));
    EXPECT_TRUE(choices.serverAdded("DVR-4", 4));
    // Adding a known server with the same channel count changes nothing, which false reports.
    EXPECT_FALSE(choices.serverAdded("DVR-4", 4));
    EXPECT_EQ(choices.serverEntries(), (std::vector<std::string>{"All", "DVR-16", "DVR-4"}));
    auto four = choices.channelEntries("DVR-4");
    EXPECT_EQ(four, (std::vector<std::string>{"All", "1 Channel", "2 Channel", "3 Channel",
                                              "4 Channel", "None"}));
    // "All" servers offers every channel any of them has.
    EXPECT_EQ(choices.channelEntries("").size(), 18u);
    // channelAt turns an index in the channel list into a filter value, given the number of
    // channels: with 4 channels, 0 is "All", 3 is channel 3 and 4 + 1 = 5 is the closing "None".
    EXPECT_EQ(events::FilterChoices::channelAt(0, 4), EventFilter::kAllChannels);
    EXPECT_EQ(events::FilterChoices::channelAt(3, 4), 3);
    EXPECT_EQ(events::FilterChoices::channelAt(5, 4), EventFilter::kNoChannel);
    EXPECT_TRUE(choices.serverRemoved("DVR-16"));
    EXPECT_TRUE(choices.serverRemoved("DVR-4"));
    EXPECT_EQ(choices.channelEntries(""), (std::vector<std::string>{"All"}));
}

}  // namespace

#include <gtest/gtest.h>

#include <thread>

#include "media/CReadQueue.h"

namespace {

std::unique_ptr<CGop> gopFor(uint8_t ch, uint32_t start) {
    auto gop = std::make_unique<CGop>(2000);
    CDataHdr h;
    h.setCh(ch);
    h.setType(1);
    h.setTime(start, 0);
    uint8_t payload[1] = {0};
    h.setSize(1);
    gop->add(h, payload, 1);
    return gop;
}

TEST(CReadQueueTest, QueuesPerChannelInOrder) {
    CReadQueue q;
    EXPECT_EQ(q.push(nullptr), 0);
    EXPECT_EQ(q.total(), 0);
    for (uint32_t start : {10u, 20u, 30u})
        EXPECT_EQ(q.push(gopFor(2, start)), 0);
    EXPECT_EQ(q.push(gopFor(5, 99)), 0);
    EXPECT_EQ(q.count(2), 3);
    EXPECT_EQ(q.count(5), 1);
    EXPECT_EQ(q.total(), 4);
    ASSERT_NE(q.front(2), nullptr);
    EXPECT_EQ(q.front(2)->header().start(), 10u);
    EXPECT_EQ(q.count(2), 3);  // front leaves it queued
    for (uint32_t start : {10u, 20u, 30u}) {
        auto gop = q.pop(2);
        ASSERT_TRUE(gop);
        EXPECT_EQ(gop->header().start(), start);
    }
    EXPECT_EQ(q.pop(2), nullptr);
    EXPECT_EQ(q.front(2), nullptr);
    EXPECT_EQ(q.total(), 1);
    q.clear();
    EXPECT_EQ(q.total(), 0);
}

TEST(CReadQueueTest, ChannelsOutsideTheQueuesAreRefused) {
    CReadQueue q;
    // A GOP whose header names channel 16 cannot be queued (it is deleted).
    EXPECT_EQ(q.push(gopFor(15, 1)), 0);
    auto stray = std::make_unique<CGop>(2000);
    CDataHdr h;
    h.setCh(16);
    h.setType(2);
    uint8_t payload[1] = {0};
    h.setSize(1);
    ASSERT_EQ(stray->add(h, payload, 1), 0);
    EXPECT_EQ(q.push(std::move(stray)), -1);
    EXPECT_EQ(q.total(), 1);
    for (int ch : {-1, 16, 1000}) {
        EXPECT_EQ(q.pop(ch), nullptr);
        EXPECT_EQ(q.front(ch), nullptr);
        EXPECT_EQ(q.count(ch), 0);
    }
}

TEST(CReadQueueTest, AHeldFrontOutlivesAClearOnAnotherThread) {
    // The playback thread holds the front GOP while the command connection's
    // thread clears the queue for a new search: what it holds stays valid.
    CReadQueue q;
    q.push(gopFor(3, 77));
    std::shared_ptr<CGop> held = q.front(3);
    std::thread other([&] { q.clear(); });
    other.join();
    EXPECT_EQ(q.total(), 0);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->header().start(), 77u);
    CDataHdr h;
    uint8_t* payload = nullptr;
    ASSERT_TRUE(held->frame(0, &h, &payload));
    payload[0] = 5;  // the frame path may write into it
    EXPECT_EQ(payload[0], 5);
}

TEST(CReadQueueTest, ProducerAndConsumerThreads) {
    // The command connection pushes while the playback thread pops; every
    // GOP arrives once and in order per channel.
    CReadQueue q;
    constexpr int kPerChannel = 300;
    std::thread producer([&] {
        for (int i = 0; i < kPerChannel; ++i)
            for (uint8_t ch : {0, 7, 15})
                q.push(gopFor(ch, uint32_t(i + 1)));
    });
    uint32_t next[16] = {};
    int got = 0;
    while (got < 3 * kPerChannel) {
        for (int ch : {0, 7, 15}) {
            if (auto gop = q.pop(ch)) {
                EXPECT_EQ(gop->header().start(), ++next[ch]);
                ++got;
            }
        }
    }
    producer.join();
    EXPECT_EQ(q.total(), 0);
}

}  // namespace

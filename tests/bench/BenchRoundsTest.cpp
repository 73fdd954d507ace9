#include "support/BenchRounds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bench::BenchRounds;

TEST(BenchStatistics, MedianAndSpread) {
    struct Case {
        std::vector<double> values;
        double median;
        double spread;
    };
    const Case cases[] = {
        {{}, 0, 0},
        {{3}, 3, 1},
        {{5, 1, 3}, 3, 5},
        {{4, 1, 3, 2}, 2.5, 4},   // even count: mean of the middle two
        {{0, 2, 1}, 1, 0},        // no spread against a zero
        {{1, 1, 9, 1, 1}, 1, 9},  // one disturbed round moves the spread, not the median
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(bench::median(c.values), c.median);
        EXPECT_DOUBLE_EQ(bench::spread(c.values), c.spread);
        bench::Ratio r = bench::ratioOf(c.values);
        EXPECT_DOUBLE_EQ(r.median, c.median);
        EXPECT_DOUBLE_EQ(r.spread, c.spread);
        EXPECT_EQ(r.perRound, c.values);
    }
}

// A clock that moves only when a unit of work says so.
struct FakeClock {
    bench::Times now;
    void spend(double wall, double cpu) {
        now.wall += wall;
        now.cpu += cpu;
    }
};

TEST(BenchRounds, AlternatesSidesInRoundsOfAtLeastTheRoundLength) {
    FakeClock clock;
    std::string log;
    BenchRounds rounds({.rounds = 5, .roundSeconds = 0.5, .now = [&] { return clock.now; }});
    int a = rounds.addSide(
        "a",
        [&] {
            log += 'A';
            clock.spend(0.2, 0.1);
        },
        1, [&] { log += '['; });
    int b = rounds.addSide("b", [&] {
        log += 'B';
        clock.spend(0.3, 0.3);
    });
    rounds.run();

    // One unit each to warm up, then each round repeats a side's unit until
    // 0.5 s passed: 3 units of A (0.6 s), 2 of B (0.6 s).
    EXPECT_EQ(log, "[AB[AAABB[AAABB[AAABB[AAABB[AAABB");
    for (double seconds : rounds.itemSeconds(a))
        EXPECT_NEAR(seconds, 0.2, 1e-9);
    bench::Ratio wall = rounds.ratio(b, a);
    ASSERT_EQ(wall.perRound.size(), 5u);
    EXPECT_NEAR(wall.median, 1.5, 1e-9);
    EXPECT_NEAR(wall.spread, 1, 1e-9);
    EXPECT_NEAR(rounds.ratio(b, a, bench::Clock::kCpu).median, 3, 1e-9);
    EXPECT_NEAR(rounds.rate(a), 5, 1e-9);
    EXPECT_NEAR(rounds.rate(b, bench::Clock::kCpu), 1 / 0.3, 1e-9);
}

TEST(BenchRounds, WarmUpRoundsRunWholeAndAreNotCounted) {
    FakeClock clock;
    int unit = 0;
    // The first two whole rounds are slow (memory touched for the first
    // time); only the later ones may count.
    BenchRounds rounds({.rounds = 3,
                        .roundSeconds = 0.5,
                        .warmUpRounds = 2,
                        .now = [&] { return clock.now; }});
    int a = rounds.addSide("a", [&] {
        ++unit;
        clock.spend(unit <= 3 ? 2.0 : 0.5, 0.5);
    });
    rounds.run();
    // The warm-up unit and two warm-up rounds of one unit each, then three
    // counted rounds of one unit each.
    EXPECT_EQ(unit, 6);
    ASSERT_EQ(rounds.itemSeconds(a).size(), 3u);
    for (double seconds : rounds.itemSeconds(a))
        EXPECT_NEAR(seconds, 0.5, 1e-9);
}

TEST(BenchRounds, ComparesPerItemAndPairsEachRoundWithItsNeighbour) {
    FakeClock clock;
    int round = -1;  // 0: the warm-up, then rounds 1 to 5
    // Seconds per unit in the warm-up and each round: the machine is twice
    // as slow in round 3 for both sides, and round 5 disturbs only the second.
    const double oneCost[] = {0.5, 0.5, 0.5, 1.0, 0.5, 0.5};
    const double fourCost[] = {0.5, 0.5, 0.5, 1.0, 0.5, 2.0};
    BenchRounds rounds({.rounds = 5, .roundSeconds = 0.5, .now = [&] { return clock.now; }});
    // One pane decoding 10 pictures a unit against four decoding 40.
    int one = rounds.addSide(
        "one",
        [&] {
            ++round;
            clock.spend(oneCost[round], 0.5);
        },
        10);
    int four = rounds.addSide(
        "four", [&] { clock.spend(fourCost[round], 0.5); }, 40);
    rounds.run();

    bench::Ratio scaling = rounds.ratio(one, four);
    ASSERT_EQ(scaling.perRound.size(), 5u);
    EXPECT_NEAR(scaling.perRound[2], 4, 1e-9);
    EXPECT_NEAR(scaling.perRound[4], 1, 1e-9);
    EXPECT_NEAR(scaling.median, 4, 1e-9);
    EXPECT_NEAR(scaling.spread, 4, 1e-9);
    EXPECT_NEAR(rounds.rate(one), 20, 1e-9);
}

TEST(BenchFigures, PrintsFigureAndSpreadLines) {
    testing::internal::CaptureStdout();
    bench::printFigure("frame_path_fps_1", 612.44, "fps", 1);
    bench::printRatio("frame_path_vs_raw_1", bench::ratioOf({1.0, 1.1, 0.9}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "figure frame_path_fps_1 612.4 fps\n"
              "figure frame_path_vs_raw_1 1.000 ratio\n"
              "figure frame_path_vs_raw_1_spread 1.222 ratio\n");
}

}  // namespace

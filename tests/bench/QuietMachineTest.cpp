#include "support/QuietMachine.h"

#include <gtest/gtest.h>

namespace {

TEST(QuietMachine, CpuLinesAreReadWithIdleApartFromDiskWaitsAndStealApart) {
    struct Case {
        const char* line;
        bool valid;
        uint64_t total;
        uint64_t idle;
        uint64_t steal;
    };
    const Case cases[] = {
        // user nice system idle iowait irq softirq steal guest guest_nice
        {"cpu  100 0 50 800 40 5 5 7 30 0", true, 1007, 800, 7},  // guests counted in user already
        {"cpu 1 2 3 4", true, 10, 4, 0},                          // older kernels: four counters
        {"cpu 1 2 3", false, 6, 0, 0},
        {"cpu0 100 0 50 800 40 5 5 0", false, 0, 0, 0},  // one core, not all
        {"intr 5 6 7 8", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const bench::CpuTicks t = bench::parseCpuLine(c.line);
        EXPECT_EQ(t.valid, c.valid) << c.line;
        if (!c.valid) continue;
        EXPECT_EQ(t.total, c.total) << c.line;
        EXPECT_EQ(t.idle, c.idle) << c.line;
        EXPECT_EQ(t.steal, c.steal) << c.line;
    }
}

TEST(QuietMachine, IdleShareIsTheIdleTicksOverAllTicksBetweenReadings) {
    const bench::CpuTicks a = bench::parseCpuLine("cpu 100 0 100 800 0 0 0 0");
    EXPECT_DOUBLE_EQ(bench::idleShare(a, bench::parseCpuLine("cpu 110 0 110 980 0 0 0 0")), 0.9);
    // Waiting for the disk is busy, not quiet.
    EXPECT_DOUBLE_EQ(bench::idleShare(a, bench::parseCpuLine("cpu 100 0 100 850 150 0 0 0")), 0.25);
    // No time passed, a counter went back, or a reading failed: nothing to tell.
    EXPECT_EQ(bench::idleShare(a, a), 0);
    EXPECT_EQ(bench::idleShare(a, bench::parseCpuLine("cpu 200 0 100 700 0 0 0 0")), 0);
    EXPECT_EQ(bench::idleShare(a, bench::CpuTicks{}), 0);
}

TEST(QuietMachine, ThisMachinesCountersCanBeRead) {
    EXPECT_TRUE(bench::readCpuTicks().valid);
}

}  // namespace

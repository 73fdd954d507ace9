#pragma once

// Waiting for the machine to be quiet before measuring something that other
// programs disturb (a timer's jitter, say): the benchmarks before it leave
// the disk writing back their files and their children ending for a while
// after they stopped, and a measurement taken then shows their load.
//
//   bench::Quiet q = bench::waitForQuiet();     // flushes, waits up to 60 s
//   printf("# idle %.0f %% after %.1f s\n", q.idleShare * 100, q.waitedSeconds);

#include <cstdint>
#include <string>

namespace bench {

// The counters of the "cpu" line of /proc/stat (all cores), in clock ticks.
struct CpuTicks {
    uint64_t total = 0;
    uint64_t idle = 0;   // idle only: time waiting for the disk is not quiet
    uint64_t steal = 0;  // a virtual machine's cores running someone else
    bool valid = false;
};

// Parses a "cpu  user nice system idle iowait irq softirq steal ..." line;
// not valid unless it has at least the first four counters.
CpuTicks parseCpuLine(const std::string& line);
// The share of time all cores were idle between two readings; 0 when the
// readings are invalid or no time passed.
double idleShare(const CpuTicks& before, const CpuTicks& after);
// The "cpu" line of /proc/stat now.
CpuTicks readCpuTicks();

struct Quiet {
    bool quiet = false;        // the goal was reached before the time ran out
    double idleShare = 0;      // over the last window
    double waitedSeconds = 0;  // flushing included
};

// Flushes the file systems' dirty pages (sync), then waits until the cores
// were at least `idleGoal` idle over a window of `windowSeconds`, at most
// `maxSeconds` in all.
Quiet waitForQuiet(double idleGoal = 0.9, double windowSeconds = 1.0, double maxSeconds = 60.0);

}  // namespace bench

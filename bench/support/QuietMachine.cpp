/*
 * Measures how idle the machine is from pairs of readings of the counters in /proc/stat, and
 * repeats that after a flush until the idle share reaches a goal or the time is used up. Each
 * round takes a fresh pair, so load from an earlier window does not weigh on a later one.
 */
#include "support/QuietMachine.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace bench {

CpuTicks parseCpuLine(const std::string& line) {
    CpuTicks t;
    std::istringstream in(line);
    std::string name;
    if (!(in >> name) || name != "cpu") return t;
    uint64_t value = 0;
    int fields = 0;
    while (in >> value) {
        // user nice system idle iowait irq softirq steal; guest and
        // guest_nice are already counted in user and nice.
        if (fields < 8) t.total += value;
        if (fields == 3) t.idle = value;
        if (fields == 7) t.steal = value;
        ++fields;
    }
    t.valid = fields >= 4;
    return t;
}

double idleShare(const CpuTicks& before, const CpuTicks& after) {
    // The counters are unsigned, so a reading that went backwards must be turned away before the
    // subtraction, which would wrap to a huge number.
    if (!before.valid || !after.valid || after.total <= before.total || after.idle < before.idle)
        return 0;
    return double(after.idle - before.idle) / double(after.total - before.total);
}

CpuTicks readCpuTicks() {
    std::ifstream in("/proc/stat");
    std::string line;
    if (!std::getline(in, line)) return {};
    return parseCpuLine(line);
}

Quiet waitForQuiet(double idleGoal, double windowSeconds, double maxSeconds) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto seconds = [&] {
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    sync();
    Quiet q;
    for (;;) {
        const CpuTicks before = readCpuTicks();
        std::this_thread::sleep_for(std::chrono::duration<double>(windowSeconds));
        q.idleShare = idleShare(before, readCpuTicks());
        q.waitedSeconds = seconds();
        if (q.idleShare >= idleGoal) {
            q.quiet = true;
            return q;
        }
        // Gives up when another whole window would not fit: with 1 s windows and a 60 s limit,
        // 59.2 s waited ends here, and q keeps the last share.
        if (q.waitedSeconds + windowSeconds > maxSeconds) return q;
    }
}

}  // namespace bench

/*
 * Times units of work and turns the clock readings into seconds per item, ratios and rates. Sides
 * are added first, then run fills their rounds, and the results are computed from those rounds on
 * request; before a run they come out empty or zero. Since a run visits all sides within one
 * round, entry i of one side's list was measured next to entry i of another's, and the ratios rely
 * on that pairing.
 */
#include "support/BenchRounds.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

namespace bench {

Times processTimes() {
    Times t;
    // Counted from the clock's own epoch, so only the difference of two readings means anything.
    t.wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    t.cpu = double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
    return t;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t mid = values.size() / 2;
    // For 1, 2, 4, 9 mid is 2 and the result (2 + 4) / 2 = 3; for three values mid is 1, the
    // middle one.
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double spread(const std::vector<double>& values) {
    if (values.empty()) return 0;
    auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    return *lo > 0 ? *hi / *lo : 0;
}

Ratio ratioOf(std::vector<double> perRound) {
    Ratio r;
    r.median = median(perRound);
    r.spread = spread(perRound);
    // Moved last, because the median and spread above still read the values.
    r.perRound = std::move(perRound);
    return r;
}

BenchRounds::BenchRounds() : BenchRounds(Options{}) {}

BenchRounds::BenchRounds(Options options) : options_(std::move(options)) {
    // Calling an empty std::function throws, so a caller's empty clock is replaced here.
    if (!options_.now) options_.now = processTimes;
    options_.rounds = std::max(options_.rounds, 1);
    options_.warmUpRounds = std::max(options_.warmUpRounds, 0);
}

int BenchRounds::addSide(std::string name, std::function<void()> unit, double work,
                         std::function<void()> prepare) {
    Side side;
    side.name = std::move(name);
    side.unit = std::move(unit);
    // itemSeconds divides by this, so it must stay above 0.
    side.work = work > 0 ? work : 1;
    side.prepare = std::move(prepare);
    sides_.push_back(std::move(side));
    return int(sides_.size()) - 1;
}

BenchRounds::Round BenchRounds::runRound(Side& side, bool warmUp) {
    if (side.prepare) side.prepare();
    Round round;
    const Times start = options_.now();
    // The unit runs before the first time check, so units is at least 1. With 0.5 s rounds and a
    // unit of 0.2 s, the loop stops after the third unit, at 0.6 s.
    do {
        side.unit();
        ++round.units;
        Times now = options_.now();
        round.times = {now.wall - start.wall, now.cpu - start.cpu};
    } while (!warmUp && round.times.wall < options_.roundSeconds);
    return round;
}

void BenchRounds::run() {
    const bool verbose = std::getenv("VEYRA_BENCH_VERBOSE") != nullptr;
    // One unit of each side first: it pays for cold caches and first
    // allocations and is not counted.
    for (Side& side : sides_) {
        // A second run replaces the earlier rounds instead of adding to them.
        side.rounds.clear();
        Round warm = runRound(side, true);
        if (verbose)
            std::fprintf(stderr, "# warm-up %s: %.3f s wall, %.3f s cpu\n", side.name.c_str(),
                         warm.times.wall, warm.times.cpu);
    }
    const int total = options_.warmUpRounds + options_.rounds;
    for (int round = 0; round < total; ++round)
        for (Side& side : sides_) {
            Round r = runRound(side, false);
            const bool counted = round >= options_.warmUpRounds;
            if (counted) side.rounds.push_back(r);
            if (verbose)
                std::fprintf(stderr, "# %s %d %s: %d units, %.3f s wall, %.3f s cpu\n",
                             counted ? "round" : "warm-up round",
                             counted ? round - options_.warmUpRounds + 1 : round + 1,
                             side.name.c_str(), r.units, r.times.wall, r.times.cpu);
        }
}

std::vector<double> BenchRounds::itemSeconds(int side, Clock clock) const {
    // A negative index turns into a huge size_t, so at() throws for it too.
    const Side& s = sides_.at(size_t(side));
    std::vector<double> out;
    // Three units of 100 items in 0.6 s give 0.6 / 300 = 0.002 s per item.
    for (const Round& r : s.rounds)
        out.push_back((clock == Clock::kWall ? r.times.wall : r.times.cpu) / (r.units * s.work));
    return out;
}

Ratio BenchRounds::ratio(int side, int base, Clock clock) const {
    std::vector<double> a = itemSeconds(side, clock);
    std::vector<double> b = itemSeconds(base, clock);
    std::vector<double> perRound;
    // A base round that measured 0 s is left out, so perRound can be shorter than the number of
    // rounds.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (b[i] > 0) perRound.push_back(a[i] / b[i]);
    return ratioOf(std::move(perRound));
}

double BenchRounds::rate(int side, Clock clock) const {
    double seconds = median(itemSeconds(side, clock));
    // Inverts the median time: 0.002 s per item gives 500 items per second.
    return seconds > 0 ? 1 / seconds : 0;
}

void printFigure(const std::string& name, double value, const std::string& unit, int decimals) {
    std::printf("figure %s %.*f %s\n", name.c_str(), decimals, value, unit.c_str());
    std::fflush(stdout);
}

void printRatio(const std::string& name, const Ratio& ratio) {
    printFigure(name, ratio.median, "ratio");
    printFigure(name + "_spread", ratio.spread, "ratio");
}

}  // namespace bench

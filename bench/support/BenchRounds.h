#pragma once

// Measuring benchmarks that give the same answer twice on a shared, noisy
// machine: the sides being compared run in alternating rounds (A, B, A, B,
// ...), each round long enough (0.5 s by default) to be well over a timer
// tick and a scheduler slice, and a ratio is the median of the per-round
// ratios, printed with its spread (largest over smallest per-round ratio).
//
// Usage:
//
//   bench::BenchRounds rounds;                          // 7 rounds of >= 0.5 s
//   int raw = rounds.addSide("raw", [&] { rawDecode(frames); }, frames.size());
//   int path = rounds.addSide("path", [&] { framePath(frames); }, frames.size());
//   rounds.run();
//   bench::printRatio("frame_path_vs_raw", rounds.ratio(path, raw));
//   bench::printRatio("frame_path_cpu_vs_raw", rounds.ratio(path, raw, bench::Clock::kCpu));
//   bench::printFigure("frame_path_fps", rounds.rate(path), "fps", 1);
//
// prints
//
//   figure frame_path_vs_raw 1.012 ratio
//   figure frame_path_vs_raw_spread 1.031 ratio
//   figure frame_path_cpu_vs_raw 1.008 ratio
//   figure frame_path_cpu_vs_raw_spread 1.017 ratio
//   figure frame_path_fps 612.4 fps
//
// A side is one unit of work (a pass over the pictures, one file written), run
// again and again until the round lasted long enough (a unit longer than a
// round makes a round of one unit); `work` says how many items (frames,
// bytes) one unit handles, so that sides of different sizes compare per item:
// the ratio of a 1-pane side over a 4-pane side doing 4 times the frames is
// the 4-pane scaling. A unit may start threads of its own; CPU time counts
// every thread of the process. Set VEYRA_BENCH_VERBOSE=1 to see every round on
// standard error.
//
// Writing a benchmark with it:
// - Make a unit short (a few to a few hundred milliseconds) and let it carry
//   on where the last one stopped: keep decoders, panes and connections
//   outside the unit, as the program keeps them, unless setting up is what
//   is measured. A set-up cost hidden in every unit skews the ratio.
// - Give the sides being compared the same work per item, and add every side
//   of one program to one BenchRounds, so that every ratio's two sides ran
//   next to each other in every round.
// - Keep the defaults (7 rounds of 0.5 s) unless the spread says otherwise:
//   a spread far above 1 means a busy machine, and more rounds keep the
//   median still. Print the CPU-time ratio beside the wall-clock one: it
//   moves much less when other programs take turns on the cores.
// - Name figures in lower case with underscores, the thing measured first
//   (frame_path_vs_raw_4, avi_write_ratio); ratios have the unit "ratio".

#include <functional>
#include <string>
#include <vector>

namespace bench {

// Seconds on the steady clock and CPU seconds of all threads of the process.
struct Times {
    double wall = 0;
    double cpu = 0;
};

// The steady clock and the process's CPU clock, now.
Times processTimes();

enum class Clock { kWall, kCpu };

// Per-round ratios with their median and spread (largest / smallest; 1 when
// every round agreed). All zero when there are no rounds.
struct Ratio {
    double median = 0;
    double spread = 0;
    std::vector<double> perRound;
};

// The median (the mean of the middle two for an even count); 0 for none.
double median(std::vector<double> values);
// Largest over smallest; 0 for none or when the smallest is not above 0.
double spread(const std::vector<double>& values);
// A Ratio of the given per-round ratios.
Ratio ratioOf(std::vector<double> perRound);

class BenchRounds {
  public:
    struct Options {
        int rounds = 7;             // rounds per side (at least 5 give a stable median)
        double roundSeconds = 0.5;  // the least length of one side's round
        // Whole rounds run before the counted ones and thrown away: for work
        // whose first rounds pay for something the later ones do not (memory
        // the system hands out for the first time, a disk's cache filling).
        int warmUpRounds = 0;
        // The clock; tests put a fake one here.
        std::function<Times()> now = processTimes;
    };

    BenchRounds();
    explicit BenchRounds(Options options);

    // Adds a side and returns its index. `unit` runs one unit of work doing
    // `work` items; `prepare`, when given, runs untimed before each of the
    // side's rounds (and before its warm-up), e.g. to flush the disk.
    int addSide(std::string name, std::function<void()> unit, double work = 1,
                std::function<void()> prepare = {});

    // Runs one unit of every side to warm up (not counted), then
    // `warmUpRounds` rounds that are not counted either, then the rounds: in
    // each, every side in the order added, each repeating its unit until its
    // round lasted `roundSeconds` on the wall clock.
    void run();

    // Time per item of `side` over that of `base`, per round (both measured
    // in the same round), with median and spread.
    Ratio ratio(int side, int base, Clock clock = Clock::kWall) const;
    // Items per second of `side`: the median over the rounds.
    double rate(int side, Clock clock = Clock::kWall) const;
    // Seconds per item of `side` in each round.
    std::vector<double> itemSeconds(int side, Clock clock = Clock::kWall) const;

  private:
    struct Round {
        int units = 0;
        Times times;  // the whole round
    };
    struct Side {
        std::string name;
        std::function<void()> unit;
        double work = 1;
        std::function<void()> prepare;
        std::vector<Round> rounds;
    };

    // One round of `side`: units until the round is long enough, or one
    // unit to warm up.
    Round runRound(Side& side, bool warmUp);

    Options options_;
    std::vector<Side> sides_;
};

// Prints "figure NAME VALUE UNIT" with `decimals` digits after the point.
void printFigure(const std::string& name, double value, const std::string& unit, int decimals = 3);
// Prints "figure NAME MEDIAN ratio" and "figure NAME_spread SPREAD ratio".
void printRatio(const std::string& name, const Ratio& ratio);

}  // namespace bench

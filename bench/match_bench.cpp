// Master-side cost of one frame of an offline death match (the only participant is the master
// client: bots' brains, attacks, projectiles, world items, physics, rule and score table), in mean
// and 99th-percentile milliseconds.
//  - FrameCost: 10, 20, 50, 100 and 200 characters (the player and bots) in one run, each size
//    the median of three rounds, then how the cost per character grows from 20 to 200 (1.00 is
//    linear).
//  - FrameCost/characters: one size alone, for profiling it.
//  - MatchCost/autopilot: 20 characters with the player on the autopilot and standing idle; the
//    autopilot stands in for a person, so the difference is the harness, not the game.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "app/simulation.h"
#include "platform/engine/log.h"

namespace arena {
namespace {

struct FrameCost {
    double mean = 0, p99 = 0;
};

// Frames of an offline match with this many characters, measured after every bot has spawned.
std::optional<FrameCost> MeasureMatch(int characters, bool autopilot, int frames) {
    Debug::SetConsoleLevel(LogLevel::Error);
    app::SimulationOptions options;
    options.bots = characters - 1;
    options.matchTime = 3600;
    options.matchKill = 100000;
    options.autopilot = autopilot;
    app::MatchSimulation simulation(options);
    if (!simulation.Start()) return std::nullopt;
    // Into the arena, then two seconds for every bot to spawn and spread out.
    while (!simulation.InMatch() && simulation.Step()) {
    }
    for (int i = 0; i < 120; ++i)
        simulation.Step();
    World& world = simulation.world();
    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const auto begin = std::chrono::steady_clock::now();
        world.Step(options.frameSeconds);
        const auto end = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
    }
    FrameCost cost;
    cost.mean = std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size());
    const size_t p99 = std::min(ms.size() - 1, ms.size() * 99 / 100);
    std::nth_element(ms.begin(), ms.begin() + static_cast<long>(p99), ms.end());
    cost.p99 = ms[p99];
    return cost;
}

// A minute of play at 60 frames a second for each size.
constexpr int kFrames = 3600;

// The same seeded minute (so the same frames) in each round; a size's figures are the medians of
// its rounds, and the rounds take the sizes in turn, so that a burst of load on a shared machine
// spoils one round of every size rather than every round of one.
constexpr int kRounds = 3;

double Median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2),
                     values.end());
    return values[values.size() / 2];
}

void FrameCostBySize(benchmark::State& state) {
    const int sizes[] = {10, 20, 50, 100, 200};
    std::map<int, FrameCost> costs;
    for (auto _ : state) {
        std::map<int, std::vector<double>> means, p99s;
        for (int round = 0; round < kRounds; ++round) {
            for (int n : sizes) {
                auto cost = MeasureMatch(n, true, kFrames);
                if (!cost) {
                    state.SkipWithError("the offline match did not start");
                    return;
                }
                means[n].push_back(cost->mean);
                p99s[n].push_back(cost->p99);
            }
        }
        for (int n : sizes)
            costs[n] = FrameCost{Median(means[n]), Median(p99s[n])};
    }
    std::printf("characters  mean ms   p99 ms   us per character  (medians of %d rounds)\n",
                kRounds);
    for (int n : sizes) {
        const FrameCost& c = costs[n];
        std::printf("%10d  %7.3f  %7.3f  %8.2f\n", n, c.mean, c.p99, c.mean * 1000 / n);
        state.counters["mean_ms_" + std::to_string(n)] = c.mean;
    }
    // Cost per character at 200 over cost per character at 20: 1.00 when the frame is linear.
    const double growth = (costs[200].mean / 200) / (costs[20].mean / 20);
    std::printf("growth 20 -> 200 characters: x%.2f per character (1.00 = linear)\n", growth);
    state.counters["growth_200_20"] = growth;
}
BENCHMARK(FrameCostBySize)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// One match of this size, its mean and 99th percentile as the benchmark's counters.
void MeasureOne(benchmark::State& state, int characters, bool autopilot) {
    std::optional<FrameCost> cost;
    for (auto _ : state)
        cost = MeasureMatch(characters, autopilot, kFrames);
    if (!cost) {
        state.SkipWithError("the offline match did not start");
        return;
    }
    state.counters["mean_ms"] = cost->mean;
    state.counters["p99_ms"] = cost->p99;
}

void FrameCostOfSize(benchmark::State& state) {
    MeasureOne(state, static_cast<int>(state.range(0)), true);
}
BENCHMARK(FrameCostOfSize)
    ->Name("FrameCost")
    ->ArgName("characters")
    ->Arg(100)
    ->Arg(200)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void MatchCost(benchmark::State& state) {
    MeasureOne(state, 20, state.range(0) != 0);
}
BENCHMARK(MatchCost)
    ->ArgName("autopilot")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace arena

// Master-side cost of one frame of an offline death match (the only participant is the master
// client: bots' brains, attacks, projectiles, world items, physics, rule and score table), with
// 20 and with 100 characters (the player and bots), in mean and 99th-percentile milliseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <vector>

#include "app/simulation.h"
#include "platform/engine/log.h"

namespace arena {
namespace {

void BM_DeathMatchFrame(benchmark::State& state) {
    Debug::SetConsoleLevel(LogLevel::Error);
    app::SimulationOptions options;
    options.bots = static_cast<int>(state.range(0)) - 1;
    options.matchTime = 3600;
    options.matchKill = 100000;
    app::MatchSimulation simulation(options);
    if (!simulation.Start()) {
        state.SkipWithError("the offline match did not start");
        return;
    }
    // Into the arena, then two seconds for every bot to spawn and spread out.
    while (!simulation.InMatch() && simulation.Step()) {
    }
    for (int i = 0; i < 120; ++i)
        simulation.Step();
    World& world = simulation.world();
    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(state.max_iterations));
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        world.Step(options.frameSeconds);
        const auto end = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
    }
    if (ms.empty()) return;
    const double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size());
    const size_t p99 = std::min(ms.size() - 1, ms.size() * 99 / 100);
    std::nth_element(ms.begin(), ms.begin() + static_cast<long>(p99), ms.end());
    state.counters["mean_ms"] = mean;
    state.counters["p99_ms"] = ms[p99];
    state.counters["characters"] = static_cast<double>(state.range(0));
}
// A minute of play at 60 frames a second for each size.
BENCHMARK(BM_DeathMatchFrame)->Arg(20)->Arg(100)->Iterations(3600)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace arena

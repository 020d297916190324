// Cost of the engine's per-frame dispatch: Update calls to many behaviours, and routine resumes.
#include <benchmark/benchmark.h>

#include "platform/engine/world.h"

namespace arena {
namespace {

class Ticker : public Behaviour {
public:
    int ticks = 0;
    void Update() override { ++ticks; }
};

void BM_UpdateDispatch(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    World world;
    for (int i = 0; i < count; ++i)
        world.CreateGameObject("t").AddComponent<Ticker>();
    world.Step(0.016f);
    for (auto _ : state)
        world.Step(0.016f);
    // One item = one Update call dispatched.
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["ns_per_update"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateDispatch)->Arg(10000);

class Looper : public Behaviour {};

Routine Loop(int& resumes) {
    for (;;) {
        co_await WaitForNextFrame();
        ++resumes;
    }
}

void BM_RoutineResume(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    World world;
    int resumes = 0;
    auto& owner = world.CreateGameObject("r").AddComponent<Looper>();
    for (int i = 0; i < count; ++i)
        owner.StartRoutine(Loop(resumes));
    world.Step(0.016f);
    for (auto _ : state)
        world.Step(0.016f);
    state.counters["ns_per_resume"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(resumes);
}
BENCHMARK(BM_RoutineResume)->Arg(10000);

}  // namespace
}  // namespace arena

// Cost of the engine's per-frame dispatch: Update calls to many behaviours (flat, and on object
// trees four deep as characters are, alone and among components without frame hooks), and
// routine resumes.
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

class Passive : public Behaviour {};

// Trees like a character's: a root, its model, the model's body part and an attachment below it,
// each with a behaviour. Every frame dispatches FixedUpdate (when a step is due), Update and
// LateUpdate to all of them. With `mixed`, each node also carries two components with no frame
// hook of their own (as a collider and a renderer are in a match), which the passes leave out.
void RunUpdateDispatchTrees(benchmark::State& state, bool mixed) {
    const int trees = static_cast<int>(state.range(0));
    constexpr int kDepth = 4;
    World world;
    for (int i = 0; i < trees; ++i) {
        Transform* parent = nullptr;
        for (int level = 0; level < kDepth; ++level) {
            GameObject& o = world.CreateGameObject("node", parent);
            if (mixed) o.AddComponent<Passive>();
            o.AddComponent<Ticker>();
            if (mixed) o.AddComponent<Passive>();
            parent = &o.transform();
        }
    }
    world.Step(0.016f);
    for (auto _ : state)
        world.Step(0.016f);
    const double updates = static_cast<double>(state.iterations()) * trees * kDepth;
    state.SetItemsProcessed(static_cast<int64_t>(updates));
    state.counters["ns_per_update"] =
        benchmark::Counter(updates, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void BM_UpdateDispatchTrees(benchmark::State& state) {
    RunUpdateDispatchTrees(state, false);
}
BENCHMARK(BM_UpdateDispatchTrees)->Arg(2500);
void BM_UpdateDispatchTreesMixed(benchmark::State& state) {
    RunUpdateDispatchTrees(state, true);
}
BENCHMARK(BM_UpdateDispatchTreesMixed)->Arg(2500);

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

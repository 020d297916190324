// What the match screen adds to a frame: an offline death match of 20 characters (the player on
// the autopilot and 19 bots, so 20 overhead widgets), each frame stepped and its widgets turned
// into draw lists as a 1280 x 720 window would (no GPU submission). In one run, blocks of frames
// alternate between the gameplay screen and the overheads switched on and switched off, so both
// halves see the same fight; the difference of their means is the HUD's cost (target: under
// 0.2 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <vector>

#include "app/simulation.h"
#include "camera/camera.h"
#include "platform/engine/log.h"
#include "platform/ui/ui_renderer.h"
#include "platform/ui/ui_system.h"
#include "ui/ui_character_overhead.h"
#include "ui/ui_gameplay.h"

namespace arena {
namespace {

struct Costs {
    std::vector<double> ms;
    double Mean() const { return std::accumulate(ms.begin(), ms.end(), 0.0) / ms.size(); }
    double P99() {
        const size_t i = std::min(ms.size() - 1, ms.size() * 99 / 100);
        std::nth_element(ms.begin(), ms.begin() + static_cast<long>(i), ms.end());
        return ms[i];
    }
};

// The gameplay screen and the overheads on or off.
void ShowHud(World& world, bool screen, bool overheads) {
    World::Scope scope(world);
    for (UIGameplay* s : world.FindObjectsOfType<UIGameplay>(true))
        s->gameObject().SetActive(screen);
    for (UICharacterOverhead* overhead : world.FindObjectsOfType<UICharacterOverhead>(true))
        overhead->gameObject().SetActive(overheads);
}

void HudCost(benchmark::State& state) {
    Debug::SetConsoleLevel(LogLevel::Error);
    constexpr int kCharacters = 20, kBlock = 120, kBlocks = 30;
    app::SimulationOptions options;
    options.bots = kCharacters - 1;
    options.matchTime = 3600;
    options.matchKill = 100000;
    app::MatchSimulation simulation(options);
    std::string error;
    UIRenderer::Options drawing;
    drawing.submitToGL = false;
    auto renderer = UIRenderer::Create(drawing, error);
    if (!renderer || !simulation.Start()) {
        state.SkipWithError(renderer ? "the offline match did not start" : error.c_str());
        return;
    }
    World& world = simulation.world();
    while (!simulation.InMatch() && simulation.Step()) {
    }
    // The scene's camera places the overheads on the screen, as in a window.
    {
        World::Scope scope(world);
        Camera* camera = world.FindObjectOfType<Camera>();
        if (!camera) {
            state.SkipWithError("the match scene has no camera");
            return;
        }
        UISystem* ui = UISystem::Of(world);
        ui->SetScreenSize(1280, 720);
        Ref<Camera> eye(camera);
        ui->worldToScreen = [eye](Vector3 p) {
            return eye ? eye->WorldToScreenPoint(p) : Vector3(0, 0, -1);
        };
    }
    auto frame = [&] {
        world.Step(options.frameSeconds);
        renderer->Draw(world, 1280, 720);
    };
    // Every bot spawned and spread out, every overhead made.
    for (int i = 0; i < 120; ++i)
        frame();
    size_t overheads = 0;
    {
        World::Scope scope(world);
        overheads = world.FindObjectsOfType<UICharacterOverhead>(true).size();
    }

    // Blocks in turn: everything, nothing, the overheads alone.
    Costs with, without, overheadsOnly;
    for (auto _ : state) {
        for (int block = 0; block < 3 * kBlocks; ++block) {
            const int arm = block % 3;
            ShowHud(world, arm == 0, arm != 1);
            Costs& costs = arm == 0 ? with : arm == 1 ? without : overheadsOnly;
            for (int i = 0; i < kBlock; ++i) {
                const auto begin = std::chrono::steady_clock::now();
                frame();
                const auto end = std::chrono::steady_clock::now();
                costs.ms.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
            }
        }
    }
    ShowHud(world, true, true);
    const double added = with.Mean() - without.Mean();
    std::printf("overheads %zu\n", overheads);
    std::printf("            mean ms   p99 ms\n");
    std::printf("with HUD    %7.3f  %7.3f\n", with.Mean(), with.P99());
    std::printf("without     %7.3f  %7.3f\n", without.Mean(), without.P99());
    std::printf("overheads   %7.3f  %7.3f  (the screen off)\n", overheadsOnly.Mean(),
                overheadsOnly.P99());
    std::printf("HUD adds %.3f ms per frame (target: under 0.2 ms)\n", added);
    state.counters["overheads"] = static_cast<double>(overheads);
    state.counters["with_ms"] = with.Mean();
    state.counters["without_ms"] = without.Mean();
    state.counters["hud_ms"] = added;
    state.counters["overheads_ms"] = overheadsOnly.Mean() - without.Mean();
}
BENCHMARK(HudCost)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace arena

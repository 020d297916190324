// A screen of 300 widgets (150 buttons, each an image and a label, in a grid): laying it out,
// building its draw lists through the real renderer (no GPU submission) and hit-testing the
// pointer, per frame.
#include <benchmark/benchmark.h>

#include "platform/ui/layout.h"
#include "platform/ui/ui_renderer.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widget_builder.h"

namespace arena {
namespace {

// Built once per benchmark, outside the timed loop. ui points at what InstallUI returned for this
// world, so use it only while the Screen lives.
struct Screen {
    World world;
    UISystem* ui = nullptr;
    Screen() {
        ui = &InstallUI(world);
        Canvas& canvas = ui::CreateCanvas(world, "Canvas");
        RectTransform& grid = ui::CreateStretched(world, "Grid", canvas.transform());
        auto& layout = grid.gameObject().AddComponent<GridLayoutGroup>();
        layout.cellSize = {80, 40};
        layout.spacing = {4, 4};
        layout.padding = {8, 8, 8, 8};
        for (int i = 0; i < 150; ++i)
            ui::CreateButton(world, "B" + std::to_string(i), grid.transform(), {0.5f, 0.5f},
                             {80, 40}, {0, 0}, "Item " + std::to_string(i));
        ui->SetScreenSize(1280, 720);
    }
};

// Times a full layout, a pointer move and a ray cast per frame. DoNotOptimize keeps the ray cast,
// whose result is not otherwise used, from being dropped.
void BM_LayoutAndHits(benchmark::State& state) {
    Screen s;
    int frame = 0;
    for (auto _ : state) {
        s.ui->Layout();
        // The pointer moves 37 by 23 a frame and wraps at the screen's edges, so it keeps changing
        // place: frame 35 gives x = 1295 % 1280 = 15 and y = 805 % 720 = 85.
        Vector2 p(static_cast<float>((frame * 37) % 1280), static_cast<float>((frame * 23) % 720));
        s.ui->PointerMove(MOUSE_POINTER_ID, p);
        benchmark::DoNotOptimize(s.ui->Raycast(p + Vector2(3, 3)));
        ++frame;
    }
    state.counters["widgets"] = static_cast<double>(s.ui->drawItems().size());
}
BENCHMARK(BM_LayoutAndHits)->Unit(benchmark::kMicrosecond);

void BM_DrawAndHits(benchmark::State& state) {
    Screen s;
    std::string error;
    UIRenderer::Options options;
    options.submitToGL = false;
    auto renderer = UIRenderer::Create(options, error);
    // On failure the reason is in error, and the benchmark is skipped before its loop starts.
    if (!renderer) {
        state.SkipWithError(error.c_str());
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        Vector2 p(static_cast<float>((frame * 37) % 1280), static_cast<float>((frame * 23) % 720));
        s.ui->PointerMove(MOUSE_POINTER_ID, p);
        renderer->Draw(s.world, 1280, 720);
        ++frame;
    }
    state.counters["widgets"] = static_cast<double>(s.ui->drawItems().size());
    // Read after the loop, so it is the count of the last frame drawn.
    state.counters["vertices"] = static_cast<double>(renderer->lastVertexCount());
}
BENCHMARK(BM_DrawAndHits)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace arena

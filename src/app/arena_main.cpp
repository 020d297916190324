// arena: the game. Opens a window on the main menu; --headless runs the same game without one.
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/app.h"
#include "platform/engine/log.h"
#include "platform/render/window.h"

using namespace arena;

int main(int argc, char** argv) {
    app::PlatformOptions platform;
    bool headless = false, realtime = false;
    int frames = 0;
    float frameSeconds = 1.0f / 60.0f;
    CommandLine cl(
        "arena",
        "The arena shooter. Opens the main menu in a window; --headless runs without one.");
    cl.Flag("headless", "run without a window (headless runs simulate as fast as possible)",
            &headless);
    cl.Flag("realtime", "pace headless frames to real time", &realtime);
    cl.Option("frames", "N", "stop after N frames (default: until closed; headless: 600)", &frames);
    app::AddPlatformOptions(cl, platform);
    if (auto exit = cl.Parse(argc, argv)) return *exit;
    if (frames < 0) {
        std::fprintf(stderr, "arena: --frames must not be negative\n%s", cl.Usage().c_str());
        return 2;
    }

    auto world = app::MakeWorld(platform, "arena");
    if (!world) return 1;

    std::unique_ptr<Window> window;
    if (!headless) {
        std::string error;
        window = Window::Open("Arena", 1280, 720, error);
        if (!window) {
            Debug::LogWarning("No window (" + error + "); running headless");
            headless = true;
        }
    }
    if (headless && frames == 0) frames = 600;

    if (!world->LoadSceneNow("menu")) return 1;
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    for (int frame = 0; frames == 0 || frame < frames; ++frame) {
        float dt = frameSeconds;
        if (window || realtime) {
            auto now = Clock::now();
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
        }
        if (window && !window->PumpEvents()) break;
        world->Step(dt);
        if (window) {
            window->Clear(Color(0.08f, 0.09f, 0.12f, 1));
            window->Present();
        } else if (realtime) {
            std::this_thread::sleep_until(last + std::chrono::duration<float>(frameSeconds));
        }
    }
    Debug::Log("arena: ran " + std::to_string(world->time().frameCount) + " frames in scene \"" +
               world->activeSceneName() + "\"");
    return 0;
}

// Frame time of the current world. The world's driver advances it with World::Step; nothing in
// the engine reads the wall clock, so tests step it by hand.
#pragma once

namespace arena {

struct TimeState {
    double time = 0;          // game time, scaled
    double unscaledTime = 0;  // real time of frames, unscaled
    double realtimeSinceStartup = 0;
    double fixedTime = 0;
    float deltaTime = 0;  // scaled; fixedDeltaTime inside FixedUpdate
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;  // longest step fed to the fixed loop
    int maxFixedStepsPerFrame = 8;
    float timeScale = 1;
    long frameCount = 0;
    bool inFixedStep = false;
};

// Static view of the current world's TimeState, in the names gameplay code uses.
struct Time {
    static float time();
    static float unscaledTime();
    static float realtimeSinceStartup();
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static float fixedTime();
    static float timeScale();
    static long frameCount();
    static void SetTimeScale(float scale);
    static void SetFixedDeltaTime(float seconds);
};

}  // namespace arena

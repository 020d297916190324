// Per-world seedable random numbers, and a static view of the current world's generator.
#pragma once

#include <cstdint>
#include <random>

#include "platform/engine/math.h"

namespace arena {

class RandomGenerator {
public:
    explicit RandomGenerator(uint64_t seed = 5489u) : engine_(seed) {}
    void Seed(uint64_t seed) { engine_.seed(seed); }
    // Integer in [min, maxExclusive); min when the range is empty.
    int Range(int min, int maxExclusive);
    // Float in [min, max].
    float Range(float min, float max);
    float Value();  // [0, 1]
    Vector2 InsideUnitCircle();
    Vector3 InsideUnitSphere();
    std::mt19937_64& engine() { return engine_; }

private:
    std::mt19937_64 engine_;
};

struct Random {
    static int Range(int min, int maxExclusive);
    static float Range(float min, float max);
    static float value();
    static Vector2 insideUnitCircle();
    static Vector3 insideUnitSphere();
    static void InitState(uint64_t seed);
};

}  // namespace arena

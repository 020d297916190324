#include "platform/engine/random.h"

#include <cmath>

namespace arena {

// Mapped by hand rather than with <random>'s distributions so that a seed gives the same
// numbers with every standard library.

int RandomGenerator::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
    return static_cast<int>(min + static_cast<int64_t>(engine_() % span));
}

float RandomGenerator::Value() {
    // 24 random bits over [0, 1], both ends included.
    return static_cast<float>(engine_() >> 40) / static_cast<float>((1u << 24) - 1);
}

float RandomGenerator::Range(float min, float max) {
    return min + (max - min) * Value();
}

Vector2 RandomGenerator::InsideUnitCircle() {
    float angle = Value() * 2 * Math::PI;
    float r = std::sqrt(Value());
    return {r * std::cos(angle), r * std::sin(angle)};
}

Vector3 RandomGenerator::InsideUnitSphere() {
    for (;;) {
        Vector3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

}  // namespace arena

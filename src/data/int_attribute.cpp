/*
 * Evaluates a level curve in float and converts back to int through two helpers, one that wraps
 * and one that saturates, so extreme authored values still give a defined result.
 */
#include "data/int_attribute.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/engine/fields.h"

namespace arena {

namespace {

int WrapToInt(int64_t value) {
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// float to int without undefined behaviour: saturates, NaN gives 0.
int SaturatingToInt(float value) {
    if (std::isnan(value)) return 0;
    // As a float the literal rounds up to 2^31, so this catches each positive value too large for
    // the cast.
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int>(value);
}

}  // namespace

int IntAttribute::Calculate(int currentLevel, int maxLevel) const {
    int max = maxLevel > 1 ? maxLevel : 1;
    if (max == 1) return minValue;
    int level = currentLevel > 1 ? currentLevel : 1;
    level = std::min(level, max);
    // With minValue 10, maxValue 20, growth 1 and level 2 of 4, t is 1/3, scaled is about 3.33 and
    // the result is 14.
    float t = static_cast<float>(level - 1) / static_cast<float>(max - 1);
    float range = static_cast<float>(WrapToInt(int64_t{maxValue} - minValue));
    float scaled = powf(t, growth) * range;
    return WrapToInt(int64_t{minValue} + SaturatingToInt(std::ceil(scaled)));
}

void ReadFields(FieldReader& r, IntAttribute& attribute) {
    r("minValue", attribute.minValue)("maxValue", attribute.maxValue)("growth", attribute.growth);
}

}  // namespace arena

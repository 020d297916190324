// A level curve: minValue at level 1 rising to maxValue at the maximum level with exponent
// growth. Used for experience, kill rewards and kill scores.
#pragma once

namespace arena {

class FieldReader;

struct IntAttribute {
    int minValue = 0;
    int maxValue = 0;
    float growth = 1;

    // minValue + ceil(t^growth * (maxValue - minValue)) with t = (level - 1) / (maxLevel - 1),
    // the level clamped to [1, maxLevel]. With maxLevel 1 or less there is only level 1 and the
    // result is minValue (the curve's start) instead of the 0/0 of the formula.
    int Calculate(int currentLevel, int maxLevel) const;
};

void ReadFields(FieldReader& r, IntAttribute& attribute);

}  // namespace arena

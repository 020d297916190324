// An attribute a player may pick when levelling up: a stat bonus offered at random by weight.
#pragma once

#include <string>

#include "data/character_stats.h"
#include "platform/engine/assets.h"

namespace arena {

class CharacterAttributes : public Asset {
public:
    std::string title;
    std::string description;
    std::string icon;
    int randomWeight = 0;  // relative weight when attributes are offered at random
    CharacterStats stats;  // granted per pick
};

void ReadFields(FieldReader& r, CharacterAttributes& attributes);

}  // namespace arena

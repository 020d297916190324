// The additive stat block that items, attributes, bots and level-ups carry. A value type:
// copied, never shared; sums over a character's sources give its totals.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace arena {

class FieldReader;

struct CharacterStats {
    int addMaxHp = 0;
    int addMaxArmor = 0;
    int addMoveSpeed = 0;
    float addWeaponDamageRate = 0;
    float addReduceDamageRate = 0;
    float addArmorReduceDamage = 0;
    float addExpRate = 0;
    float addScoreRate = 0;
    float addHpRecoveryRate = 0;
    float addArmorRecoveryRate = 0;
    float addDamageRateLeechHp = 0;

    friend CharacterStats operator+(const CharacterStats& a, const CharacterStats& b);
    friend CharacterStats operator-(const CharacterStats& a, const CharacterStats& b);
    friend bool operator==(const CharacterStats&, const CharacterStats&) = default;
};

// The JSON object keyed by the field names, as it travels in remote calls and is printed.
nlohmann::json ToJson(const CharacterStats& stats);
// Missing keys read as 0; nullopt when the text is not a JSON object or a value has the wrong
// kind (the caller decides what a bad message means).
std::optional<CharacterStats> CharacterStatsFromJson(const nlohmann::json& json);
std::optional<CharacterStats> CharacterStatsFromJsonText(const std::string& text);

void ReadFields(FieldReader& r, CharacterStats& stats);

}  // namespace arena

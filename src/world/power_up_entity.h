// A one-shot boost lying on the ground: hit points, armour and experience for the character
// that touches it first (decided on the master), and currency for the taking player's own save.
// It disappears a second after it is taken and the master places a new one.
#pragma once

#include <string>
#include <vector>

#include "data/in_game_currency.h"
#include "network/match_behaviour.h"
#include "world/gameplay_manager.h"

namespace arena {

class CharacterEntity;

class PowerUpEntity : public MatchBehaviour, public SpawnedByName {
public:
    static constexpr float DestroyDelay = 1;

    int hp = 0;
    int armor = 0;
    int exp = 0;
    std::vector<InGameCurrency> currencies;
    TemplateName powerUpEffect;

    const std::string& prefabName() const { return _prefabName; }
    void SetPrefabName(const std::string& value) override;
    bool IsTaken() const { return isDead; }

    void Awake() override;
    void OnTriggerEnter(Collider& other) override;

private:
    Routine RemoveRoutine();

    std::string _prefabName;
    bool isDead = false;
};

}  // namespace arena

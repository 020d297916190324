// The per-scene tuning of a match map: level curves, base stats and caps, damage variation,
// respawn and invincibility times, pick-up rules, spawn areas, and the power-ups and pickups
// placed when a match starts. It answers whether a character may attack, be hurt or respawn.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "data/character_attributes.h"
#include "data/int_attribute.h"
#include "network/match_behaviour.h"
#include "world/spawn_area.h"

namespace arena {

class CharacterEntity;

// Implemented by world items the master spawns by template name, so that the others learn the
// name the replacement is made from.
class SpawnedByName {
public:
    virtual ~SpawnedByName() = default;
    virtual void SetPrefabName(const std::string& name) = 0;
};

namespace world_calls {
// Master to others: the template name a spawned-by-name item's replacement is made from.
ARENA_REMOTE_CALL(RpcUpdatePrefabName, std::string);
}  // namespace world_calls

class GameplayManager : public MatchBehaviour {
public:
    static constexpr int32_t UNIQUE_VIEW_ID = 998;
    static constexpr float REAL_MOVE_SPEED_RATE = 0.1f;

    struct RewardCurrency {
        std::string currencyId;
        IntAttribute amount;
    };
    struct PowerUpSpawnData {
        TemplateName powerUpPrefab;
        int amount = 0;
    };
    struct PickupSpawnData {
        TemplateName pickupPrefab;
        int amount = 0;
    };

    int maxLevel = 1000;
    IntAttribute exp{20, 1023050, 2.5f};
    IntAttribute rewardExp{8, 409220, 2.5f};
    std::vector<RewardCurrency> rewardCurrencies;
    IntAttribute killScore{10, 511525, 1};
    int baseMaxHp = 100;
    int baseMaxArmor = 100;
    int baseMoveSpeed = 30;
    float baseWeaponDamageRate = 1;
    float baseReduceDamageRate = 0;
    float baseArmorReduceDamage = 0.3f;
    float maxWeaponDamageRate = 2;
    float maxReduceDamageRate = 0.6f;
    float maxArmorReduceDamage = 0.6f;
    int addingStatPoint = 1;
    float minAttackVaryRate = -0.07f;
    float maxAttackVaryRate = 0.07f;
    std::vector<CharacterAttributes*> availableAttributes;
    int watchAdsRespawnAvailable = 2;
    float respawnDuration = 5;
    float invincibleDuration = 1.5f;
    bool autoReload = true;
    bool autoPickup = false;
    bool respawnPickedupItems = true;
    std::vector<Ref<SpawnArea>> characterSpawnAreas;
    std::vector<Ref<SpawnArea>> characterSpawnAreasForTeamA;
    std::vector<Ref<SpawnArea>> characterSpawnAreasForTeamB;
    std::vector<Ref<SpawnArea>> powerUpSpawnAreas;
    std::vector<Ref<SpawnArea>> pickupSpawnAreas;
    std::vector<PowerUpSpawnData> powerUps;
    std::vector<PickupSpawnData> pickups;
    // Template names by template name (the templates are the entities), first entry wins.
    std::map<std::string, std::string> powerUpEntities;
    std::map<std::string, std::string> pickupEntities;
    std::map<std::string, CharacterAttributes*> attributes;

    // The live instance of the current world's scene, or null.
    static GameplayManager* Singleton();

    int GetExp(int currentLevel) const { return exp.Calculate(currentLevel, maxLevel); }
    int GetRewardExp(int currentLevel) const { return rewardExp.Calculate(currentLevel, maxLevel); }
    int GetKillScore(int currentLevel) const { return killScore.Calculate(currentLevel, maxLevel); }
    Vector3 GetCharacterSpawnPosition(const CharacterEntity& character) const;
    Vector3 GetPowerUpSpawnPosition() const;
    Vector3 GetPickupSpawnPosition() const;
    void SpawnPowerUp(const std::string& prefabName);
    void SpawnPowerUp(const std::string& prefabName, Vector3 position);
    void SpawnPickup(const std::string& prefabName);
    void SpawnPickup(const std::string& prefabName, Vector3 position);

    virtual void OnStartServer();
    virtual bool CanRespawn(const CharacterEntity& character) const;
    virtual bool CanReceiveDamage(const CharacterEntity& damageReceiver,
                                  const CharacterEntity* attacker) const;
    virtual bool CanAttack(const CharacterEntity& character) const;

    void Awake() override;
    void OnEnable() override;

private:
    void Spawn(const std::map<std::string, std::string>& table, const std::string& prefabName,
               Vector3 position);
    bool firstEnable_ = true;
    bool duplicate_ = false;
};

void ReadFields(FieldReader& r, GameplayManager::RewardCurrency& v);
void ReadFields(FieldReader& r, GameplayManager::PowerUpSpawnData& v);
void ReadFields(FieldReader& r, GameplayManager::PickupSpawnData& v);
// The manager's configured fields (a derived manager's loader reads them first).
void ReadFields(FieldReader& r, GameplayManager& manager);
void RegisterWorldTypes(ComponentRegistry& registry);

}  // namespace arena

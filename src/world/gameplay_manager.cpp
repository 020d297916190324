/*
 * Sets up a world's match rules and fills it with items. Awake claims the per-world singleton and
 * builds lookup tables from the configured lists; the first OnEnable then lets the master client
 * spawn the configured amounts, so the tables must exist by that time. The public spawn methods
 * all end in Spawn, which creates networked room objects. The Can... methods answer other code's
 * questions about respawning, attacking and damage from the match state and the teams.
 */
#include "world/gameplay_manager.h"

#include "character/character_entity.h"
#include "network/base_network_game_manager.h"
#include "network/room_access.h"
#include "rules/base_network_game_rule.h"
#include "world/bot_entity.h"
#include "world/trap_entity.h"

namespace arena {

namespace {
struct GameplaySlot {
    Ref<GameplayManager> singleton;
};

// Empty references are filtered out first, so they take no share of the draw. With three areas
// left the call is Range(0, 3), and the indexing relies on the upper bound being excluded. With
// none left the result is the world origin.
Vector3 RandomArea(const std::vector<Ref<SpawnArea>>& areas) {
    std::vector<SpawnArea*> alive;
    for (auto& a : areas) {
        if (a) alive.push_back(a.get());
    }
    if (alive.empty()) return Vector3(0);
    return alive[static_cast<size_t>(Random::Range(0, static_cast<int>(alive.size())))]
        ->GetSpawnPosition();
}

// RandomArea's origin result cannot be told from a real position, so callers that have another
// list to fall back on ask here first.
bool HasAlive(const std::vector<Ref<SpawnArea>>& areas) {
    for (auto& a : areas) {
        if (a) return true;
    }
    return false;
}
}  // namespace

GameplayManager* GameplayManager::Singleton() {
    // Looks in the current world, while Awake claims the slot in the manager's own world. The
    // result is null when no manager holds the slot, which callers have to check.
    return World::Current().Global<GameplaySlot>().singleton.get();
}

void GameplayManager::Awake() {
    // A manager that loses the claim stops here: its tables stay empty, so its Spawn calls find no
    // entry, and it does not take the fixed view id a second time.
    if (!ClaimSingleton(world().Global<GameplaySlot>().singleton)) {
        duplicate_ = true;
        return;
    }
    powerUpEntities.clear();
    for (auto& p : powerUps) {
        // A prefab listed twice keeps one table entry, but OnStartServer walks the list itself:
        // amounts of 3 and 2 for the same prefab still ask for five copies.
        if (!p.powerUpPrefab.empty())
            powerUpEntities.try_emplace(p.powerUpPrefab.name, p.powerUpPrefab.name);
    }
    pickupEntities.clear();
    for (auto& p : pickups) {
        if (!p.pickupPrefab.empty())
            pickupEntities.try_emplace(p.pickupPrefab.name, p.pickupPrefab.name);
    }
    attributes.clear();
    for (CharacterAttributes* a : availableAttributes) {
        // When two attributes share a name, the later one in the list replaces the earlier.
        if (a) attributes[a->name()] = a;
    }
    UseFixedViewId(UNIQUE_VIEW_ID);
}

void GameplayManager::OnEnable() {
    NetworkBehaviour::OnEnable();
    // Enabling the object again must not spawn a second set of items. The flag is cleared before
    // the master check, so a client that becomes master later does not spawn them from here
    // either.
    if (!firstEnable_) return;
    firstEnable_ = false;
    if (IsMasterClient()) OnStartServer();
}

void GameplayManager::OnStartServer() {
    for (auto& p : powerUps) {
        if (p.powerUpPrefab.empty()) continue;
        // The position is drawn anew for each copy, which spreads them over the areas; an amount
        // of 0 spawns none.
        for (int i = 0; i < p.amount; ++i)
            SpawnPowerUp(p.powerUpPrefab.name, GetPowerUpSpawnPosition());
    }
    for (auto& p : pickups) {
        if (p.pickupPrefab.empty()) continue;
        for (int i = 0; i < p.amount; ++i)
            SpawnPickup(p.pickupPrefab.name, GetPickupSpawnPosition());
    }
}

Vector3 GameplayManager::GetPowerUpSpawnPosition() const {
    return RandomArea(powerUpSpawnAreas);
}
Vector3 GameplayManager::GetPickupSpawnPosition() const {
    return RandomArea(pickupSpawnAreas);
}

// A team character uses its team's areas only if at least one still exists; otherwise, and for
// characters without a team, the common areas serve.
Vector3 GameplayManager::GetCharacterSpawnPosition(const CharacterEntity& character) const {
    Team team = character.playerTeam();
    if (team == Team::TeamA && HasAlive(characterSpawnAreasForTeamA))
        return RandomArea(characterSpawnAreasForTeamA);
    if (team == Team::TeamB && HasAlive(characterSpawnAreasForTeamB))
        return RandomArea(characterSpawnAreasForTeamB);
    return RandomArea(characterSpawnAreas);
}

// The single path by which power-ups and pickups are made. It gives up quietly when called off the
// master client, with an unknown name, or without a network client.
void GameplayManager::Spawn(const std::map<std::string, std::string>& table,
                            const std::string& prefabName, Vector3 position) {
    if (!IsMasterClient() || prefabName.empty()) return;
    // The table limits spawning to prefabs configured on this manager.
    auto it = table.find(prefabName);
    if (it == table.end()) return;
    NetworkClient* nc = Network::ClientOrNull();
    GameObject* object =
        nc ? nc->InstantiateRoomObject(it->second, position, Math::Identity()) : nullptr;
    if (!object) return;
    for (auto& c : object->components()) {
        // SpawnedByName is looked for on each component by cast, and whichever implements it
        // learns the name it was spawned under.
        if (auto* named = dynamic_cast<SpawnedByName*>(c.get())) named->SetPrefabName(prefabName);
    }
}

void GameplayManager::SpawnPowerUp(const std::string& prefabName) {
    SpawnPowerUp(prefabName, GetPowerUpSpawnPosition());
}
void GameplayManager::SpawnPowerUp(const std::string& prefabName, Vector3 position) {
    Spawn(powerUpEntities, prefabName, position);
}
void GameplayManager::SpawnPickup(const std::string& prefabName) {
    SpawnPickup(prefabName, GetPickupSpawnPosition());
}
void GameplayManager::SpawnPickup(const std::string& prefabName, Vector3 position) {
    Spawn(pickupEntities, prefabName, position);
}

bool GameplayManager::CanRespawn(const CharacterEntity&) const {
    BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
    // Without a network game manager there is no match that could have ended, so respawning is
    // allowed; CanAttack reasons the same way.
    return !manager || !manager->IsMatchEnded();
}

bool GameplayManager::CanAttack(const CharacterEntity&) const {
    BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
    return !manager || !manager->IsMatchEnded();
}

// EnemySearch::FirstEnemy also asks this, so a change here alters whom the bots pick as targets as
// well as who can be hurt.
bool GameplayManager::CanReceiveDamage(const CharacterEntity& damageReceiver,
                                       const CharacterEntity* attacker) const {
    BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
    if (!manager) return true;
    // A missing rule counts as a game without teams: team membership is ignored and damage is
    // allowed until the match ends.
    if (!manager->gameRule || !manager->gameRule->IsTeamGameplay()) return !manager->IsMatchEnded();
    // Without an attacker (a trap, the zone) there is no team-mate to protect.
    if (!attacker) return true;
    // Equal teams block damage, and this includes two characters that both have Team::None.
    return damageReceiver.playerTeam() != attacker->playerTeam();
}

void ReadFields(FieldReader& r, GameplayManager::RewardCurrency& v) {
    r("currencyId", v.currencyId)("amount", v.amount);
}
void ReadFields(FieldReader& r, GameplayManager::PowerUpSpawnData& v) {
    // The upper bound also limits how many times the loop in OnStartServer runs for one entry.
    r("powerUpPrefab", v.powerUpPrefab).Range("amount", v.amount, 0, 1000);
}
void ReadFields(FieldReader& r, GameplayManager::PickupSpawnData& v) {
    r("pickupPrefab", v.pickupPrefab).Range("amount", v.amount, 0, 1000);
}

void ReadFields(FieldReader& r, GameplayManager& g) {
    r.Range("maxLevel", g.maxLevel, 1, 1000000).Range("baseMaxHp", g.baseMaxHp, 1, 1000000);
    r.Range("baseMaxArmor", g.baseMaxArmor, 0, 1000000);
    r.Range("respawnDuration", g.respawnDuration, 0.0f, 3600.0f);
    r.Range("invincibleDuration", g.invincibleDuration, 0.0f, 3600.0f);
    r("maxLevel", g.maxLevel)("exp", g.exp)("rewardExp", g.rewardExp)(
        "rewardCurrencies", g.rewardCurrencies)("killScore", g.killScore)("baseMaxHp", g.baseMaxHp)(
        "baseMaxArmor", g.baseMaxArmor)("baseMoveSpeed", g.baseMoveSpeed)("baseWeaponDamageRate",
                                                                          g.baseWeaponDamageRate)(
        "baseReduceDamageRate", g.baseReduceDamageRate)("baseArmorReduceDamage",
                                                        g.baseArmorReduceDamage)(
        "maxWeaponDamageRate", g.maxWeaponDamageRate)("maxReduceDamageRate", g.maxReduceDamageRate)(
        "maxArmorReduceDamage", g.maxArmorReduceDamage)("addingStatPoint", g.addingStatPoint)(
        "minAttackVaryRate", g.minAttackVaryRate)("maxAttackVaryRate", g.maxAttackVaryRate)(
        "availableAttributes", g.availableAttributes)("watchAdsRespawnAvailable",
                                                      g.watchAdsRespawnAvailable)(
        "respawnDuration", g.respawnDuration)("invincibleDuration", g.invincibleDuration)(
        "autoReload", g.autoReload)("autoPickup", g.autoPickup)("respawnPickedupItems",
                                                                g.respawnPickedupItems)(
        "characterSpawnAreas", g.characterSpawnAreas)("characterSpawnAreasForTeamA",
                                                      g.characterSpawnAreasForTeamA)(
        "characterSpawnAreasForTeamB", g.characterSpawnAreasForTeamB)(
        "powerUpSpawnAreas", g.powerUpSpawnAreas)("pickupSpawnAreas", g.pickupSpawnAreas)(
        "powerUps", g.powerUps)("pickups", g.pickups);
}

// Passes the registry on to the spawn, bot and world item groups as well, so one call covers them
// together with the manager.
void RegisterWorldTypes(ComponentRegistry& registry) {
    RegisterSpawnTypes(registry);
    registry.Register<GameplayManager>(
        "GameplayManager", [](FieldReader& r, GameplayManager& g) { ReadFields(r, g); });
    RegisterBotTypes(registry);
    RegisterWorldItemTypes(registry);
}

}  // namespace arena

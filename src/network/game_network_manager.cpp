/*
 * Brings the local player's character into the room and hands incoming scores, kill notices and
 * attacks to optional callbacks. Awake installs a default projectile spawner and binds the attack
 * call, which is accepted from the master client alone. RpcAddPlayer picks a prefab, instantiates
 * it over the network and then sends the saved loadout through the new character's CmdInit. The
 * callbacks are tested before use, so the manager also runs with no screen attached.
 */
#include "network/game_network_manager.h"

#include "character/character_entity.h"
#include "character/damage_entity.h"
#include "data/game_instance.h"
#include "data/player_save.h"
#include "network/room_access.h"
#include "rules/io_network_game_rule.h"

namespace arena {

// Null as well when the active manager is of another type, since the cast then fails.
GameNetworkManager* GameNetworkManager::Singleton() {
    return dynamic_cast<GameNetworkManager*>(SimpleRoomNetworkManager::Singleton());
}

void GameNetworkManager::Awake() {
    BaseNetworkGameManager::Awake();
    // A duplicate stops here, before it binds a second attack handler.
    if (isDuplicate()) return;
    // The look-alike projectiles of the master's attacks, local to this participant.
    if (!spawnRemoteAttack) {
        // This is only a default: a spawner assigned before Awake is kept.
        spawnRemoteAttack = [](int weaponId, bool left, Vector3 position, Vector3 direction,
                               int attackerViewId, float rx, float ry) {
            DamageEntity::InstantiateNewEntity(weaponId, left, position, direction, attackerViewId,
                                               rx, ry);
        };
    }
    OnRpcFrom(manager_calls::RpcCharacterAttack,
              [this](const RpcInfo& info, int weaponId, bool left, Vector3 position,
                     Vector3 direction, int attacker, float rx, float ry) {
                  if (!FromMasterClient(info)) return;
                  RpcCharacterAttack(weaponId, left, position, direction, attacker, rx, ry);
              });
}

void GameNetworkManager::RpcAddPlayer() {
    Vector3 position;
    Quaternion rotation;
    RandomStartPoint(position, rotation);
    GameInstance* catalogue = GameInstance::Singleton();
    std::string prefab = catalogue ? catalogue->characterPrefab.name : std::string();
    // A prefab named by the rule wins over the catalogue's and also serves when there is no
    // catalogue.
    if (auto* rule = dynamic_cast<IONetworkGameRule*>(gameRule);
        rule && !rule->overrideCharacterPrefab.empty()) {
        prefab = rule->overrideCharacterPrefab.name;
    }
    NetworkClient* nc = Network::ClientOrNull();
    if (!nc || prefab.empty()) return;
    GameObject* object = nc->Instantiate(prefab, position, rotation);
    CharacterEntity* character = object ? object->GetComponent<CharacterEntity>() : nullptr;
    if (!character) return;
    std::vector<int> weapons, equipments;
    // The save holds indices, while CmdInit is given hash ids. An entry whose item is not
    // available is left out, so the lists can be shorter than the save.
    for (const auto& [slot, index] : PlayerSave::GetWeapons()) {
        if (WeaponData* w = GameInstance::GetAvailableWeapon(index))
            weapons.push_back(w->GetHashId());
    }
    for (const auto& [container, index] : PlayerSave::GetCustomEquipments()) {
        if (CustomEquipmentData* e = GameInstance::GetAvailableCustomEquipment(index))
            equipments.push_back(e->GetHashId());
    }
    HeadData* head = GameInstance::GetAvailableHead(PlayerSave::GetHead());
    CharacterData* body = GameInstance::GetAvailableCharacter(PlayerSave::GetCharacter());
    // Zero stands for a head or body that could not be found.
    character->CmdInit(head ? head->GetHashId() : 0, body ? body->GetHashId() : 0, weapons,
                       equipments, "");
}

// The rank is the row's position plus one, so it depends on the table arriving sorted: a match in
// row 0 gives rank 1. If the local character has no row, its old rank stays. The table is stored
// before the callback runs, so a screen reading lastScores there sees the new one.
void GameNetworkManager::UpdateScores(const std::vector<NetworkGameScore>& scores) {
    lastScores = scores;
    if (auto* local = dynamic_cast<CharacterEntity*>(BaseNetworkGameCharacter::Local())) {
        for (size_t i = 0; i < scores.size(); ++i) {
            if (scores[i].viewId == local->viewId()) {
                local->rank = static_cast<int>(i) + 1;
                break;
            }
        }
    }
    if (onUpdateRankings) onUpdateRankings(scores);
}

void GameNetworkManager::KillNotify(const std::string& killerName, const std::string& victimName,
                                    const std::string& weaponId) {
    if (onKillNotify) onKillNotify(killerName, victimName, weaponId);
}

void GameNetworkManager::RpcCharacterAttack(int weaponId, bool isLeftHandWeapon, Vector3 position,
                                            Vector3 direction, int attackerViewId,
                                            float addRotationX, float addRotationY) {
    // The master fired the real attack, so a look-alike here would show it twice.
    if (IsMasterClient()) return;
    if (spawnRemoteAttack) {
        spawnRemoteAttack(weaponId, isLeftHandWeapon, position, direction, attackerViewId,
                          addRotationX, addRotationY);
    }
}

}  // namespace arena

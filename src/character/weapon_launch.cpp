/*
 * Fires a weapon on the master: for each projectile of the spread it draws random offsets, spawns
 * the local copy that deals damage and sends the others the same values, so their copies scatter
 * alike. One effect call to everyone follows for the whole shot.
 */
#include "character/weapon_launch.h"

#include "character/character_entity.h"
#include "character/damage_entity.h"
#include "network/game_network_manager.h"
#include "network/room_access.h"
#include "platform/engine/random.h"

namespace arena {

void LaunchWeapon(const WeaponData& weapon, CharacterEntity* attacker, bool isLeftHandWeapon) {
    if (!attacker || !IsMasterClient()) return;
    GameNetworkManager* manager = GameNetworkManager::Singleton();
    const int attackerViewId = attacker->viewId();
    for (int i = 0; i < weapon.spread; ++i) {
        Transform* launch = attacker->GetDamageLaunchTransform(isLeftHandWeapon);
        float addRotationX = Random::Range(-weapon.staggerY, weapon.staggerY);
        float addRotationY = Random::Range(-weapon.staggerX, weapon.staggerX);
        Vector3 position = launch->position();
        Vector3 direction = attacker->transform().forward();
        if (DamageEntity* entity = DamageEntity::InstantiateNewEntity(
                weapon.damagePrefab, isLeftHandWeapon, position, direction, attackerViewId,
                addRotationX, addRotationY)) {
            // Integer division drops the remainder: 100 damage over 8 projectiles gives 12 each. A
            // spread of 0 never enters the loop, so it can't divide by zero. The damage isn't sent
            // to the others, since only the master applies it.
            entity->weaponDamage = weapon.damage / weapon.spread;
        }
        if (manager) {
            manager->RpcOthers(manager_calls::RpcCharacterAttack, weapon.GetHashId(),
                               isLeftHandWeapon, position, direction, attackerViewId, addRotationX,
                               addRotationY);
        }
    }
    attacker->RpcAll(character_calls::RpcEffect, attackerViewId,
                     CharacterEntity::RPC_EFFECT_DAMAGE_SPAWN);
}

}  // namespace arena

// The bot's decisions, run on the master client every physics step: pick a walking target,
// notice the first attackable character nearby, attack it in pulses (firing what is loaded,
// reloading from the reserve, or moving on to the next slot that can fire), walk and turn.
#include <cmath>

#include "data/weapon_data.h"
#include "network/room_access.h"
#include "platform/physics/physics.h"
#include "world/bot_enemy_search.h"
#include "world/bot_entity.h"

namespace arena {

bool BotEntity::IsReachedTargetPosition() const {
    return Math::Distance(transform().position(), targetPosition) < ReachedTargetDistance;
}

int BotEntity::NextSlotThatCanFire() const {
    const int current = selectWeaponIndex();
    for (int step = 1; step <= MAX_EQUIPPABLE_WEAPON_AMOUNT; ++step) {
        // From the slot after the current one (the first slot when none is held).
        const int slot = ((current < 0 ? -1 : current) + step) % MAX_EQUIPPABLE_WEAPON_AMOUNT;
        if (slot == current) break;
        const EquippedWeapon& weapon = equippedWeapons[static_cast<size_t>(slot)];
        if (weapon.IsEmpty()) continue;
        const WeaponData* data = weapon.GetWeaponData();
        if (data && (data->unlimitAmmo || weapon.currentAmmo > 0 || weapon.currentReserveAmmo > 0))
            return slot;
    }
    return -1;
}

bool BotEntity::FindEnemy(CharacterEntity*& enemy) const {
    // The first living enemy in range, in collider order.
    enemy = EnemySearch::FirstEnemy(world(), *this, transform().position(), detectEnemyDistance);
    return enemy != nullptr;
}

void BotEntity::UpdateMovements() {
    if (!IsMasterClient()) return;
    Rigidbody* body = GetComponent<Rigidbody>();
    if (hp() <= 0) {
        ServerRespawn(false);
        if (body) body->SetVelocity(Vector3(0, body->velocity().y, 0));
        return;
    }
    const float now = Time::unscaledTime();
    const Vector3 position = transform().position();
    if (IsReachedTargetPosition() || isWallHit ||
        now - lastUpdateMovementTime >= updateMovementDuration) {
        lastUpdateMovementTime = now;
        if (isFixRandomMoveAroundPoint) {
            const float d = fixRandomMoveAroundDistance;
            targetPosition = Vector3(fixRandomMoveAroundPoint.x + Random::Range(-d, d), 0,
                                     fixRandomMoveAroundPoint.z + Random::Range(-d, d));
        } else {
            const float d = randomMoveDistance;
            targetPosition =
                Vector3(position.x + Random::Range(-d, d), 0, position.z + Random::Range(-d, d));
        }
        isWallHit = false;
    }

    Vector3 lookAt = targetPosition;
    CharacterEntity* enemy = nullptr;
    if (FindEnemy(enemy) && characteristic == Characteristic::Normal &&
        now - lastAttackTime >= attackDuration) {
        lastAttackTime = now;
        const EquippedWeapon weapon = CurrentEquippedWeapon();
        WeaponData* data = weapon.GetWeaponData();
        // A weapon that needs no ammunition (melee) never runs dry, so it keeps attacking. A
        // picked-up weapon holds a magazine and no reserve: it fires what is loaded first.
        const bool loaded = data && (data->unlimitAmmo || weapon.currentAmmo > 0);
        if (loaded) {
            if (attackingActionId() < 0)
                set_attackingActionId(data->GetRandomAttackAnimation().actionId);
        } else if (data && weapon.currentReserveAmmo > 0) {
            ServerReload();
        } else {
            // It cannot fire: on to the next slot that can, wrapping around past the last.
            const int next = NextSlotThatCanFire();
            if (next >= 0) ServerChangeWeapon(next);
        }
        lookAt = enemy->transform().position();
    } else if (attackingActionId() >= 0) {
        set_attackingActionId(-1);
    }

    // Standing exactly on the target gives no direction: a zero move.
    Move(Math::Normalized(targetPosition - position));

    const Vector3 facing = lookAt - position;
    if (facing.x != 0 || facing.z != 0) {
        const float heading = std::atan2(facing.x, facing.z) * Math::Rad2Deg;
        transform().SetRotation(Math::Slerp(transform().rotation(), Math::Euler(0, heading, 0),
                                            Time::deltaTime() * turnSpeed));
    }
}

void BotEntity::OnCollisionStay(const Collision& collision) {
    CharacterEntity::OnCollisionStay(collision);
    if (collision.collider && collision.collider->gameObject().CompareTag("Wall")) isWallHit = true;
}

}  // namespace arena

// The launch of a weapon's projectiles at an attack's launch moment, on the master client: the
// local damage entities with their share of the damage, "RpcCharacterAttack" per projectile so
// the others spawn look-alikes, and the fire effect on the attacker. The records live in the
// data layer, which knows no characters, so the weapon's Launch is written here.
#pragma once

namespace arena {

class CharacterEntity;
class WeaponData;

// `spread` projectiles from the attacker's launch point for that hand along its forward
// direction, each turned by a random pitch within ±staggerY and yaw within ±staggerX degrees
// and carrying damage ÷ spread (truncated). Nothing without an attacker or off the master.
void LaunchWeapon(const WeaponData& weapon, CharacterEntity* attacker, bool isLeftHandWeapon);

}  // namespace arena

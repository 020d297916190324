// Weapon records: slot, models, attack animations, damage template, ammunition and reload
// settings, spread and sounds.
#pragma once

#include <string>
#include <vector>

#include "data/item_data.h"
#include "data/ordered_map.h"

namespace arena {

// One authored attack of a weapon; actionId is unique within the weapon.
struct AttackAnimation {
    int actionId = 0;
    float animationDuration = 0;  // seconds
    float launchDuration = 0;     // seconds from the start to the launch of the projectiles
    float speed = 1;              // playback speed
    bool isAnimationForLeftHandWeapon = false;
    friend bool operator==(const AttackAnimation&, const AttackAnimation&) = default;
};

class WeaponData : public ItemData {
public:
    int equipPosition = 0;  // the weapon slot
    TemplateName rightHandObject;
    TemplateName leftHandObject;
    TemplateName shieldObject;
    std::vector<AttackAnimation> attackAnimations;
    TemplateName damagePrefab;  // spawned per projectile
    int damage = 0;             // of one attack, shared among the spread projectiles
    bool reloadOneAmmoAtATime = false;
    float reloadDuration = 0;  // one reload cycle, seconds
    bool unlimitAmmo = false;
    int maxAmmo = 0;
    int maxReserveAmmo = 0;
    int spread = 1;
    float staggerX = 0;                 // degrees of random yaw per projectile
    float staggerY = 0;                 // degrees of random pitch per projectile
    std::vector<std::string> attackFx;  // audio clip names, one played per attack
    std::string clipOutFx;
    std::string clipInFx;
    std::string emptyFx;
    int weaponAnimId = 0;

    // actionId -> animation, filled by SetupAnimations (a later entry replaces an earlier one
    // with the same actionId).
    OrderedMap<int, AttackAnimation> AttackAnimations;

    void SetupAnimations();
    // A uniformly random entry of AttackAnimations (current world's generator); a default
    // animation when there is none (content always has one: loading checks it).
    AttackAnimation GetRandomAttackAnimation() const;
};

void ReadFields(FieldReader& r, AttackAnimation& animation);
void ReadFields(FieldReader& r, WeaponData& weapon);

}  // namespace arena

/*
 * Reads weapon records from content and serves their attack animations. Reading fills only the
 * authored list attackAnimations; SetupAnimations then copies that list into the AttackAnimations
 * table, the one GetRandomAttackAnimation draws from. Until the table is set up, the draw gives a
 * default animation even when the list has entries.
 */
#include "data/weapon_data.h"

#include <climits>

#include "platform/engine/random.h"

namespace arena {

// The table is not cleared first, so a second call refreshes entries by actionId but keeps ids
// that have since left the list.
void WeaponData::SetupAnimations() {
    for (const auto& entry : attackAnimations)
        AttackAnimations.Set(entry.actionId, entry);
}

AttackAnimation WeaponData::GetRandomAttackAnimation() const {
    if (AttackAnimations.empty()) return AttackAnimation{};
    // The index must stay below size(), so this relies on Range leaving out its upper bound: three
    // entries give 0, 1 or 2.
    int index = Random::Range(0, static_cast<int>(AttackAnimations.size()));
    return (AttackAnimations.begin() + index)->second;
}

void ReadFields(FieldReader& r, AttackAnimation& a) {
    r("actionId", a.actionId);
    r.Range("animationDuration", a.animationDuration, 0.0f, 60.0f);
    r.Range("launchDuration", a.launchDuration, 0.0f, 60.0f);
    r.Range("speed", a.speed, 0.001f, 1000.0f);
    r("isAnimationForLeftHandWeapon", a.isAnimationForLeftHandWeapon);
}

void ReadFields(FieldReader& r, WeaponData& w) {
    ReadFields(r, static_cast<ItemData&>(w));
    // A character has at most ten weapon slots.
    r.Range("equipPosition", w.equipPosition, 0, 9);
    r("rightHandObject", w.rightHandObject);
    r("leftHandObject", w.leftHandObject)("shieldObject", w.shieldObject);
    r("attackAnimations", w.attackAnimations)("damagePrefab", w.damagePrefab);
    r.Range("damage", w.damage, 0, 1000000);
    r("reloadOneAmmoAtATime", w.reloadOneAmmoAtATime);
    r.Range("reloadDuration", w.reloadDuration, 0.0f, 3600.0f);
    r("unlimitAmmo", w.unlimitAmmo);
    r.Range("maxAmmo", w.maxAmmo, 0, INT_MAX);
    r.Range("maxReserveAmmo", w.maxReserveAmmo, 0, INT_MAX);
    r.Range("spread", w.spread, 1, 100);  // projectiles per attack
    r.Range("staggerX", w.staggerX, 0.0f, 180.0f);
    r.Range("staggerY", w.staggerY, 0.0f, 180.0f);
    r("attackFx", w.attackFx);
    r("clipOutFx", w.clipOutFx)("clipInFx", w.clipInFx)("emptyFx", w.emptyFx);
    r("weaponAnimId", w.weaponAnimId);
    // Attacks pick one of these at random, so a weapon without one cannot attack.
    if (w.attackAnimations.empty())
        r.Fail("attackAnimations", "a weapon needs at least one attack animation");
}

}  // namespace arena

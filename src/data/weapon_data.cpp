#include "data/weapon_data.h"

#include "platform/engine/random.h"

namespace arena {

void WeaponData::SetupAnimations() {
    for (const auto& entry : attackAnimations)
        AttackAnimations.Set(entry.actionId, entry);
}

AttackAnimation WeaponData::GetRandomAttackAnimation() const {
    if (AttackAnimations.empty()) return AttackAnimation{};
    int index = Random::Range(0, static_cast<int>(AttackAnimations.size()));
    return (AttackAnimations.begin() + index)->second;
}

void ReadFields(FieldReader& r, AttackAnimation& a) {
    r("actionId", a.actionId)("animationDuration", a.animationDuration);
    r("launchDuration", a.launchDuration)("speed", a.speed);
    r("isAnimationForLeftHandWeapon", a.isAnimationForLeftHandWeapon);
}

void ReadFields(FieldReader& r, WeaponData& w) {
    ReadFields(r, static_cast<ItemData&>(w));
    r("equipPosition", w.equipPosition)("rightHandObject", w.rightHandObject);
    r("leftHandObject", w.leftHandObject)("shieldObject", w.shieldObject);
    r("attackAnimations", w.attackAnimations)("damagePrefab", w.damagePrefab);
    r("damage", w.damage)("reloadOneAmmoAtATime", w.reloadOneAmmoAtATime);
    r("reloadDuration", w.reloadDuration)("unlimitAmmo", w.unlimitAmmo);
    r("maxAmmo", w.maxAmmo)("maxReserveAmmo", w.maxReserveAmmo)("spread", w.spread);
    r("staggerX", w.staggerX)("staggerY", w.staggerY)("attackFx", w.attackFx);
    r("clipOutFx", w.clipOutFx)("clipInFx", w.clipInFx)("emptyFx", w.emptyFx);
    r("weaponAnimId", w.weaponAnimId);
    // Attacks pick one of these at random, so a weapon without one cannot attack.
    if (w.attackAnimations.empty())
        r.Fail("attackAnimations", "a weapon needs at least one attack animation");
}

}  // namespace arena

// Registration of the world items (pickups, power-ups, traps) for templates and scenes.
#include "data/weapon_data.h"
#include "world/pickup_entity.h"
#include "world/power_up_entity.h"
#include "world/trap_entity.h"

namespace arena {

void RegisterWorldItemTypes(ComponentRegistry& registry) {
    registry.Register<PickupEntity>("PickupEntity", [](FieldReader& r, PickupEntity& p) {
        // "type" already names the component in JSON, so the pickup's type has its own key.
        r("pickupType", p.type)("weaponData", p.weaponData)("ammoAmount", p.ammoAmount);
        if (p.type != PickupEntity::PickupType::Weapon && p.type != PickupEntity::PickupType::Ammo)
            r.Fail("pickupType", "must be 0 (weapon) or 1 (ammunition)");
    });
    registry.Register<PowerUpEntity>("PowerUpEntity", [](FieldReader& r, PowerUpEntity& p) {
        r("hp", p.hp)("armor", p.armor)("exp", p.exp)("currencies", p.currencies)("powerUpEffect",
                                                                                  p.powerUpEffect);
    });
    registry.Register<TrapEntity>("TrapEntity", [](FieldReader& r, TrapEntity& t) {
        r("triggerableDuration", t.triggerableDuration)("triggeredDamage", t.triggeredDamage)(
            "hitEffectPrefab", t.hitEffectPrefab)("moveSpeed", t.moveSpeed)(
            "turnSpeed", t.turnSpeed)("moveWaypoints", t.moveWaypoints);
    });
}

}  // namespace arena

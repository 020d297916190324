// Registration of the world items (pickups, power-ups, traps) for templates and scenes.
#include <climits>

#include "data/weapon_data.h"
#include "world/pickup_entity.h"
#include "world/power_up_entity.h"
#include "world/trap_entity.h"

namespace arena {

void RegisterWorldItemTypes(ComponentRegistry& registry) {
    registry.Register<PickupEntity>("PickupEntity", [](FieldReader& r, PickupEntity& p) {
        // "type" already names the component in JSON, so the pickup's type has its own key.
        r("pickupType", p.type)("weaponData", p.weaponData);
        r.Range("ammoAmount", p.ammoAmount, 0, INT_MAX);
        if (p.type != PickupEntity::PickupType::Weapon && p.type != PickupEntity::PickupType::Ammo)
            r.Fail("pickupType", "must be 0 (weapon) or 1 (ammunition)");
    });
    registry.Register<PowerUpEntity>("PowerUpEntity", [](FieldReader& r, PowerUpEntity& p) {
        r("hp", p.hp)("armor", p.armor)("exp", p.exp)("currencies", p.currencies)("powerUpEffect",
                                                                                  p.powerUpEffect);
    });
    registry.Register<TrapEntity>("TrapEntity", [](FieldReader& r, TrapEntity& t) {
        r.Range("triggerableDuration", t.triggerableDuration, 0.0f, 3600.0f);
        r.Range("triggeredDamage", t.triggeredDamage, 0, 1000000);
        r("hitEffectPrefab", t.hitEffectPrefab)("moveSpeed", t.moveSpeed)("turnSpeed", t.turnSpeed)(
            "moveWaypoints", t.moveWaypoints);
    });
}

}  // namespace arena

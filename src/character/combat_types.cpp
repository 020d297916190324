#include "character/combat_types.h"

#include "character/damage_entity.h"
#include "character/effect_entity.h"

namespace arena {

void RegisterCombatTypes(ComponentRegistry& registry) {
    registry.Register<DamageEntity>("DamageEntity", [](FieldReader& r, DamageEntity& d) {
        r("spawnEffectPrefab", d.spawnEffectPrefab)("explodeEffectPrefab", d.explodeEffectPrefab);
        r("hitEffectPrefab", d.hitEffectPrefab)("hitFx", d.hitFx)("radius", d.radius);
        r("lifeTime", d.lifeTime)("spawnForwardOffset", d.spawnForwardOffset);
        r("speed", d.speed)("relateToAttacker", d.relateToAttacker);
    });
    registry.Register<EffectEntity>("EffectEntity", [](FieldReader& r, EffectEntity& e) {
        r("lifeTime", e.lifeTime)("spawnRelateToTransform", e.spawnRelateToTransform);
    });
}

}  // namespace arena

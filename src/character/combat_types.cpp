/*
 * Binds template keys to the members of damage entities, effects and effect animations.
 */
#include "character/combat_types.h"

#include "character/damage_entity.h"
#include "character/effect_entity.h"

namespace arena {

void RegisterCombatTypes(ComponentRegistry& registry) {
    // DamageEntity::TemplateValues runs this same reader on an entity that belongs to no object,
    // so it may only set members and must not touch the transform or the world.
    registry.Register<DamageEntity>("DamageEntity", [](FieldReader& r, DamageEntity& d) {
        r("spawnEffectPrefab", d.spawnEffectPrefab)("explodeEffectPrefab", d.explodeEffectPrefab);
        r("hitEffectPrefab", d.hitEffectPrefab)("hitFx", d.hitFx)("radius", d.radius);
        r("lifeTime", d.lifeTime)("spawnForwardOffset", d.spawnForwardOffset);
        r("speed", d.speed)("relateToAttacker", d.relateToAttacker);
    });
    registry.Register<EffectEntity>("EffectEntity", [](FieldReader& r, EffectEntity& e) {
        r("lifeTime", e.lifeTime)("spawnRelateToTransform", e.spawnRelateToTransform);
    });
    registry.Register<EffectAnimation>("EffectAnimation", [](FieldReader& r, EffectAnimation& a) {
        // A duration of 0 is within range because EffectAnimation::Start replaces it. flicker ends
        // at 1 so that the size factor, at lowest 1 - flicker, can't turn negative.
        r.Range("duration", a.duration, 0.0f, 60.0f).Range("endScale", a.endScale, 0.0f, 100.0f);
        r("fadeOut", a.fadeOut).Range("flicker", a.flicker, 0.0f, 1.0f);
    });
}

}  // namespace arena

#include "character/effect_entity.h"

#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace arena {

namespace {
Routine RemoveAfter(GameObject& object, float seconds) {
    co_await WaitForSeconds(seconds);
    object.world().Destroy(&object);
}
}  // namespace

EffectEntity* EffectEntity::PlayEffect(const TemplateName& effect, Transform* at) {
    if (effect.empty() || !at) return nullptr;
    GameObject* copy = at->world().Instantiate(effect.name, at->position(), at->rotation());
    if (!copy) return nullptr;
    EffectEntity* entity = copy->GetComponent<EffectEntity>();
    if (!entity) {
        Debug::LogWarning("Effect template \"" + effect.name + "\" has no EffectEntity");
        at->world().Destroy(copy);
        return nullptr;
    }
    if (entity->spawnRelateToTransform) copy->transform().SetParent(at, true);
    copy->SetActive(true);
    return entity;
}

void EffectEntity::Start() {
    // Particle systems and audio sources of the copy have nothing to start in this engine: the
    // copy itself is the effect.
    StartRoutine(RemoveAfter(gameObject(), lifeTime));
}

}  // namespace arena

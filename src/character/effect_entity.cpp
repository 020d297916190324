#include "character/effect_entity.h"

#include <algorithm>
#include <cmath>

#include "character/mesh_renderer.h"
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

void EffectAnimation::Start() {
    if (duration <= 0) {
        EffectEntity* entity = GetComponent<EffectEntity>();
        duration = entity && entity->lifeTime > 0 ? entity->lifeTime : 1;
    }
    baseScale_ = transform().localScale();
    for (MeshRenderer* r : gameObject().GetComponentsInChildren<MeshRenderer>(true))
        renderers_.emplace_back(Ref<MeshRenderer>(r), r->color);
}

void EffectAnimation::Update() {
    age_ += world().time().deltaTime;
    float t = std::clamp(age_ / duration, 0.0f, 1.0f);
    // Fast at first, settling at the end, as a burst of light does.
    float eased = 1 - (1 - t) * (1 - t);
    float scale = 1 + (endScale - 1) * eased;
    if (flicker > 0) {
        // A hash of the frame and the object, not the match's random generator, which the
        // looks must not disturb.
        uint32_t h = static_cast<uint32_t>(world().time().frameCount) * 2654435761u ^
                     static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this) >> 4);
        h ^= h >> 15;
        h *= 2246822519u;
        h ^= h >> 13;
        float jitter = static_cast<float>(h % 1000) / 999.0f * 2 - 1;
        scale *= 1 + flicker * jitter;
    }
    transform().SetLocalScale(baseScale_ * scale);
    if (!fadeOut) return;
    for (auto& [renderer, color] : renderers_) {
        if (!renderer) continue;
        renderer->color = color;
        renderer->color.w = color.w * (1 - t);
    }
}

}  // namespace arena

/*
 * Creates and activates a copy of the template at the transform; an empty name or null transform
 * does nothing.
 */
#include "world/effect_player.h"

#include "platform/engine/world.h"

namespace arena {

void PlayWorldEffect(const TemplateName& effect, Transform* at) {
    if (effect.empty() || !at) return;
    if (GameObject* copy = at->world().Instantiate(effect.name, at->position(), at->rotation()))
        copy->SetActive(true);
}

}  // namespace arena

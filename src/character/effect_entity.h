// A short-lived visual and sound effect made from a template: played at a transform (fire,
// hit, explosion), optionally following it, and removed after its lifetime. Never a network
// object: every participant plays and removes its own copies.
#pragma once

#include "platform/engine/fields.h"
#include "platform/engine/game_object.h"

namespace arena {

class EffectEntity : public Behaviour {
public:
    float lifeTime = 1;                   // seconds until the copy removes itself
    bool spawnRelateToTransform = false;  // the copy is a child of the transform it is played at

    // A copy of the effect template at the transform's position and rotation (its child when the
    // template says so), active; null without a template or transform.
    static EffectEntity* PlayEffect(const TemplateName& effect, Transform* at);

    void Start() override;
};

}  // namespace arena

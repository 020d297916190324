// A short-lived visual and sound effect made from a template: played at a transform (fire,
// hit, explosion), optionally following it, and removed after its lifetime. Never a network
// object: every participant plays and removes its own copies.
#pragma once

#include <utility>
#include <vector>

#include "platform/engine/fields.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"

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

class MeshRenderer;

// Makes a flash, a spark or a burst read as one: over its duration the object grows from its
// authored scale to endScale times it and its renderers fade out; flicker shakes its size from
// frame to frame (flames). Looks only: it draws on no random generator of the match.
class EffectAnimation : public Behaviour {
public:
    float duration = 0;  // seconds; 0 takes the EffectEntity's lifeTime on the same object
    float endScale = 1;
    bool fadeOut = true;
    float flicker = 0;  // 0 to 1: each frame the size is within 1 ± flicker of its course

    void Start() override;
    void Update() override;

private:
    float age_ = 0;
    Vector3 baseScale_{1};
    std::vector<std::pair<Ref<MeshRenderer>, Color>> renderers_;
};

}  // namespace arena
